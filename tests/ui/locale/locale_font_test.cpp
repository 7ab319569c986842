#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include "core/locale/util_locale.h"
#include "platform/log.h"
#include "support/test_support.h"
#include "ui/locale/locale_font.h"
#include "ui/theme.h"
#include "../ui_test_helpers.h"

using platform::log::Level;

namespace {

// Whether `text` drawn in `font` leaves coloured pixels: a colour emoji
// does, a missing glyph's box or an outline emoji is one grey.
bool draws_in_colour(const QFont& font, const QString& text) {
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont sized = font;
    sized.setPixelSize(48);
    painter.setFont(sized);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).hsvSaturation() > 80)
                return true;
    return false;
}

}  // namespace

// Every language's font has the packaged colour emoji font behind it, so a
// wave and a wink are drawn in colour whichever language is on.
TEST(LocaleFont, EveryLanguageFallsBackToTheColourEmojiFont) {
    const QFont before = QApplication::font();
    const QString emoji = ui::locale_font::font_family(ui::locale_font::EMOJI_FONT);
    ASSERT_FALSE(emoji.isEmpty()) << "the build copies the emoji font into the content";
    for (const char* locale : {"en", "ja", "fr"}) {
        ui::locale_font::apply_theme_and_font(locale);
        const QStringList families = QApplication::font().families();
        ASSERT_GE(families.size(), 2) << locale;
        EXPECT_EQ(families.first(), ui::locale_font::font_family(util_locale::get_locale_font(locale))) << locale;
        EXPECT_EQ(families.last(), emoji) << locale;
        EXPECT_TRUE(draws_in_colour(QApplication::font(), QStringLiteral("\U0001F44B"))) << locale;
        EXPECT_TRUE(draws_in_colour(QApplication::font(), QStringLiteral("\U0001F609"))) << locale;
    }
    QApplication::setFont(before);
}

namespace {

// Counts what a widget hears when the theme or the font is set again.
class RestyleCounter : public QObject {
public:
    int styles = 0, fonts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++styles;
        if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
            ++fonts;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// Start-up and each language change apply the theme and font; what the
// window already has is not set again, since every widget would be
// restyled for nothing. A language with a font of its own still changes it.
TEST(LocaleFont, ApplyingWhatIsOnAlreadyRestylesNothing) {
    test::ThemedApp theme;
    const QFont before = QApplication::font();
    ui::locale_font::apply_theme_and_font("en");
    QLabel label(QStringLiteral("hello"));
    label.show();
    QApplication::processEvents();
    RestyleCounter counter;
    label.installEventFilter(&counter);

    ui::locale_font::apply_theme_and_font("en");
    ui::theme::apply(*qApp);
    QApplication::processEvents();
    EXPECT_EQ(counter.styles, 0);
    EXPECT_EQ(counter.fonts, 0);

    ui::locale_font::apply_theme_and_font("ja");
    QApplication::processEvents();
    EXPECT_EQ(counter.styles, 0) << "the style sheet stays";
    EXPECT_GT(counter.fonts, 0);
    EXPECT_EQ(label.font().families().first(),
              ui::locale_font::font_family(util_locale::get_locale_font(QStringLiteral("ja"))));
    QApplication::setFont(before);
}

// Fonts loaded ahead on a worker give the families font_family() gives, and
// one that does not load is told once it is asked for, as when it loads on demand.
TEST(LocaleFont, FontsLoadedAheadGiveTheirFamiliesWhenAskedFor) {
    const QString missing = QStringLiteral("asset://assets/fonts/NoSuchFont.ttf");
    platform::log::Capture log;
    ui::locale_font::start_loading({util_locale::DEFAULT_FONT, ui::locale_font::EMOJI_FONT, missing});
    EXPECT_FALSE(log.contains(missing));
    const QString emoji = ui::locale_font::font_family(ui::locale_font::EMOJI_FONT);
    const QString sans = ui::locale_font::font_family(util_locale::DEFAULT_FONT);
    EXPECT_TRUE(QFontDatabase::families().contains(emoji)) << emoji.toStdString();
    EXPECT_TRUE(QFontDatabase::families().contains(sans)) << sans.toStdString();
    EXPECT_NE(emoji, sans);
    EXPECT_TRUE(ui::locale_font::font_family(missing).isEmpty());
    EXPECT_TRUE(log.has_fragment(Level::Warning, QStringLiteral("couldn't load the font ") + missing));
}
