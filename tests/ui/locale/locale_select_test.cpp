/*
 * Drives the language picker and the launcher that opens it with real clicks and key presses, then
 * checks what reaches the stored globals, the translation server and the application font. Each
 * test first builds a PickerWorld, which starts the services on fresh user data, and then finds
 * picker entries by locale code. The translation server, font and style sheet belong to the whole
 * process, so the fixture saves them and puts them back for the tests that follow. Pickers and
 * screens change through the event loop, so tests wait for the result before relying on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "core/chat_app/chat_app_global.h"
#include "core/locale/util_locale.h"
#include "core/services.h"
#include "platform/log.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "support/eventually.h"
#include "support/test_support.h"
#include "ui/locale/locale_font.h"
#include "ui/locale/locale_item.h"
#include "ui/locale/locale_launcher.h"
#include "ui/locale/locale_select.h"

namespace {

// The messenger service on a fresh user data root, and the language, font
// and style sheet of the application put back afterwards.
class PickerWorld {
public:
    // The initialiser list saves the application's state while no service is running yet, since
    // `started` stays empty until the body fills it.
    explicit PickerWorld(const QByteArray& persistent_data = {})
        : _font(QApplication::font()),
          _style_sheet(qApp->styleSheet()),
          _locale(platform::TranslationServer::instance().locale()) {
        // The file must be in place before the services start, so that they find the stored
        // choice. With no data no file is written, which stands for a player who has not picked a
        // language.
        if (!persistent_data.isEmpty())
            user.write("virtualphone/messenger/persistent_data", persistent_data);
        started.emplace();
    }
    // Order matters: a picker still open was given these services, so it goes before they do, and
    // the process-wide state is restored last, when neither can change it again.
    ~PickerWorld() {
        if (locale_select* left = locale_select::open_picker())
            delete left;
        started.reset();
        platform::TranslationServer::instance().clear();
        platform::TranslationServer::instance().set_locale(_locale);
        qApp->setStyleSheet(_style_sheet);
        QApplication::setFont(_font);
    }

    Services& services() { return started->services(); }
    ChatAppGlobal& globals() { return started->services().chat_app_global; }

    // Declared before `started`, so the data folder outlives the services that use it.
    test::TempUserData user;
    // Optional so that the start can wait for the data file and the stop can come before the state
    // is restored.
    std::optional<StartedServices> started;

private:
    QFont _font;
    QString _style_sheet;
    QString _locale;
};

// Gives entries such as "de=German — Deutsch" in the picker's own order, so comparing the joined
// list checks order as well as content.
QStringList item_texts(const locale_select& picker) {
    QStringList texts;
    for (const locale_item* item : picker.items())
        texts << item->locale + "=" + item->button()->text();
    return texts;
}

// Gives null for a locale that is not offered; most callers use the result at once, so ask for one
// the picker lists.
locale_item* item_for(const locale_select& picker, const QString& locale) {
    for (locale_item* item : picker.items())
        if (item->locale == locale)
            return item;
    return nullptr;
}

}  // namespace

TEST(LocaleSelect, OffersTheLocalesAndFocusesTheOneInUse) {
    PickerWorld world(R"({"user_locale":"de"})");
    // The expected list below still has one entry for de and none for nl, although both have a
    // custom catalogue here.
    world.user.write("custom_translations/deutsch.po", "msgid \"\"\nmsgstr \"Language: de\\n\"\n");
    world.user.write("custom_translations/more/nl.po", "msgid \"\"\nmsgstr \"Language: nl\\n\"\n");

    QWidget host;
    host.resize(540, 960);
    host.show();
    locale_select* picker = locale_select::open(world.services(), &host);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(locale_select::open(world.services(), &host), picker) << "one picker at a time";
    EXPECT_EQ(item_texts(*picker).join(", "),
              "en=English, ru=Russian — Русский, pt_BR=Portuguese (Brazil) — Português (Brasil), es=Spanish — Español, "
              "zh_CN=Chinese (Simplified) — 简体中文, fr=French — Français, ja=Japanese — 日本語, "
              "it=Italian — Italiano, tr=Turkish — Türkçe, de=German — Deutsch");
    // Each name is drawn in the default font, then its language's own font,
    // whatever font the picker is shown in (Chinese under a Latin font;
    // Cyrillic, which the Japanese font draws full-width, under the Japanese).
    for (const locale_item* item : picker->items()) {
        // Qt tries the families in order. A language whose own font is the default, such as
        // French, needs just one entry, hence the minimum of 1.
        const QStringList families = item->button()->font().families();
        ASSERT_GE(families.size(), 1) << item->locale.toStdString();
        EXPECT_EQ(families.first(), ui::locale_font::font_family(util_locale::DEFAULT_FONT));
        EXPECT_TRUE(families.contains(ui::locale_font::font_family(util_locale::get_locale_font(item->locale))))
            << item->locale.toStdString();
    }
    locale_item* german = item_for(*picker, "de");
    ASSERT_NE(german, nullptr);
    EXPECT_TRUE(german->grab_focus_on_ready);
    // QWidget::focusWidget() names the child that would get the focus, so this holds even if the
    // window is not active.
    EXPECT_EQ(host.focusWidget(), german->button());
    EXPECT_FALSE(item_for(*picker, "en")->grab_focus_on_ready);
}

TEST(LocaleSelect, PickingStoresLoadsAndSwitchesTheFont) {
    PickerWorld world;
    QWidget host;
    host.show();
    // Without a choice, an unoffered system locale falls back to English.
    locale_select* picker = locale_select::open(world.services(), &host);
    EXPECT_TRUE(item_for(*picker, "en")->grab_focus_on_ready);

    // The raw pointer would dangle once the picker is deleted; the QPointer turns null instead.
    QPointer<locale_select> watched = picker;
    platform::log::Capture log;
    item_for(*picker, "ja")->button()->click();
    EXPECT_TRUE(log.contains("INFO: user set locale to ja"));
    EXPECT_TRUE(log.contains("INFO: cleared loaded translations"));
    EXPECT_EQ(world.globals().read_global("user_locale"), QJsonValue("ja"));
    // The line above asks the running globals; this one asks the file, which must hold the choice
    // as soon as the click returns.
    EXPECT_TRUE(world.user.read("virtualphone/messenger/persistent_data").contains("\"user_locale\":\"ja\""));
    EXPECT_EQ(platform::TranslationServer::instance().locale(), "ja");
    EXPECT_EQ(platform::tr_ctx("Chats", "contacts"), QString::fromUtf8("トーク")) << "the packaged catalogue";
    const QString japanese = ui::locale_font::font_family(util_locale::LOCALE_TO_FONT.value("ja"));
    ASSERT_FALSE(japanese.isEmpty()) << "the packaged Japanese font is missing";
    // The emoji font stays behind the language's, so emoji look the same in every language.
    EXPECT_EQ(QApplication::font().families(),
              QStringList({japanese, ui::locale_font::font_family(ui::locale_font::EMOJI_FONT)}));
    EXPECT_FALSE(qApp->styleSheet().isEmpty()) << "the default theme is applied again";
    // The picker may outlive the click, so its end is awaited before checking that none is open.
    ASSERT_EVENTUALLY(watched.isNull());
    EXPECT_EQ(locale_select::open_picker(), nullptr);

    // The language in use picked again still reloads and resets the font.
    QApplication::setFont(QFont("Sans"));
    picker = locale_select::open(world.services(), &host);
    EXPECT_TRUE(item_for(*picker, "ja")->grab_focus_on_ready);
    // Without this, the message from the first pick would satisfy the next check.
    log.clear();
    item_for(*picker, "ja")->button()->click();
    EXPECT_TRUE(log.contains("INFO: cleared loaded translations"));
    EXPECT_EQ(QApplication::font().family(), japanese);

    picker = locale_select::open(world.services(), &host);
    item_for(*picker, "fr")->button()->click();
    EXPECT_EQ(QApplication::font().family(), ui::locale_font::font_family(util_locale::DEFAULT_FONT));
    EXPECT_NE(QApplication::font().family(), japanese);
}

TEST(LocaleSelect, BackAndEscapeCloseWithoutAChange) {
    PickerWorld world(R"({"user_locale":"it"})");
    QWidget host;
    host.show();
    QPointer<locale_select> picker = locale_select::open(world.services(), &host);
    const QString locale = platform::TranslationServer::instance().locale();
    picker->findChild<QPushButton*>("BackButton")->click();
    ASSERT_EVENTUALLY(picker.isNull());
    EXPECT_EQ(platform::TranslationServer::instance().locale(), locale);
    EXPECT_EQ(world.globals().read_global("user_locale"), QJsonValue("it"));

    picker = locale_select::open(world.services(), &host);
    // The key goes to an item's button, where the player's focus is, so Escape has to work from
    // there too.
    QTest::keyClick(item_for(*picker, "it")->button(), Qt::Key_Escape);
    ASSERT_EVENTUALLY(picker.isNull());
    EXPECT_EQ(world.globals().read_global("user_locale"), QJsonValue("it"));
}

TEST(LocaleLauncher, OpensThePickerByItselfUntilALanguageIsPicked) {
    PickerWorld world;
    // Declared after `world`, so it is destroyed first, while the services given to its launchers
    // still run.
    platform::SceneTree tree;
    tree.show();
    auto* screen = new platform::Screen;
    auto* launcher = new locale_launcher(world.services(), screen);
    tree.change_screen(screen);
    EXPECT_EQ(locale_select::open_picker(), nullptr) << "not before the end of the frame";
    ASSERT_EVENTUALLY(locale_select::open_picker() != nullptr);
    QPointer<locale_select> picker = locale_select::open_picker();
    EXPECT_TRUE(tree.overlays().contains(picker.data())) << "above the window, not on the screen";
    (void)launcher;

    // Another screen with a launcher neither closes the picker nor opens a second.
    auto* next = new platform::Screen;
    new locale_launcher(world.services(), next);
    tree.change_screen(next);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), next);
    // Proving that nothing opens offers no event to wait for, so a launcher gets 20 ms to act
    // before the check.
    QTest::qWait(20);
    EXPECT_EQ(locale_select::open_picker(), picker.data());
    // The picker is used again below, so it must have survived the change of screen.
    ASSERT_FALSE(picker.isNull());

    item_for(*picker, "tr")->button()->click();
    ASSERT_EVENTUALLY(picker.isNull());
    auto* third = new platform::Screen;
    new locale_launcher(world.services(), third);
    tree.change_screen(third);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), third);
    QTest::qWait(20);
    EXPECT_EQ(locale_select::open_picker(), nullptr) << "a language has been picked";

    // Once the globals are emptied, the next launcher asks again.
    world.globals().reset_globals();
    auto* fourth = new platform::Screen;
    new locale_launcher(world.services(), fourth);
    tree.change_screen(fourth);
    ASSERT_EVENTUALLY(locale_select::open_picker() != nullptr);
}
