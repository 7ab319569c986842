/*
 * Drives the messenger's contact list as a player would, through taps, keys, wheel and focus, and
 * checks which rows it shows, in what order, and what opening one does. Most tests put data into
 * temporary user storage or the chat list first and build chat_app_contacts afterwards, because
 * its rows are filled from what is already recorded. Opening a row ends in a call on the navigator
 * held by Services: OpenerRecorder writes that call down, while tests needing real screen changes
 * use GameNavigator with a SceneTree. Locale and catalogues sit in a process-wide
 * TranslationServer, so tests that touch them put them back before checking results.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <any>
#include <functional>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/util_dialogue.h"
#include "core/settings/user_settings.h"
#include "core/gallery/gallery_global.h"
#include "platform/po_catalogue.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "support/eventually.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/chat_app/contacts_character_item.h"
#include "ui/scene_paths.h"
#include "../ui_test_helpers.h"

namespace {

// Reads items(), which holds only the rows made so far, not row_count(). That is enough for the
// short lists compared here; a long list leaves rows unmade until they scroll near the view.
QStringList shown_names(const chat_app_contacts& screen) {
    QStringList names;
    for (const contacts_character_item* item : screen.items())
        names << item->display_name();
    return names;
}

// Positions matter as well as names: tests rely on Tutorial at 0, Polly at 4, Rachel at 5 and
// Mabel last. A change to the starting roster has to be followed through those indexes too.
const QStringList FRESH_RELEASE = {"Tutorial", "Cathryn", "Lilith", "Naomi", "Polly", "Rachel", "Amber", "Mabel"};

// Records the conversations the contacts screen asks to open and, over a
// window, puts a plain screen in their place; lent to `services` while it lives.
class OpenerRecorder : public platform::Navigator {
public:
    // Registers itself at once, so it has to exist before a row is opened. Declare it after the
    // ScreenServices it is given: locals die in reverse order, and the destructor still writes to
    // those services.
    explicit OpenerRecorder(Services& services, platform::SceneTree* tree = nullptr)
        : _services(services), _tree(tree) {
        services.set_navigator(this);
    }
    ~OpenerRecorder() override { _services.set_navigator(nullptr); }

    bool open(const QString& route, const std::any& args) override {
        const auto* chat = std::any_cast<ui::scene_paths::Chat>(&args);
        if (route != ui::scene_paths::CHAT_APP_DM || !chat) {
            opened << route;
            return false;
        }
        opened << chat->chat_name + " " + chat->dialogue_path;
        if (_tree) {
            auto* screen = new platform::Screen;
            screen->setObjectName("Conversation");
            _tree->change_screen(screen);
        }
        return true;
    }

    QStringList opened;

private:
    Services& _services;
    // Null when a test only wants the log; then the contacts screen stays in place after an open
    // and can be checked further.
    platform::SceneTree* _tree;
};

}  // namespace

TEST(ChatAppContacts, ListsTheContactListsOrderForTheBuild) {
    struct Case {
        const char* what;
        bool dev;
        std::function<void(ChatAppChatsHelper&)> play;
        QStringList expected;
    };
    // Each case plays some list changes and names the rows expected from top to bottom. Updating
    // or unlocking a chat moves it to the top, so the latest change comes first and untouched
    // chats keep their relative order.
    const Case cases[] = {
        {"fresh start", false, [](ChatAppChatsHelper&) {}, FRESH_RELEASE},
        {"fresh start, developer build", true, [](ChatAppChatsHelper&) {},
         QStringList{"Dev Test"} + FRESH_RELEASE + QStringList{"Media Test"}},
        {"rachel opened, then tutorial",
         false,
         [](ChatAppChatsHelper& c) {
             // Two moves to the top: Rachel goes first, then Tutorial passes her, giving Tutorial,
             // Rachel, Cathryn and so on.
             c.update_character("rachel");
             c.update_character("tutorial");
         },
         {"Tutorial", "Rachel", "Cathryn", "Lilith", "Naomi", "Polly", "Amber", "Mabel"}},
        {"alice unlocked while mabel was open", false,
         [](ChatAppChatsHelper& c) {
             // Alice is not in the fresh list; unlocking her after Mabel was updated puts her
             // above Mabel. Mabel was last of the eight, so mid(0, 7) is the rest of the list
             // without her.
             c.update_character("mabel");
             c.unlock_character("alice");
         },
         QStringList{"Alice", "Mabel"} + FRESH_RELEASE.mid(0, 7)},
        {"locked ones and creator-app chats stay out",
         true,
         [](ChatAppChatsHelper& c) {
             // Locking Naomi removes her row. The two rosedrop chats are unlocked yet must not
             // appear, even in a developer build, while the group chat unlocked after them does.
             // The media test is updated last and so leads, with the lamp chat second.
             c.lock_character("naomi");
             c.unlock_character("rosedrop-juniper");
             c.unlock_character("dev_rosedrop-testing");
             c.unlock_character("group_polly's_lamp_chat");
             c.update_character("dev_media_test");
         },
         {"Media Test", "Polly's Lamp Chat", "Dev Test", "Tutorial", "Cathryn", "Lilith", "Polly", "Rachel", "Amber",
          "Mabel"}},
    };
    for (const Case& c : cases) {
        // Storage and build flag are made anew for each case and before the helper, so no order
        // saved by one case reaches the next and both the helper and the screen see the same kind
        // of build.
        test::TempUserData user;
        test::DevBuild build(c.dev);
        {
            ChatAppChatsHelper chats;
            c.play(chats);
        }
        // A later visit reads the list as it was saved.
        test::ScreenServices reloaded;
        chat_app_contacts screen(reloaded.services);
        // Joining the names makes a failure print both whole lists, so a misplaced row shows at a
        // glance.
        EXPECT_EQ(shown_names(screen).join(", ").toStdString(), c.expected.join(", ").toStdString()) << c.what;
        for (const contacts_character_item* item : screen.items())
            EXPECT_TRUE(item->has_picture()) << c.what << ": " << item->display_name().toStdString();
    }
}

TEST(ChatAppContacts, NamesAreTranslatedAsCharacters) {
    test::TempUserData user;
    platform::TranslationServer& server = platform::TranslationServer::instance();
    // Polly's entry carries the "characters" context and Rachel's has none. Only the first may be
    // used for a contact name, so a lookup that ignored the context would show "without context"
    // in Rachel's row.
    const auto catalogue = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "msgctxt \"characters\"\nmsgid \"Polly\"\nmsgstr \"Paulette\"\n\n"
        "msgid \"Rachel\"\nmsgstr \"without context\"\n");
    ASSERT_NE(catalogue, nullptr);
    const QString previous = server.locale();
    server.add_translation(catalogue);
    server.set_locale("fr");
    test::ScreenServices messenger;
    chat_app_contacts screen(messenger.services);
    // The names are copied out while French is active. The catalogue and locale are then restored
    // ahead of the expectations, so later tests in the same process start from the earlier
    // language whatever these results are.
    const QStringList names = shown_names(screen);
    server.remove_translation(catalogue);
    server.set_locale(previous);
    EXPECT_EQ(names.value(4), "Paulette");
    EXPECT_EQ(names.value(5), "Rachel");
}

TEST(ChatAppContacts, OnlyATapOfEitherButtonOpensTheConversation) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        QPoint release_offset;
        bool press_first;
        bool opens;
    };
    // The two distance cases pin the limit between 10 and 11 px. An offset of 6 and 8 is 10 px in
    // a straight line and opens; adding the two parts would give 14, more than the 11 that must
    // fail, so a sum of the offsets would not pass.
    const Case cases[] = {
        {"primary tap", Qt::LeftButton, {0, 0}, true, true},
        {"secondary tap", Qt::RightButton, {0, 0}, true, true},
        {"release 10 px away", Qt::LeftButton, {6, 8}, true, true},
        {"release 11 px away", Qt::LeftButton, {0, 11}, true, false},
        {"middle button", Qt::MiddleButton, {0, 0}, true, false},
        {"release without a press", Qt::LeftButton, {0, 0}, false, false},
    };
    for (const Case& c : cases) {
        test::TempUserData user;
        test::ScreenServices messenger;
        OpenerRecorder opener(messenger.services);
        // Brings Rachel to the top before the screen is built, which is why row 0 below is hers
        // and the expected path is her first chapter.
        messenger.chats.update_character("rachel");
        chat_app_contacts screen(messenger.services);
        screen.resize(400, 800);
        screen.show();
        contacts_character_item* row = screen.items().value(0);
        ASSERT_NE(row, nullptr);
        const QPoint at(100, 30);
        if (c.press_first)
            QTest::mousePress(row, c.button, {}, at);
        QTest::mouseRelease(row, c.button, {}, at + c.release_offset);
        EXPECT_EQ(opener.opened.size(), c.opens ? 1 : 0) << c.what;
        if (c.opens) {
            EXPECT_EQ(opener.opened.value(0), "rachel asset://assets/dialogue/rachel_chapter_1.dialogue") << c.what;
        }
    }
}

TEST(ChatAppContacts, AScrollingDragKeepsThePressForALaterRelease) {
    test::TempUserData user;
    test::ScreenServices messenger;
    OpenerRecorder opener(messenger.services);
    chat_app_contacts screen(messenger.services);
    screen.resize(400, 800);
    screen.show();
    contacts_character_item* row = screen.items().value(0);
    // The press at (50, 30) is released 30 px lower, too far for a tap, and is kept. The next
    // release, at (52, 31), has no press of its own but lies about 2 px from the kept one, so it
    // opens the chat. That tap uses the press up, and the identical third release does nothing.
    QTest::mousePress(row, Qt::LeftButton, {}, {50, 30});
    QTest::mouseRelease(row, Qt::LeftButton, {}, {50, 60});
    EXPECT_TRUE(opener.opened.isEmpty());
    QTest::mouseRelease(row, Qt::LeftButton, {}, {52, 31});
    EXPECT_EQ(opener.opened, QStringList{"tutorial asset://assets/dialogue/tutorial.dialogue"});
    QTest::mouseRelease(row, Qt::LeftButton, {}, {52, 31});
    EXPECT_EQ(opener.opened.size(), 1) << "a tap forgets its press";
}

TEST(ChatAppContacts, OpeningReplacesTheScreenAndTheListsRecordDecides) {
    test::TempUserData user;
    test::ScreenServices messenger;
    platform::SceneTree tree;
    OpenerRecorder opener(messenger.services, &tree);
    auto* screen = new chat_app_contacts(messenger.services);
    tree.change_screen(screen);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), screen);
    // A QPointer turns null when its object is destroyed, so the wait below proves that the
    // replaced contacts screen is really deleted and not merely hidden.
    QPointer<chat_app_contacts> contacts = screen;

    // The row was filled before the list changed; the list's record is what opens.
    QJsonObject* tutorial = messenger.chats.get_character("tutorial");
    // Edits the list's own record through the returned pointer, leaving the row with the older
    // path. Passing the row's character to pressed() then shows that the path is looked up again
    // by chat: tutorial_2 must open, not the path the row was filled with.
    tutorial->insert("dialogue", "asset://assets/dialogue/tutorial_2.dialogue");
    screen->items().value(0)->pressed(screen->items().value(0)->character());
    EXPECT_EQ(opener.opened, QStringList{"tutorial asset://assets/dialogue/tutorial_2.dialogue"});
    ASSERT_EVENTUALLY(contacts.isNull());
    ASSERT_NE(tree.current_screen(), nullptr);
    EXPECT_EQ(tree.current_screen()->objectName(), "Conversation");
}

TEST(ChatAppContacts, ExitGoesHome) {
    test::TempUserData user;
    test::ScreenServices messenger;
    platform::SceneTree tree;
    test::GameNavigator navigator(messenger.services, tree);
    // A plain named screen stands for the home screen, so the test checks only that the contacts
    // screen asks for this route.
    navigator.add_route(ui::scene_paths::MAIN_GAME, [](const std::any&) {
        auto* home = new platform::Screen;
        home->setObjectName("Home");
        return home;
    });
    auto* screen = new chat_app_contacts(messenger.services);
    tree.change_screen(screen);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), screen);
    screen->findChild<QPushButton*>("ExitButton")->click();
    ASSERT_EVENTUALLY(tree.current_screen() && tree.current_screen()->objectName() == "Home");

    // Escape does what the back control does.
    auto* again = new chat_app_contacts(messenger.services);
    tree.change_screen(again);
    // Waiting for the second contacts screen matters: the Home screen from the first half is still
    // current until then, and the last check would pass on it without Escape having done anything.
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), again);
    QTest::keyClick(again, Qt::Key_Escape);
    ASSERT_EVENTUALLY(tree.current_screen() && tree.current_screen()->objectName() == "Home");
}

// Each row shows the chat's last message under the name and a badge when
// something is new; opening the chat from its row clears the badge, and a
// focused row opens with Enter.
TEST(ChatAppContacts, RowsShowTheLastMessageAndABadgeUntilOpened) {
    test::TempUserData user;
    test::ScreenServices messenger;
    OpenerRecorder opener(messenger.services);
    // The final argument decides the badge: true marks the message as new, false records it
    // without one. All of this is noted before the screen is built, so the rows pick it up when
    // they are filled.
    core::chat_activity::note_left(
        "rachel",
        core::chat_activity::LastMessage{
            "I'll bring the cake, you bring the candles, the balloons, the music and the good mood for everyone",
            "I'll bring the cake, you bring the candles, the balloons, the music and the good mood for everyone",
            "Rachel"},
        true);
    core::chat_activity::note_left(
        "cathryn",
        core::chat_activity::LastMessage{"img: \"asset://assets/images/cafe.jpg\"",
                                         "img: \"asset://assets/images/cafe.jpg\"", "Cathryn"},
        false);
    core::chat_activity::note_left("naomi", core::chat_activity::LastMessage{"Sure", "Sure", "Player"}, false);
    // Marks Polly as new without storing a message, the case where a row has a badge but an empty
    // preview.
    core::chat_activity::mark_new("polly");
    chat_app_contacts screen(messenger.services);
    screen.resize(540, 960);
    screen.show();
    // Gives null when no such row has been made, so the assertion that follows has to find all
    // five names before they are dereferenced.
    auto row = [&](const QString& name) -> contacts_character_item* {
        for (contacts_character_item* item : screen.items())
            if (item->display_name() == name)
                return item;
        return nullptr;
    };
    ASSERT_TRUE(row("Rachel") && row("Cathryn") && row("Naomi") && row("Polly") && row("Tutorial"));
    EXPECT_TRUE(row("Rachel")->has_badge());
    EXPECT_EQ(row("Rachel")->preview_text(),
              "I'll bring the cake, you bring the candles, the balloons, the music and the good mood for everyone");
    // preview_text() keeps the whole message while the label holds the shortened text ending in an
    // ellipsis, so the two are checked separately.
    auto* preview = row("Rachel")->findChild<QLabel*>("ContactPreview");
    EXPECT_TRUE(preview->text().endsWith(QChar(0x2026))) << preview->text().toStdString();  // one elided line
    EXPECT_EQ(row("Cathryn")->preview_text(), "Picture");
    EXPECT_FALSE(row("Cathryn")->has_badge());
    EXPECT_EQ(row("Naomi")->preview_text(), "You: Sure");
    EXPECT_TRUE(row("Polly")->has_badge());
    EXPECT_TRUE(row("Polly")->preview_text().isEmpty());
    EXPECT_TRUE(row("Tutorial")->findChild<QLabel*>("ContactPreview")->isHidden());
    EXPECT_EQ(row("Rachel")->accessibleName().left(13), "Rachel, new: ");

    row("Rachel")->setFocus();
    QTest::keyClick(row("Rachel"), Qt::Key_Return);
    // Entries have the form "name path"; the part before the first space is the chat's name.
    // Polly's flag is read as well, to show that opening one chat clears only its own badge.
    EXPECT_EQ(opener.opened.value(0).section(' ', 0, 0), "rachel");
    EXPECT_FALSE(core::chat_activity::load_all().value("rachel").has_new);
    EXPECT_TRUE(core::chat_activity::load_all().value("polly").has_new);
}

TEST(ChatAppContacts, AChatOpenedAndLeftComesBackOnTop) {
    test::TempUserData user;
    test::ScreenServices messenger;
    ChatAppGlobal& global = messenger.global;
    platform::SceneTree tree;
    test::GameNavigator navigator(messenger.services, tree);
    auto* contacts = new chat_app_contacts(messenger.services);
    tree.change_screen(contacts);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), contacts);
    // Rachel starts at position 5, so finding her in row 0 at the end can only come from the
    // visit. The move is already in the chat list while the conversation is open, and the contacts
    // screen built on leaving reads it from there.
    contacts_character_item* rachel = contacts->items().value(5);
    ASSERT_NE(rachel, nullptr);
    ASSERT_EQ(rachel->display_name(), "Rachel");
    QTest::mouseClick(rachel, Qt::LeftButton, {}, {40, 30});

    ASSERT_EVENTUALLY(qobject_cast<ChatAppDM*>(tree.current_screen()) != nullptr);
    auto* conversation = qobject_cast<ChatAppDM*>(tree.current_screen());
    EXPECT_EQ(global.chats_helper.state().value(0).value("name").toString(), "rachel");
    conversation->findChild<QPushButton*>("LeaveButton")->click();
    ASSERT_EVENTUALLY(qobject_cast<chat_app_contacts*>(tree.current_screen()) != nullptr);
    auto* back = qobject_cast<chat_app_contacts*>(tree.current_screen());
    EXPECT_EQ(back->items().value(0)->display_name(), "Rachel");
}

// A wheel notch glides the list to its place instead of jumping there; with
// reduced motion it jumps, also when the setting changed while the list was open.
TEST(ChatAppContacts, TheWheelEasesTheListUnlessMotionIsReduced) {
    test::TempUserData user;
    test::ScreenServices messenger;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        // The screen is built under the opposite setting and the wanted one is set only after it
        // is shown. A value remembered at construction would therefore fail both passes.
        core::user_settings::set_reduced_motion(!reduced);
        chat_app_contacts screen(messenger.services);
        screen.resize(540, 420);
        screen.show();
        core::user_settings::set_reduced_motion(reduced);
        auto* scroll = screen.findChild<QScrollArea*>("ContactsScroll");
        // Waits for the layout to give the list a scroll range; before that the target could be 0
        // and the eased and jumping cases could not be told apart.
        ASSERT_EVENTUALLY(scroll->verticalScrollBar()->maximum() > 100);
        QScrollBar* bar = scroll->verticalScrollBar();
        // An angle of 120 is one wheel notch, expected to move three single steps: with a step of
        // 20 the target would be 60, or the end of the list if that is nearer. The event is
        // handled before sendEvent returns, so a jump must already be at the target, while a glide
        // must still be short of it and arrive later.
        const int target = std::min(bar->maximum(), 3 * bar->singleStep());
        QWheelEvent notch(QPointF(100, 100), scroll->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &notch);
        if (reduced) {
            EXPECT_EQ(bar->value(), target);
        } else {
            EXPECT_LT(bar->value(), target) << "eased, not jumped";
            ASSERT_EVENTUALLY_EQ(bar->value(), target);
        }
    }
}

// A row shows its chat's last message in the language chosen now, also when
// the language changes while the screen is open.
TEST(ChatAppContacts, ARowsPreviewFollowsTheLanguage) {
    test::TempUserData user;
    test::ScreenServices messenger;
    OpenerRecorder opener(messenger.services);
    core::chat_activity::note_left(
        "rachel", core::chat_activity::LastMessage{"Coffee or tea?", "Coffee or tea?", "Rachel"}, false);
    chat_app_contacts screen(messenger.services);
    screen.resize(540, 960);
    screen.show();
    contacts_character_item* rachel = nullptr;
    for (contacts_character_item* item : screen.items())
        if (item->display_name() == "Rachel")
            rachel = item;
    ASSERT_NE(rachel, nullptr);
    EXPECT_EQ(rachel->preview_text(), "Coffee or tea?");

    platform::TranslationServer& server = platform::TranslationServer::instance();
    const auto french = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "msgid \"Coffee or tea?\"\nmsgstr \"Café ou thé ?\"\n");
    ASSERT_NE(french, nullptr);
    const QString previous = server.locale();
    server.add_translation(french);
    server.set_locale("fr");
    // The result is kept instead of asserted on the spot, so that the locale and catalogue are
    // restored even if the row never changed. The last wait then checks the way back to the
    // original text on the same row.
    const bool followed = QTest::qWaitFor([&] { return rachel->preview_text() == "Café ou thé ?"; });
    server.set_locale(previous);
    server.remove_translation(french);
    EXPECT_TRUE(followed) << rachel->preview_text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rachel->preview_text() == "Coffee or tea?"; }));
}

// A phone with many chats: the list is as long as all its rows from the start,
// but only the rows near the view are made; scrolling makes the others as
// they come in, and Tab walks every row in list order, whatever order they
// were made in, bringing each into view.
TEST(ChatAppContacts, RowsBelowTheViewAreMadeAsTheyComeIn) {
    test::TempUserData user;
    QJsonArray saved;
    QStringList expected;
    // Sixty saved chats plus the eight of the roster make 68 rows. They are written before
    // ScreenServices is built, since the chat list is loaded from this file, and the expected
    // names go through the game's own conversion, for example "friend59" to "Friend 59".
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("friend%1").arg(i);
        saved.append(QJsonObject{{"name", name},
                                 {"state", "unlocked"},
                                 {"dialogue", "asset://assets/dialogue/tutorial.dialogue"},
                                 {"image", "asset://assets/images/Developer_Profile.png"}});
        expected << util_dialogue::chat_to_character_name(name);
    }
    user.write("virtualphone/messenger/contacts_list", QJsonDocument(saved).toJson(QJsonDocument::Compact));
    expected << FRESH_RELEASE;  // the roster's own entries, appended by the load
    core::chat_activity::note_left("friend59", core::chat_activity::LastMessage{"Bye", "Bye", "Friend"}, true);
    test::ScreenServices messenger;
    OpenerRecorder opener(messenger.services);
    chat_app_contacts screen(messenger.services);
    screen.resize(540, 960);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    ASSERT_EQ(screen.row_count(), expected.size());
    const qsizetype first_built = screen.items().size();
    EXPECT_LT(first_built, 30) << "only the rows near the view are made at once";

    auto* scroll = screen.findChild<QScrollArea*>("ContactsScroll");
    QScrollBar* bar = scroll->verticalScrollBar();
    // Maps the row into the viewport's coordinates and requires the whole rectangle inside it; a
    // row cut off at an edge does not count as in view.
    const auto in_view = [&](const QWidget* row) {
        const QRect shown(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        return scroll->viewport()->rect().contains(shown);
    };
    // The view is at most 960 high, so the range must exceed the height of sixty rows less that. A
    // list sized from the fewer than 30 rows made so far would fall well short.
    ASSERT_GT(bar->maximum(), 60 * contacts_character_item::HEIGHT - 960);
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // Focus is reported only in the active window, hence the activation above. If something other
    // than a row has it the cast gives null and the name is empty, so the name checks fail first,
    // before in_view() could use a null row.
    const auto focused = [] { return qobject_cast<contacts_character_item*>(QApplication::focusWidget()); };
    const auto focused_name = [&] { return focused() ? focused()->display_name().toStdString() : std::string(); };

    // A screen reader may put the focus on the last row, far below the view;
    // Shift+Tab goes on to the row above it.
    contacts_character_item* last = screen.items().value(screen.items().size() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->display_name(), "Mabel");
    last->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(last, Qt::Key_Backtab);
    EXPECT_EQ(focused_name(), "Amber");
    // Shift+Tab from the back control wraps round to the last row, into view.
    bar->setValue(0);
    auto* exit = screen.findChild<QPushButton*>("ExitButton");
    exit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(exit, Qt::Key_Backtab);
    ASSERT_EQ(focused_name(), "Mabel");
    EXPECT_TRUE(in_view(focused()));

    bar->setValue(0);
    // Goes from top to bottom in a single step, so the rows between are never near the view. More
    // rows exist afterwards than at first, but fewer than all 68.
    bar->setValue(bar->maximum());
    EXPECT_GT(screen.items().size(), first_built);
    EXPECT_LT(screen.items().size(), screen.row_count()) << "the rows scrolled past are never made";
    const QList<contacts_character_item*> made = screen.items();
    const auto friend59 = std::find_if(made.begin(), made.end(), [](const contacts_character_item* row) {
        return row->display_name() == "Friend 59";
    });
    ASSERT_NE(friend59, made.end());
    EXPECT_TRUE((*friend59)->has_badge()) << "a row made late shows its preview too";
    EXPECT_EQ((*friend59)->preview_text(), "Bye");

    bar->setValue(0);
    exit->setFocus(Qt::TabFocusReason);
    // Tab number i + 1 from the back control must land on row i, starting with the first friend.
    // By now the top, the bottom and the middle rows were made at different times, so a focus
    // chain in order of creation would fail here. Keys go to whichever widget has the focus, as it
    // moves with each Tab.
    for (int i = 0; i < screen.row_count(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(focused_name(), expected[i].toStdString()) << "Tab " << i + 1;
        ASSERT_TRUE(in_view(focused())) << "Tab " << i + 1;
    }
    // The walk ends on Mabel, the last row, and Return opens her chat. It is the only entry
    // logged, so none of the focus moves before it opened a conversation.
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(opener.opened, QStringList{"mabel asset://assets/dialogue/mabel_chapter_1.dialogue"});
}
