#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <any>

#include "core/chat_app/chat_activity.h"
#include "core/save/save_version_checker.h"
#include "core/services.h"
#include "platform/navigator.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/scene_paths.h"
#include "ui/shell/start_zel_phone.h"
#include "../ui_test_helpers.h"

namespace {

// A save of this build's format whose previews file says what is waiting:
// Polly and Naomi have lines, Rachel has none, Lilith's entry is of an older
// build (no count), and a creator-app chat's news belong to the creator app.
const char* PREVIEWS = R"({
    "polly": {"new": true, "new_count": 2, "last_text": "Are you there?", "last_speaker": "Polly"},
    "naomi": {"new": true, "new_count": 1, "last_text": "hey", "last_speaker": "Naomi"},
    "rachel": {"new": false, "last_text": "Bye!", "last_speaker": "Rachel"},
    "lilith": {"new": true, "last_text": "…", "last_speaker": "Lilith"},
    "rosedrop-odette": {"new": true, "new_count": 3}
})";

struct LockScreen : test::ScreenServices {
    explicit LockScreen(test::TempUserData& user, const char* previews = PREVIEWS) {
        user.write("save_info", R"({"version": ")" + SaveVersionChecker::current_version.toUtf8() + R"("})");
        user.write(core::chat_activity::FILE_NAME, previews);
    }
};

// Records what the lock screen asks to open, and opens nothing.
class Opened : public platform::Navigator {
public:
    explicit Opened(Services& services) : _services(services) { services.set_navigator(this); }
    ~Opened() override { _services.set_navigator(nullptr); }
    bool open(const QString& route, const std::any& args) override {
        const auto* chat = std::any_cast<ui::scene_paths::Chat>(&args);
        routes << (chat ? route + " " + chat->chat_name + " " + chat->dialogue_path : route);
        return true;
    }
    QStringList routes;

private:
    Services& _services;
};

QList<QPushButton*> cards(QWidget* screen) {
    return screen->findChildren<QPushButton*>("LockCard");
}

QStringList spoken(const QList<QPushButton*>& buttons) {
    QStringList names;
    for (QPushButton* button : buttons) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        names << (face ? face->text(QAccessible::Name) : QString());
        EXPECT_TRUE(face && face->role() == QAccessible::Button) << names.last().toStdString();
    }
    return names;
}

