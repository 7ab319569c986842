/*
 * Plays the packaged tutorial up to its first choice in a real widget tree, then inspects the
 * result in two ways. One test walks the accessibility tree and checks the names it exposes; the
 * other grabs images of the screen at two sizes in two languages. Both go through the same
 * fixture, which builds the conversation on temporary user data and must outlive the tree showing
 * it. Locale, font and scale are set for the whole process, so the image test puts them back at
 * the end.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QTest>

#include <functional>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "core/locale/util_locale.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/chat_app/typing_bubble.h"
#include "ui/locale/locale_font.h"
#include "ui/theme.h"
#include "../ui_test_helpers.h"

// The conversation screen on the packaged tutorial, as a player and a screen
// reader meet it.
namespace {

// Member order matters: `global` takes the address of `store`, and `services` is built from both,
// so they are declared in that order and destroyed in reverse.
struct Tutorial {
    // Opens the tutorial in `tree` and plays it up to its first choice.
    ChatAppDM* open(platform::SceneTree& tree) {
        auto* dm = new ChatAppDM(services);
        dm->initialize("tutorial", global.chats_helper.get_character("tutorial")->value("dialogue").toString());
        tree.change_screen(dm);
        // An empty choice state counts as 0, and so keeps the wait going just as 0 or a negative
        // state does. A timeout after 20 seconds records a failure but still returns the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dm->choices_state().value_or(0) >= 1; }, 20000));
        return dm;
    }
    test::TempUserData user;
    test::TempAssetRoot content{ZEL_CONTENT_DIR};
    test::FakePlayers players;
    test::FastTime fast{0.05};
    platform::log::Capture quiet;
    GalleryGlobal store{{}, 0};
    ChatAppGlobal global{&store};
    Services services{global, store};
};

// Visits a node before its children, in child order. An invisible node cuts off its whole subtree,
// and a null node is skipped, so callers need not check what Qt hands them.
void walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit) {
    if (!node || node->state().invisible)
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), visit);
}

}  // namespace

// Every bubble reads as "{speaker}: {text}", the choices are buttons with
// their texts, the header's controls have names.
TEST(ConversationLook, AScreenReaderReadsTheChat) {
    // Declared before the tree so that it is destroyed after it: the screen works on this object's
    // services.
    Tutorial tutorial;
    platform::SceneTree tree;
    tree.show();
    ChatAppDM* dm = tutorial.open(tree);
    QApplication::processEvents();
    QStringList texts, buttons;
    walk(QAccessible::queryAccessibleInterface(dm), [&](QAccessibleInterface* node) {
        // An accessible node need not have a QObject behind it, so that is checked before the
        // object name is read.
        if (node->role() == QAccessible::StaticText && node->object() &&
            node->object()->objectName() == QLatin1String("MsgBubble"))
            texts << node->text(QAccessible::Name);
        if (node->role() == QAccessible::Button || node->role() == QAccessible::PushButton)
            buttons << node->text(QAccessible::Name);
    });
    ASSERT_FALSE(texts.isEmpty());
    // A bubble without a speaker passes only if it has no colon at all: "Hello" is accepted,
    // "Someone: Hello" is not.
    for (const QString& text : texts)
        EXPECT_TRUE(text.startsWith("Tutorial: ") || text.startsWith("You: ") || !text.contains(':'))
            << text.toStdString();
    EXPECT_TRUE(texts.first().startsWith("Tutorial: ")) << texts.first().toStdString();
    // These two header buttons are the 2 in the count below: with three choices open, exactly five
    // buttons may be exposed.
    EXPECT_TRUE(buttons.contains("Back to the contacts")) << buttons.join(" | ").toStdString();
    EXPECT_TRUE(buttons.contains("Jump back"));
    // The choices are read as buttons with their texts.
    EXPECT_EQ(buttons.size(), 2 + dm->choices_state().value_or(0)) << buttons.join(" | ").toStdString();
    for (const QString& name : buttons)
        EXPECT_FALSE(name.isEmpty()) << buttons.join(" | ").toStdString();
}

TEST(ConversationLook, RenderedAtPhoneAndDesktopSizesInEnglishAndJapanese) {
    Tutorial tutorial;
    // Kept so that tests running later in the same process get the locale they started with.
    const QString before = platform::TranslationServer::instance().locale();
    for (const char* locale : {"en", "ja"}) {
        util_locale::check_and_load_current_locale(QString::fromLatin1(locale));
        ui::locale_font::apply_theme_and_font(QString::fromLatin1(locale));
        for (const auto& [name, size] : {std::pair{"phone", QSize(540, 960)}, std::pair{"desktop", QSize(1280, 800)}}) {
            platform::SceneTree tree;
            tree.resize(size);
            tree.show();
            QApplication::processEvents();
            // The scale is relative to a height of 960: a viewport 960 high gives 1.0, one 800
            // high about 0.83. It is set after the resize has been processed and before the
            // conversation is built.
            ui::theme::set_scale(*qApp, tree.viewport()->height() / 960.0);
            ChatAppDM* dm = tutorial.open(tree);
            QApplication::processEvents();
            // Only the writing of the image is checked; no reference picture is compared, so
            // layout changes do not fail here.
            EXPECT_TRUE(tree.grab().save(test::output_path(
                QStringLiteral("screens/conversation_%1_%2.png").arg(QLatin1String(name), QLatin1String(locale)))));
            dm->show_typing(QString());
            QApplication::processEvents();
            // The search also returns hidden bubbles, so only the visible ones are counted.
            int shown = 0;
            for (TypingBubble* typing : dm->findChildren<TypingBubble*>())
                shown += typing->isVisible() ? 1 : 0;
            EXPECT_EQ(shown, 1);
            EXPECT_TRUE(tree.grab().save(test::output_path(QStringLiteral("screens/conversation_typing_%1_%2.png")
                                                               .arg(QLatin1String(name), QLatin1String(locale)))));
            // One fixture serves all four runs. The conversation is replaced before the chats are
            // reset and their folder is removed, so that the next run opens the tutorial from its
            // beginning again.
            tree.change_screen(new platform::Screen);
            QApplication::processEvents();
            tutorial.global.chats_helper.reset();
            QDir(tutorial.user.path("virtualphone/messenger")).removeRecursively();
        }
    }
    ui::theme::set_scale(*qApp, 1.0);
    util_locale::check_and_load_current_locale(before);
    ui::locale_font::apply_theme_and_font(before);
}
