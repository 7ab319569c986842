#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "core/locale/util_locale.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "support/test_support.h"
#include "ui/locale/locale_font.h"
#include "ui/shell/credits.h"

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