QByteArray previews_bytes() {
    QFile file(platform::paths::user_path(core::chat_activity::FILE_NAME));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The cards come from the checked save and leave it as it was; each says its
// chat to a screen reader, and a tap unlocks into that chat.
TEST(LockScreen, CardsShowWhatIsWaitingAndATapOpensThatChat) {
    test::TempUserData user;
    LockScreen world(user);
    const QByteArray before = previews_bytes();
    Opened opened(world.services);
    platform::SceneTree tree;
    auto* start = new start_zel_phone(world.services);
    tree.show_with(start);
    QApplication::processEvents();

    // In the contact list's order: the character touched last first.
    const QList<QPushButton*> shown = cards(start);
    EXPECT_EQ(spoken(shown), QStringList({"Lilith: New messages", "Naomi: 1 new message", "Polly: 2 new messages"}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[2]->findChild<QLabel*>("LockCardName")->text(), "Polly");
    EXPECT_EQ(shown[2]->findChild<QLabel*>("LockCardCaption")->text(), "2 new messages");
    EXPECT_TRUE(start->findChild<QLabel*>("LockCardsMore")->isHidden());
    EXPECT_EQ(previews_bytes(), before) << "looking at the lock screen writes nothing";
    EXPECT_TRUE(opened.routes.isEmpty());

    QTest::mouseClick(shown[2], Qt::LeftButton);
    EXPECT_EQ(opened.routes, QStringList({ui::scene_paths::CHAT_APP_DM + " polly " +
                                          world.chats.get_character("polly")->value("dialogue").toString()}));
    EXPECT_FALSE(core::chat_activity::load_all().value("polly").has_new) << "opened as from the chat list";
    QTest::mouseClick(shown[1], Qt::LeftButton);
    EXPECT_EQ(opened.routes.size(), 1) << "one tap unlocks; a second does not open another screen";
}

// Tab reaches every card in the order they are shown; Return and Space open
// the focused card's chat, not the home screen.
TEST(LockScreen, TheKeyboardReachesAndOpensEachCard) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        test::TempUserData user;
        LockScreen world(user);
        Opened opened(world.services);
        platform::SceneTree tree;
        auto* start = new start_zel_phone(world.services);
        tree.show_with(start);
        tree.show();
        QApplication::setActiveWindow(&tree);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
        QApplication::processEvents();
        const QList<QPushButton*> shown = cards(start);
        ASSERT_EQ(shown.size(), 3);
        QList<QWidget*> reached;
        int steps = 0;
        for (; steps < 12 && reached.size() < shown.size(); ++steps) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &tree, Qt::Key_Tab);
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (shown.contains(focused) && !reached.contains(focused))
                reached << focused;
        }
        EXPECT_EQ(reached, QList<QWidget*>(shown.begin(), shown.end()));
        EXPECT_EQ(steps, shown.size()) << "the first Tab reaches the first card";
        ASSERT_TRUE(shown[2]->hasFocus());
        QTest::keyClick(shown[2], key);
        ASSERT_EQ(opened.routes.size(), 1) << "the chat alone, not the home screen as well";
        EXPECT_TRUE(opened.routes[0].startsWith(ui::scene_paths::CHAT_APP_DM + " polly "))
            << opened.routes[0].toStdString();
    }
}

// Four cards at most and a line for the rest; a save that cannot be opened
// shows none.
TEST(LockScreen, FourCardsThenTheRestCountedAndNoneOnARefusedSave) {
    test::TempUserData user;
    {
        LockScreen world(user, R"({"tutorial": {"new": true}, "cathryn": {"new": true}, "lilith": {"new": true},
                                   "naomi": {"new": true}, "polly": {"new": true}, "amber": {"new": true}})");
        Opened opened(world.services);
        platform::SceneTree tree;
        auto* start = new start_zel_phone(world.services);
        tree.show_with(start);
        QApplication::processEvents();
        EXPECT_EQ(cards(start).size(), 4);
        auto* more = start->findChild<QLabel*>("LockCardsMore");
        EXPECT_FALSE(more->isHidden());
        EXPECT_EQ(more->text(), "+2 more");
    }
    LockScreen world(user);
    user.write("save_info", R"({"version": "99"})");
    Opened opened(world.services);
    platform::SceneTree tree;
    auto* start = new start_zel_phone(world.services);
    tree.show_with(start);
    QApplication::processEvents();
    EXPECT_TRUE(start->is_refused());
    EXPECT_TRUE(cards(start).isEmpty());
    EXPECT_TRUE(start->findChild<QWidget*>("LockCards")->isHidden());
}

// The cards are read after the save check: an older save's previews, still
// where older builds kept them, are moved first, and the conversion's reset of
// Naomi's chat leaves her no card.
TEST(LockScreen, CardsComeFromTheSaveAsTheCheckLeavesIt) {
    test::TempUserData user;
    LockScreen world(user, "{}");
    QFile::remove(platform::paths::user_path(core::chat_activity::FILE_NAME));
    user.write("save_info", R"({"version": "16"})");
    user.write(core::chat_activity::LEGACY_FILE_NAME, PREVIEWS);
    Opened opened(world.services);
    start_zel_phone start(world.services);
    start.start_up();
    EXPECT_EQ(spoken(cards(&start)), QStringList({"Lilith: New messages", "Polly: 2 new messages"}));
    EXPECT_TRUE(QFile::exists(platform::paths::user_path(core::chat_activity::FILE_NAME)));
}
