#include <gtest/gtest.h>

#include <QFile>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/locale/util_locale.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/chat_app/contacts_character_item.h"
#include "support/test_support.h"
#include "ui/locale/locale_font.h"
#include "ui/shell/credits.h"
#include "../ui_test_helpers.h"

namespace {

// Colour emoji come from the system's emoji font in every language; no text
// font is expected to hold them.
bool is_emoji(char32_t c) {
    return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F || c == 0x200D;
}

QString packaged_text(const QString& asset_path) {
    QFile file(platform::paths::resolve_asset(asset_path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Every text a language shows (its catalogue and its credits page) must be
// drawable in that language's font, falling back at most to the default font:
// a missing glyph is a box on a player's screen. One line of each is drawn
// into build/test/tests/output/fonts/ for a person to look at.
TEST(LocaleFonts, EachLanguagesFontHoldsEveryCharacterOfItsTexts) {
    const QString default_family = ui::locale_font::font_family(util_locale::DEFAULT_FONT);
    ASSERT_FALSE(default_family.isEmpty()) << "the packaged default font is missing (scripts/install-deps.sh)";
    QFont fallback(default_family);
    fallback.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics fallback_metrics(fallback);

    for (const QString& locale : util_locale::AVAILABLE_LOCALES) {
        if (locale == "en")
            continue;
        SCOPED_TRACE(locale.toStdString());
        const auto catalogue = platform::PoCatalogue::load(platform::paths::resolve_asset(
            platform::paths::asset("assets/localization_export/zel-phone_" + locale + ".po")));
        ASSERT_NE(catalogue, nullptr);
        QStringList texts = catalogue->translations();
        ASSERT_GT(texts.size(), 30);
        const QString credits = packaged_text(Credits::template_path(locale));
        texts << credits;
        texts << Credits::packaged_lists(locale).values();

        const QString family = ui::locale_font::font_family(util_locale::get_locale_font(locale));
        ASSERT_FALSE(family.isEmpty()) << "the packaged font of " << locale.toStdString() << " is missing";
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics metrics(font);
        QString missing;
        for (const QString& text : texts)
            for (const char32_t c : text.toUcs4()) {
                if (c < 0x20 || is_emoji(c) || metrics.inFontUcs4(c) || fallback_metrics.inFontUcs4(c))
                    continue;
                if (!missing.contains(QString::fromUcs4(&c, 1)))
                    missing += QString::fromUcs4(&c, 1);
            }
        EXPECT_TRUE(missing.isEmpty()) << "no glyph for: " << missing.toStdString();

        // The longest translation, drawn in the language's font.
        QString sample;
        for (const QString& text : catalogue->translations())
            if (text.size() > sample.size() && !text.contains('\n'))
                sample = text;
        QFont shown(family, 18);
        QImage image(QFontMetrics(shown).horizontalAdvance(sample) + 24, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(shown);
        painter.setPen(Qt::black);
        painter.drawText(image.rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter, sample);
        painter.end();
        EXPECT_TRUE(image.save(test::output_path("fonts/" + locale + ".png")));
    }
}

// The contacts and the credits as a player sees them in the three languages
// whose scripts the default font lacks or that are most often checked by
// eye, drawn into build/test/tests/output/screens/ for a person to look at.
// The names shown must be the catalogue's, in the language's font.
TEST(LocaleFonts, ScreensAreShownInTheLanguageAndItsFont) {
    platform::TranslationServer& server = platform::TranslationServer::instance();
    const QString previous_locale = server.locale();
    const QFont previous_font = QApplication::font();
    const QString previous_style = qApp->styleSheet();
    for (const QString locale : {"zh_CN", "ja", "ru"}) {
        SCOPED_TRACE(locale.toStdString());
        test::TempUserData user;
        util_locale::load_translation_files(locale, server);
        server.set_locale(locale);
        ui::locale_font::apply_theme_and_font(locale);
        EXPECT_EQ(QApplication::font().family(), ui::locale_font::font_family(util_locale::get_locale_font(locale)));

        test::ScreenServices services;
        chat_app_contacts contacts(services.services);
        contacts.resize(540, 960);
        contacts.show();
        QApplication::processEvents();
        ASSERT_GE(contacts.items().size(), 2);
        EXPECT_EQ(contacts.items()[1]->display_name(), platform::tr_ctx("Cathryn", "characters"));
        EXPECT_NE(contacts.items()[1]->display_name(), "Cathryn") << "the name is translated";
        EXPECT_TRUE(contacts.grab().toImage().save(test::output_path("screens/" + locale + "_contacts.png")));

        Credits credits(services.services);
        credits.resize(540, 960);
        credits.show();
        QApplication::processEvents();
        EXPECT_FALSE(credits.text().contains("Made by")) << "the credits are the language's own";
        EXPECT_TRUE(credits.grab().toImage().save(test::output_path("screens/" + locale + "_credits.png")));
    }
    server.clear();
    server.set_locale(previous_locale);
    qApp->setStyleSheet(previous_style);
    QApplication::setFont(previous_font);
}
