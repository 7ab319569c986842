/*
 * Tests the reset screen and the backup dialogs behind it against a small save written to a
 * temporary user folder. Fixture builds the save, the services and the scene tree, and answers the
 * file dialogs itself; PickerFixture removes that answerer so that the phone's own BackupPicker
 * opens in a shown window. The usual path is to open the screen, click a row, answer the popup,
 * wait for the archive work and then read the files back from disk. The dialog answerer, the
 * downloads folder, the archive module and the translations are process-wide, so what a test
 * changes there has to be put back.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <optional>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/gallery/gallery_global.h"
#include "archive/zip_module.h"
#include "core/save/archives.h"
#include "core/save/backup_manager.h"
#include "core/save/backup_test_support.h"
#include "core/save/save_version_checker.h"
#include "core/services.h"
#include "platform/document_picker.h"
#include "platform/log.h"
#include "platform/module_loader.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/scene_tree.h"
#include "platform/translation_server.h"
#include "save_tool.h"
#include "support/test_support.h"
#include "core/locale/util_locale.h"
#include "core/settings/user_settings.h"
#include "ui/reset/backup_dialogs.h"
#include "ui/reset/backup_picker.h"
#include "ui/reset/reset_scene.h"
#include "ui/scene_paths.h"
#include "ui/shell/main_game.h"
#include "../ui_test_helpers.h"

using platform::log::Level;
using ui::backup_dialogs::Kind;
using ui::backup_dialogs::Request;

namespace {

// Paths below the user data folder, as test::TempUserData takes them. The profile lies outside the
// messenger folder and serves to show that resetting everything leaves it alone.
const QString MESSENGER = QStringLiteral("virtualphone/messenger/");
const QString PROFILE = QStringLiteral("virtualphone/rosedrop/profile_rosedrop-juniper");

// Saves a new ChatData over the chat's file, so the count replaces the old one: alice written with
// 2 and then with 5 messages has 5, not 7. The assertion inside ends only this helper, not the
// calling test.
void write_chat(const QString& name, int messages) {
    ChatData chat;
    chat.chat_name = name;
    for (int i = 0; i < messages; ++i)
        chat.append_message(ChatData::MSG_CHARACTER, "hello");
    ASSERT_TRUE(chat.save_to_file());
}

// Loads the file into a fresh ChatData, so the answer is what was saved and not what a screen
// still holds in memory.
int history_size(const QString& name) {
    ChatData chat;
    chat.chat_name = name;
    chat.load_from_file();
    return static_cast<int>(chat.history.size());
}

// A save, its services, the downloads folder and dialogs answered by the test.
struct Fixture {
    // The files are written before the globals are made, so these start on a save that already
    // exists. The downloads folder is changed here, after the member initializer has kept the
    // previous one.
    Fixture() {
        platform::paths::set_downloads_dir(downloads.path());
        user.write("save_info", "{\n\t\"version\": \"17\"\n}");
        write_chat("alice", 2);
        write_chat("cathryn", 1);
        // A chat file without messages: it gets no button on the screen, yet it counts in the log
        // line "reset 3 chats".
        write_chat("bob", 0);
        user.write(PROFILE, "{\n\t\"fan_status\": true\n}");
        user.write(MESSENGER + "persistent_data", R"({"user_locale":"fr"})");
        // Each of these needs the one before it: the chat global points to the gallery, the
        // services refer to both, and the navigator refers to the services and the tree.
        gallery.emplace(GalleryGlobal::CatalogueMap{}, 0);
        chat_app.emplace(&*gallery);
        services.emplace(*chat_app, *gallery);
        navigator.emplace(*services, tree);
        // Gives the gallery something to lose; without it the checks that a reset emptied the
        // gallery would hold before the reset.
        gallery->unlock_image("asset://assets/images/Alice01.jpg", "alice");
        // Called when the screen asks for a file, and reads the answer at that moment, so a test
        // sets it before the click. An empty answer means that the player cancelled.
        ui::backup_dialogs::set_answerer([this](const Request& request) {
            requests.append(request);
            return answer;
        });
    }
    ~Fixture() {
        // The answerer holds a pointer to this fixture and has to go before the fixture does.
        ui::backup_dialogs::set_answerer({});
        platform::paths::set_downloads_dir(previous_downloads);
    }
    // The tree takes over the new scene. The change is carried out by the event loop, hence the
    // turn of it before the scene is handed back.
    ResetScene* open() {
        auto* scene = new ResetScene(*services);
        tree.change_screen(scene);
        QCoreApplication::processEvents();
        return scene;
    }
    QStringList button_texts(ResetScene* scene) const {
        QStringList texts;
        for (QPushButton* button : scene->chat_buttons())
            texts << button->text();
        return texts;
    }
    // The confirmation showing, or empty.
    QString toast() const {
        // Asks for visibility relative to the tree, because this fixture doesn't show the window
        // and isVisible() would be false for its children.
        for (QLabel* label : tree.findChildren<QLabel*>("Toast"))
            if (label->isVisibleTo(&tree))
                return label->text();
        return {};
    }
    QWidget* popup(const char* name) const {
        for (QWidget* candidate : tree.findChildren<QWidget*>(name))
            if (candidate->isVisibleTo(&tree))
                return candidate;
        return nullptr;
    }
    // Clicks the last visible button of that name. False means that no such popup is open, which
    // is why callers assert the result.
    bool answer_popup(const char* button) {
        QPushButton* found = nullptr;
        for (QPushButton* candidate : tree.findChildren<QPushButton*>(button))
            if (candidate->isVisibleTo(&tree))
                found = candidate;
        if (!found)
            return false;
        found->click();
        return true;
    }
    // Counts the requests first and then waits for one more, so it has to be called straight after
    // the click, before the loop has run. Called once the request is already in the list, it would
    // wait for another and time out.
    void wait_for_dialog() {
        const qsizetype asked = requests.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() > asked; }));
        wait_until_idle();
    }
    // The archive work runs on a worker; its end comes back through the loop.
    void wait_until_idle() {
        EXPECT_TRUE(QTest::qWaitFor([] { return !ui::backup_dialogs::busy(); }));
        // One more turn of the loop delivers what was posted when the work ended, such as a
        // message or a change of screen.
        QCoreApplication::processEvents();
    }

    QString previous_downloads = platform::paths::downloads_dir();
    test::TempUserData user;
    QTemporaryDir downloads;
    // Optional, so that the constructor can write the save before making them. Members are
    // destroyed in reverse order, so the navigator and the tree with its screens go before the
    // services and globals they use.
    std::optional<GalleryGlobal> gallery;
    std::optional<ChatAppGlobal> chat_app;
    std::optional<Services> services;
    platform::SceneTree tree;
    std::optional<test::GameNavigator> navigator;
    QList<Request> requests;
    QString answer;
    // Declared last, so it catches what is logged from the constructor's body on; tests that
    // compare the whole log clear it first.
    platform::log::Capture log;
};

}  // namespace

TEST(ResetScene, OneButtonPerChatWithHistoryInReverseOrderAndAskedBeforeReset) {
    Fixture f;
    ResetScene* scene = f.open();
    // The order is the reverse of the names, and bob is absent because his history is empty.
    EXPECT_EQ(f.button_texts(scene), (QStringList{"reset Cathryn", "reset Alice"}));

    QPushButton* alice = scene->chat_buttons().last();
    alice->click();
    ASSERT_TRUE(f.answer_popup("ButtonNo"));
    EXPECT_EQ(history_size("alice"), 2);
    // The same button is used again, since a No leaves the list as it was. After a Yes the list is
    // rebuilt and this pointer must not be used any more.
    alice->click();
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    QCoreApplication::processEvents();
    EXPECT_EQ(history_size("alice"), 0);
    EXPECT_TRUE(f.log.contains("INFO: reset alice from reset scene"));
    EXPECT_EQ(f.button_texts(scene), QStringList{"reset Cathryn"});
    EXPECT_EQ(f.toast(), "Alice was started over");

    // A language change rebuilds the list from the files, in the new language.
    write_chat("naomi", 1);
    platform::TranslationServer& server = platform::TranslationServer::instance();
    // The label is made of two lookups: the sentence in the context "reset" and the name in the
    // context "characters". Naomi has an entry in both steps and reads "réinitialiser Noémie";
    // Cathryn has none for her name and keeps it.
    const auto catalogue = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "msgctxt \"reset\"\nmsgid \"reset {character_name}\"\nmsgstr \"réinitialiser {character_name}\"\n\n"
        "msgctxt \"characters\"\nmsgid \"Naomi\"\nmsgstr \"Noémie\"\n");
    ASSERT_NE(catalogue, nullptr);
    const QString previous = server.locale();
    server.add_translation(catalogue);
    server.set_locale("fr");
    const QStringList wanted{"réinitialiser Noémie", "réinitialiser Cathryn"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.button_texts(scene) == wanted; }));
    // Copied before the catalogue is removed, because going back to the previous language changes
    // the labels again.
    const QStringList texts = f.button_texts(scene);
    server.remove_translation(catalogue);
    server.set_locale(previous);
    EXPECT_EQ(texts, wanted);
}

// A chat started over shows nothing on the contacts screen: neither its old
// last message nor a badge; the other chats keep theirs.
TEST(ResetScene, AChatStartedOverLosesItsPreview) {
    Fixture f;
    using core::chat_activity::LastMessage;
    core::chat_activity::note_left("alice", LastMessage{"Bye!", "Bye!", "Alice"}, true);
    core::chat_activity::note_left("cathryn", LastMessage{"Later.", "Later.", "Cathryn"}, true);
    ResetScene* scene = f.open();
    scene->chat_buttons().last()->click();  // alice
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    // value() gives a default summary for a missing key, so alice passes whether her entry was
    // emptied or taken out. Cathryn's values show that the rest of the summaries survived.
    const QHash<QString, core::chat_activity::Summary> after = core::chat_activity::load_all();
    EXPECT_TRUE(after.value("alice").last_text.isEmpty());
    EXPECT_FALSE(after.value("alice").has_new);
    EXPECT_EQ(after.value("cathryn").last_text, "Later.");
    EXPECT_TRUE(after.value("cathryn").has_new);
}

TEST(ResetScene, ResetEverythingLogsInOrderAndLeavesCreatorProfiles) {
    Fixture f;
    ResetScene* scene = f.open();
    scene->findChild<QPushButton*>("ResetEverythingButton")->click();
    // Cleared once the question is open, so the exact comparison below covers what the Yes does
    // and nothing from building the screen.
    f.log.clear();
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    EXPECT_EQ(f.log.texts(),
              (QStringList{"INFO: reset 3 chats from reset scene", "INFO: reset ChatApp global persistent data",
                           "INFO: reset contacts list", "INFO: reset Gallery data"}));
    for (const char* chat : {"alice", "cathryn", "bob"})
        EXPECT_EQ(history_size(chat), 0) << chat;
    EXPECT_TRUE(f.chat_app->persistent_data().isEmpty());
    EXPECT_TRUE(f.gallery->state().isEmpty());
    EXPECT_EQ(f.chat_app->chats_helper.state(), ChatAppConstants::characters());
    // Byte for byte what the fixture wrote: being a fan of a creator outlasts a full reset.
    EXPECT_EQ(f.user.read(PROFILE), "{\n\t\"fan_status\": true\n}");
    EXPECT_TRUE(scene->chat_buttons().isEmpty());
}

TEST(ResetScene, EachDataResetAsksFirst) {
    // The cleared function runs twice, false being expected after No and true after Yes, so the
    // fixture has to start with data of each kind.
    struct Case {
        const char* button;
        std::function<bool(Fixture&)> cleared;
        const char* toast;
    };
    const Case cases[] = {
        {"ResetGlobalsButton", [](Fixture& f) { return f.chat_app->persistent_data().isEmpty(); },
         "The settings were reset"},
        {"ResetGalleryButton", [](Fixture& f) { return f.gallery->state().isEmpty(); }, "The gallery was emptied"},
        {"ResetAll", [](Fixture&) { return history_size("alice") == 0 && history_size("cathryn") == 0; },
         "Every chat was started over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A new save for each case, as one reset could otherwise make the next case's check true
        // in advance.
        Fixture f;
        ResetScene* scene = f.open();
        scene->findChild<QPushButton*>(c.button)->click();
        // A Return pressed out of habit keeps the data: the keys start on No.
        QWidget* asked = f.popup("ResetConfirmPopup");
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->focusWidget(), asked->findChild<QPushButton*>("ButtonNo"));
        ASSERT_TRUE(f.answer_popup("ButtonNo"));
        EXPECT_FALSE(c.cleared(f));
        scene->findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(f.popup("ResetConfirmPopup")->findChild<QPushButton*>("ButtonYes")->property("role"), "danger");
        EXPECT_EQ(f.toast(), QString()) << "nothing said before the reset";
        ASSERT_TRUE(f.answer_popup("ButtonYes"));
        EXPECT_TRUE(c.cleared(f));
        EXPECT_EQ(f.toast(), c.toast);
    }
}

TEST(ResetScene, ResetEverythingCanWriteABackupFirstAndOnlyThenResets) {
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "backup cancelled" : "backup written");
        Fixture f;
        ResetScene* scene = f.open();
        // The empty answer is the cancelled dialog. It must stop the reset too, or the player
        // would lose the save without the backup asked for.
        f.answer = cancelled ? QString() : f.downloads.filePath("first.zelbckp");
        scene->findChild<QPushButton*>("ResetEverythingButton")->click();
        ASSERT_TRUE(f.answer_popup("ButtonBackup"));
        f.wait_for_dialog();
        ASSERT_EQ(f.requests.size(), 1);
        EXPECT_EQ(f.requests[0].kind, Kind::CreateBackup);
        EXPECT_EQ(f.requests[0].directory, f.downloads.path());
        EXPECT_TRUE(BackupManager::backup_name_pattern().match(f.requests[0].proposed_name).hasMatch());
        // Cancelled leaves alice's 2 messages and a written backup lets the reset go on to 0,
        // while the archive still lists her chat.
        EXPECT_EQ(history_size("alice"), cancelled ? 2 : 0);
        if (!cancelled) {
            EXPECT_TRUE(backup_test::entry_names(f.answer).contains(MESSENGER + "chat_alice"));
            EXPECT_TRUE(f.log.contains("INFO: create backup - file selected: " + f.answer));
        }
    }
}

TEST(ResetScene, ABackupLoadedBackGoesToTheStartScreenWithTheChats) {
    Fixture f;
    // A plain screen with a known name takes the route of the start screen, so the test can tell
    // where the restore led without building the real one.
    f.navigator->add_route(ui::scene_paths::START_ZEL_PHONE, [](const std::any&) {
        auto* start = new platform::Screen;
        start->setObjectName("StartStandIn");
        return start;
    });
    // The home screen's reset icon opens the screen.
    f.tree.change_screen(new main_game(*f.services));
    QCoreApplication::processEvents();
    f.tree.findChild<QAbstractButton*>("ResetButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return qobject_cast<ResetScene*>(f.tree.current_screen()) != nullptr; }));
    auto* scene = qobject_cast<ResetScene*>(f.tree.current_screen());
    ASSERT_NE(scene, nullptr);
    // The stamp in the name matters: the load dialog further down must propose this file as the
    // newest backup in the folder.
    f.answer = f.downloads.filePath("ZEL-Phone-backup-20250101-1200.zelbckp");
    scene->findChild<QPushButton*>("CreateBackupButton")->click();
    f.wait_for_dialog();
    EXPECT_TRUE(f.log.contains("INFO: browsing backups (create) in downloads directory: " + f.downloads.path()));

    scene->chat_buttons().first()->click();
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    // The chat goes from 1 message in the backup to 0 here and back to 1 after the load, so the
    // final count can come only from the archive.
    EXPECT_EQ(history_size("cathryn"), 0);

    scene->findChild<QPushButton*>("LoadBackupButton")->click();
    f.wait_for_dialog();
    EXPECT_EQ(f.requests.last().kind, Kind::LoadBackup);
    EXPECT_EQ(f.requests.last().proposed_name, "ZEL-Phone-backup-20250101-1200.zelbckp");
    EXPECT_TRUE(f.log.contains("INFO: load backup - file selected: " + f.answer));
    ASSERT_TRUE(f.answer_popup("ButtonYes"));  // it replaces the present progress
    f.wait_until_idle();
    EXPECT_TRUE(f.log.contains("INFO: backup loaded, going back to start screen"));
    EXPECT_EQ(history_size("cathryn"), 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.tree.current_screen() && f.tree.current_screen()->objectName() == "StartStandIn"; }));
}

TEST(ResetScene, AFailedRestoreSaysWhyAndStays) {
    struct Case {
        QByteArray bytes;
        const char* file;
        QString reason;
    };
    // The second case begins with the signature of a zip entry and then breaks off, so it is taken
    // for a damaged backup; the other two lack the full signature and are no backup. The space
    // after \x04 also ends the escape, which would otherwise take in a following "c" as a hex
    // digit.
    const Case cases[] = {
        {"not a zip", "x.zelbckp", "This is not a ZEL Phone backup"},
        {"PK\x03\x04 cut short", "y.zelbckp", "This backup is damaged"},
        {"PK", "z.zip", "This is not a ZEL Phone backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Fixture f;
        ResetScene* scene = f.open();
        f.answer = f.downloads.filePath(c.file);
        backup_test::write_bytes(f.answer, c.bytes);
        // Taken before the load, to show that a failed restore leaves no half-replaced files in
        // the save.
        const auto before = backup_test::snapshot(f.user.root());
        scene->findChild<QPushButton*>("LoadBackupButton")->click();
        f.wait_for_dialog();
        ASSERT_TRUE(f.answer_popup("ButtonYes"));
        f.wait_until_idle();
        QWidget* popup = f.popup("MessagePopup");
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->findChild<QLabel*>("PopupText")->text().startsWith(c.reason));
        // No change of screen may be waiting either; looking at the current screen alone would
        // miss one that the loop has yet to carry out.
        EXPECT_EQ(f.tree.pending_screen(), nullptr);
        EXPECT_EQ(f.tree.current_screen(), scene);
        EXPECT_EQ(backup_test::snapshot(f.user.root()), before);
        EXPECT_TRUE(f.log.has_fragment(Level::Error, "backup "));
    }
}

// A game installed without its backup module: both buttons say that nothing
// was done, and the save stays as it was.
TEST(ResetScene, WithoutTheBackupModuleTheBackupButtonsReportFailure) {
    Fixture f;
    ResetScene* scene = f.open();
    const QString good = f.downloads.filePath("good.zelbckp");
    // Written while the module is still in place, so the load below fails for want of the module
    // and not because of the file.
    ASSERT_TRUE(BackupManager().create_backup_zip(good).ok());
    platform::ModuleLoader missing("backup", "libzel-none.so", platform::archive_api::ENTRY, "no backups");
    // The module in use is taken away and a loader for a library that isn't there is put in, so
    // the next archive work has to fail at loading.
    core::archives::set(nullptr);
    core::archives::set_loader(&missing);
    const auto before = backup_test::snapshot(f.user.root(), {"logs"});

    f.answer = f.downloads.filePath("new.zelbckp");
    scene->findChild<QPushButton*>("CreateBackupButton")->click();
    f.wait_for_dialog();
    QWidget* popup = f.popup("MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->findChild<QLabel*>("PopupText")->text().startsWith("The backup couldn't be written"));
    EXPECT_FALSE(QFile::exists(f.answer));
    popup->hide();

    f.answer = good;
    scene->findChild<QPushButton*>("LoadBackupButton")->click();
    f.wait_for_dialog();
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    f.wait_until_idle();
    // The first message was hidden above, so the one found here belongs to the load.
    popup = f.popup("MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->findChild<QLabel*>("PopupText")
                    ->text()
                    .startsWith("Backups aren't available: part of the game is missing"));
    EXPECT_EQ(f.tree.current_screen(), scene);
    EXPECT_EQ(backup_test::snapshot(f.user.root(), {"logs"}), before);
    // Both settings are process-wide, and the loader is a local of this test: left in place, the
    // pointer would dangle and later tests would have no archives.
    core::archives::set_loader(nullptr);
    core::archives::set(&archive::zip_module());
}

TEST(ResetScene, LogExportGoesThroughItsDialog) {
    Fixture f;
    f.user.write("logs/zel-phone.log", "INFO: x\n");
    ResetScene* scene = f.open();
    f.answer = f.downloads.filePath("logs.zip");
    scene->findChild<QPushButton*>("ExportLogsButton")->click();
    f.wait_for_dialog();
    EXPECT_EQ(f.requests.last().kind, Kind::ExportLogs);
    // Only the beginning is compared, as the rest of the name changes with the time of the run.
    EXPECT_TRUE(f.requests.last().proposed_name.startsWith("ZEL-Phone-logs-"));
    EXPECT_TRUE(f.log.contains("INFO: browsing downloads directory for logs export: " + f.downloads.path()));
    // The export holds a backup of the save next to the logs, under this name inside the archive.
    EXPECT_TRUE(backup_test::entry_names(f.answer).contains("logs/backup.zelbckp"));
}

// The Android loading path: the load button opens the platform's document
// picker, whose answer is a temporary copy of the chosen file.
TEST(ResetScene, PickedDocumentsAreRestoredOnlyAsBackupsAndAlwaysRemoved) {
    // Records the type asked for and opens nothing; the test plays the platform's part by emitting
    // document_picked. Declared before the fixture, it outlives the services that hold its
    // address.
    struct Picker : platform::DocumentPicker {
        void open(const QString& mime_type) override { asked.append(mime_type); }
        QStringList asked;
    } picker;
    const platform::AndroidBranchesSwap android;
    Fixture f;
    f.services->set_document_picker(&picker);
    f.navigator->add_route(ui::scene_paths::START_ZEL_PHONE, [](const std::any&) { return new platform::Screen; });
    ResetScene* scene = f.open();
    const QString backup = f.downloads.filePath("picked.zelbckp");
    // This backup has alice with 2 messages and the save then gets 5, so the count tells at each
    // step whether a restore took place.
    ASSERT_TRUE(BackupManager().create_backup_zip(backup).ok());
    write_chat("alice", 5);
    const QString other = f.downloads.filePath("picked.pdf");
    backup_test::write_bytes(other, "x");

    scene->findChild<QPushButton*>("LoadBackupButton")->click();
    EXPECT_EQ(picker.asked, QStringList{"application/octet-stream"});
    // The wrong type is turned down without a question, yet the file is removed like the others,
    // because it is a temporary copy that nobody else would clear away.
    emit picker.document_picked(other, "application/pdf");
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(history_size("alice"), 5);
    EXPECT_TRUE(f.log.contains("INFO: SAF file picker Mime type: application/pdf"));
    // Declined at the question: nothing restored, the copy still removed.
    const QString declined = f.downloads.filePath("declined.zelbckp");
    // A copy is offered here, since a declined document is deleted and the original is needed for
    // the last round.
    ASSERT_TRUE(QFile::copy(backup, declined));
    emit picker.document_picked(declined, "application/octet-stream");
    ASSERT_TRUE(f.answer_popup("ButtonNo"));
    // The deletion may come after the click has returned, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(declined); }));
    EXPECT_EQ(history_size("alice"), 5);
    emit picker.document_picked(backup, "application/octet-stream");
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    f.wait_until_idle();
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(history_size("alice"), 2);
    EXPECT_TRUE(f.log.contains("INFO: SAF file picker Temporary path: " + backup));
}

namespace {

// The older name begins with "chat_" like a chat's file, so a search by that prefix would find a
// chat called "activity". The present name can't be mistaken that way.
const QString OLD_PREVIEWS = MESSENGER + "chat_activity";
const QString PREVIEWS = MESSENGER + "previews";
// As builds before the move left it: the contacts screen's summaries of alice
// and cathryn in a key-value file among the chat files.
const QByteArray PREVIEWS_TEXT =
    "{\n\t\"alice\": {\n\t\t\"last_speaker\": \"Alice\",\n\t\t\"last_text\": \"Bye!\",\n"
    "\t\t\"new\": true\n\t},\n\t\"cathryn\": {\n\t\t\"new\": false\n\t}\n}";

// The lines that begin as an error or a warning. An empty list shows that no place stumbled over
// the previews, even where its list of chats came out right.
QStringList errors(const platform::log::Capture& log) {
    QStringList found;
    for (const QString& line : log.texts())
        if (line.startsWith("ERROR") || line.startsWith("WARNING"))
            found << line;
    return found;
}

}  // namespace

// Every place that finds chats by their files, on a save that also holds the
// contacts screen's previews, under the name older builds gave them (among
// the chat files) or the present one: each sees the three chats alice, bob and
// cathryn, never a chat called "activity", and none rewrites the previews as
// a chat or keeps a damaged copy of them.
TEST(ResetScene, NoPlaceThatListsChatsTakesThePreviewsForAChat) {
    // One place under test: a label for the trace, and a function that runs it and returns the
    // names in ascending order, as the loop below compares them with one sorted list.
    struct Lister {
        const char* what;
        // Runs the place on the save; answers the chats it dealt with.
        std::function<QStringList(Fixture&)> chats;
    };
    // Cuts the names out of the log. "INFO: reset " has 12 characters and " while upgrading from
    // save version 8 to 9" has 41, so the 58 characters of alice's line leave 5 for "alice". The
    // contacts list is logged in the same form and is passed over.
    const auto reset_lines = [](const platform::log::Capture& log, const QString& suffix) {
        QStringList chats;
        for (const QString& line : log.texts())
            if (line.startsWith("INFO: reset ") && line.endsWith(suffix) && !line.contains("contacts list"))
                chats << line.mid(12, line.size() - 12 - suffix.size());
        return chats;
    };
    // Runs the command-line tool inside the test on the fixture's folder. It returns the exit code
    // and fills out with the normal output; the error text is dropped.
    const auto zel_save = [](Fixture& f, const QString& command, QString* out) {
        QString err;
        QTextStream out_stream(out), err_stream(&err);
        return save_tool::run({"--user-data-dir", f.user.root(), command}, out_stream, err_stream);
    };
    const Lister listers[] = {
        {"the reset screen's buttons",
         [](Fixture& f) {
             QStringList chats;
             for (QPushButton* button : f.open()->chat_buttons())
                 chats << button->property("chat_name").toString();
             chats << "bob";  // no history, no button
             chats.sort();
             return chats;
         }},
        {"the reset screen's reset all chats",
         [](Fixture& f) {
             ResetScene* scene = f.open();
             scene->findChild<QPushButton*>("ResetAll")->click();
             EXPECT_TRUE(f.answer_popup("ButtonYes"));
             // The log gives a count here and no names, so the count is the real check: with the
             // previews taken for a chat it would say 4. The list returned just satisfies the
             // common comparison.
             EXPECT_TRUE(f.log.contains("INFO: reset 3 chats from reset scene"));
             return QStringList{"alice", "bob", "cathryn"};
         }},
        {"conversion step 8",
         [&](Fixture& f) {
             SaveVersionChecker(*f.chat_app, *f.gallery).run_step(8);
             return reset_lines(f.log, " while upgrading from save version 8 to 9");
         }},
        {"conversion step 11",
         [&](Fixture& f) {
             SaveVersionChecker(*f.chat_app, *f.gallery).run_step(11);
             return reset_lines(f.log, " while upgrading from save version 11 to 12");
         }},
        {"zel-save list",
         [&](Fixture& f) {
             QString out;
             EXPECT_EQ(zel_save(f, "list", &out), 0);
             QStringList chats;
             // Keeps the part before "contacts:", where a chat's line is indented by two spaces
             // and has its name before the first colon: "  alice: ..." gives "alice".
             for (const QString& line : out.section("contacts:", 0, 0).split('\n'))
                 if (line.startsWith("  "))
                     chats << line.trimmed().section(':', 0, 0);
             return chats;
         }},
        {"zel-save check",
         [&](Fixture& f) {
             QString out;
             // The verdict is what counts in this case; the names returned are written out by
             // hand.
             EXPECT_EQ(zel_save(f, "check", &out), 0) << out.toStdString();
             EXPECT_TRUE(out.contains("the save is fine")) << out.toStdString();
             return QStringList{"alice", "bob", "cathryn"};
         }},
        {"a backup restored, then the start-up check",
         [&](Fixture& f) {
             const QString archive = f.downloads.filePath("ZEL-Phone-backup-20250101-1200.zelbckp");
             EXPECT_TRUE(BackupManager().create_backup_zip(archive).ok());
             EXPECT_TRUE(BackupManager(&*f.chat_app, &*f.gallery).load_backup_zip(archive).ok());
             // The restore brings the previews back under the name they had in the archive, and
             // this check is what moves the older name to the present one.
             EXPECT_EQ(f.services->check_and_convert_save(), Services::SaveStatus::OK);
             // Moved once by the check, whatever name the archive held it under.
             EXPECT_FALSE(f.user.exists(OLD_PREVIEWS));
             EXPECT_EQ(f.user.read(PREVIEWS), PREVIEWS_TEXT);
             QStringList chats;
             // Looks for the files by prefix, as the places under test might; mid(5) drops
             // "chat_". Previews still under the older name would show up as "activity" and break
             // the comparison.
             for (const QString& file : QDir(f.user.path(MESSENGER)).entryList({"chat_*"}, QDir::Files, QDir::Name))
                 chats << file.mid(5);
             return chats;
         }},
    };
    // Seven places with two file names make 14 runs, each on a fixture of its own, because several
    // of them reset or convert the save.
    for (const QString& previews : {OLD_PREVIEWS, PREVIEWS}) {
        for (const Lister& lister : listers) {
            SCOPED_TRACE(previews.toStdString() + ", " + lister.what);
            Fixture f;
            f.user.write(previews, PREVIEWS_TEXT);
            f.log.clear();
            EXPECT_EQ(lister.chats(f), (QStringList{"alice", "bob", "cathryn"}));
            EXPECT_EQ(errors(f.log), QStringList());
            // Some places move the previews and others leave them, so the file is read wherever it
            // is now. A chat's file has the key "chat_name", which the previews must not have
            // gained.
            const QString now_at = f.user.exists(previews) ? previews : PREVIEWS;
            EXPECT_FALSE(f.user.read(now_at).contains("chat_name")) << "rewritten as a chat";
            EXPECT_TRUE(QDir(f.user.path("damaged")).isEmpty());
        }
    }
}

// The creator and group chats read as the other screens name them, in
// English too, from the packaged catalogues.
TEST(ResetScene, CreatorAndGroupChatsHaveTheirShownNames) {
    Fixture f;
    write_chat("rosedrop-sienna", 1);
    write_chat("group_polly's_lamp_chat", 1);
    platform::TranslationServer& server = platform::TranslationServer::instance();
    // The server is shared by the whole process. Its catalogues are kept here because the clean-up
    // clears it completely and then adds them again.
    const auto before = server.translations();
    const QString previous = server.locale();
    util_locale::load_translation_files("en", server);
    server.set_locale("en");
    // Read before the server is cleared, since the shown names come from the catalogues just
    // loaded.
    const QStringList texts = f.button_texts(f.open());
    server.clear();
    for (const auto& catalogue : before)
        server.add_translation(catalogue);
    server.set_locale(previous);
    EXPECT_EQ(texts, (QStringList{"reset Sienna", "reset Polly's Lamp Chat", "reset Cathryn", "reset Alice"}));
}

namespace {

// The phone's own picker, shown for real in a shown window, so focus and
// keys behave as for a player.
struct PickerFixture : Fixture {
    PickerFixture() {
        // The base constructor has just set its answerer; without it the real picker opens. No
        // request is recorded from here on, so tests wait with wait_until_idle, as wait_for_dialog
        // would time out.
        ui::backup_dialogs::set_answerer({});
        navigator->add_route(ui::scene_paths::START_ZEL_PHONE, [](const std::any&) {
            auto* start = new platform::Screen;
            start->setObjectName("StartStandIn");
            return start;
        });
        tree.resize(platform::SceneTree::DEFAULT_SIZE);
        tree.show();
        tree.activateWindow();
        // Focus belongs to the active window, and key() sends its keys to the widget in focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&tree));
    }
    ~PickerFixture() { BackupPicker::set_folder_answerer({}); }
    // Null when no picker is open, which tests use to see that it closed. Plain isVisible() works
    // here because the window is really shown.
    BackupPicker* picker() const {
        for (BackupPicker* candidate : tree.findChildren<BackupPicker*>())
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    // Sends the key to whatever has the focus, as a keyboard does, so a wrong focus makes the test
    // fail instead of being passed over.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    // Packs the save as it stands at the call, so a test writes its changed chats after this to
    // tell the two states apart.
    QString backup(const QString& name) {
        const QString path = downloads.filePath(name);
        EXPECT_TRUE(BackupManager().create_backup_zip(path).ok());
        return path;
    }
};

}  // namespace

// Every row of the reset screen is reached with Tab, and Return presses the
// focused one as a tap would: the reset asks first, the keys starting on No.
TEST(ResetScene, TheKeyboardReachesTheRowsAndReturnPressesThem) {
    PickerFixture f;
    ResetScene* scene = f.open();
    QApplication::processEvents();
    QPushButton* globals = scene->findChild<QPushButton*>("ResetGlobalsButton");
    ASSERT_NE(globals, nullptr);
    globals->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(globals->hasFocus());
    f.key(Qt::Key_Tab);
    auto* next = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, globals);
    // The row is known by its property and not by its name, so the test doesn't depend on which
    // row comes next.
    EXPECT_TRUE(next->property("reset_row").toBool()) << next->objectName().toStdString();
    f.key(Qt::Key_Backtab);
    ASSERT_TRUE(globals->hasFocus());
    f.key(Qt::Key_Return);
    QWidget* asked = f.popup("ResetConfirmPopup");
    ASSERT_NE(asked, nullptr);
    // Pressed without moving the focus: it lands on No, which closes the question and keeps the
    // data.
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.popup("ResetConfirmPopup"), nullptr);
    EXPECT_FALSE(f.chat_app->persistent_data().isEmpty()) << "Return on No keeps the data";
}

TEST(BackupPicker, WritesABackupUnderTheTypedNameWithTheKeyboardAlone) {
    PickerFixture f;
    f.backup("ZEL-Phone-backup-20240101-1200.zelbckp");
    ResetScene* scene = f.open();
    scene->findChild<QPushButton*>("CreateBackupButton")->click();
    QCoreApplication::processEvents();
    BackupPicker* picker = f.picker();
    ASSERT_NE(picker, nullptr);
    // Over the phone's screen, no wider than it.
    EXPECT_EQ(picker->parentWidget(), f.tree.viewport());
    EXPECT_EQ(picker->geometry(), f.tree.viewport()->rect());
    EXPECT_TRUE(f.log.contains("INFO: browsing backups (create) in downloads directory: " + f.downloads.path()));
    ASSERT_EQ(picker->list()->count(), 1);
    // A row shows the file's name and then a line break with more text, so only the start is
    // compared.
    EXPECT_TRUE(picker->list()->item(0)->text().startsWith("ZEL-Phone-backup-20240101-1200.zelbckp\n"));
    EXPECT_TRUE(BackupManager::backup_name_pattern().match(picker->name_field()->text()).hasMatch());

    // Tab goes round the picker's controls only, the name field first.
    EXPECT_EQ(QApplication::focusWidget(), picker->name_field());
    // There are five controls, so the fifth Tab has to come back to the name field where the round
    // began. A focus that slipped to the screen behind would show up in the list.
    QList<QWidget*> visited;
    for (int i = 0; i < 5; ++i) {
        f.key(Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, (QList<QWidget*>{picker->folder_button(), picker->cancel_button(), picker->accept_button(),
                                        picker->list(), picker->name_field()}));
    f.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), picker->list());
    f.key(Qt::Key_Tab);

    // Selects the proposed name, so that the typing replaces it instead of being added to it.
    f.key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker->name_field(), "before the trip");
    f.key(Qt::Key_Return);
    // The ending wasn't typed; the picker adds it to a name without one.
    const QString written = f.downloads.filePath("before the trip.zelbckp");
    f.wait_until_idle();
    EXPECT_EQ(f.picker(), nullptr);
    EXPECT_TRUE(f.log.contains("INFO: create backup - file selected: " + written));
    EXPECT_TRUE(backup_test::entry_names(written).contains(MESSENGER + "chat_alice"));
    EXPECT_EQ(f.toast(), "Backup written\nbefore the trip.zelbckp");
    // The folder is remembered after a backup has been written, even when it is the one the picker
    // started with.
    EXPECT_EQ(core::user_settings::backup_folder(), f.downloads.path());
}

TEST(BackupPicker, LoadsTheNewestBackupOnlyOnceThePlayerConfirms) {
    PickerFixture f;
    f.backup("ZEL-Phone-backup-20240101-1200.zelbckp");
    f.backup("ZEL-Phone-backup-20250101-1200.zelbckp");  // alice with 2 messages
    // Both backups hold 2 messages for alice and the save now holds 5, so 5 means untouched and 2
    // means restored.
    write_chat("alice", 5);
    ResetScene* scene = f.open();
    // Declined comes first, because a confirmed load leaves this screen; the second round also
    // shows that a No lets the player try again.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "declined");
        scene->findChild<QPushButton*>("LoadBackupButton")->click();
        QCoreApplication::processEvents();
        BackupPicker* picker = f.picker();
        ASSERT_NE(picker, nullptr);
        // A backup to load is picked from the list, so there is no name to type and the focus
        // starts on the list.
        EXPECT_FALSE(picker->name_field()->isVisibleTo(picker));
        ASSERT_EQ(picker->list()->count(), 2);
        EXPECT_EQ(picker->list()->currentRow(), 0);
        EXPECT_TRUE(picker->list()->item(0)->text().startsWith("ZEL-Phone-backup-20250101-1200.zelbckp\n"));
        EXPECT_EQ(QApplication::focusWidget(), picker->list());
        // Back from the list to the action, and Space presses it.
        f.key(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), picker->accept_button());
        f.key(Qt::Key_Space);
        QCoreApplication::processEvents();
        const QString chosen = f.downloads.filePath("ZEL-Phone-backup-20250101-1200.zelbckp");
        EXPECT_TRUE(f.log.contains("INFO: load backup - file selected: " + chosen));
        QWidget* question = f.popup("ResetConfirmPopup");
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->findChild<QLabel*>("PopupText")->text().contains("replaces your current progress"));
        // Choosing the file logs it, but the save may change only after the question is answered.
        EXPECT_EQ(history_size("alice"), 5) << "nothing restored before the answer";
        ASSERT_TRUE(f.answer_popup(confirm ? "ButtonYes" : "ButtonNo"));
        f.wait_until_idle();
        EXPECT_EQ(history_size("alice"), confirm ? 2 : 5);
    }
    EXPECT_TRUE(f.log.contains("INFO: backup loaded, going back to start screen"));
    EXPECT_EQ(f.toast(), "Backup loaded");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return f.tree.current_screen() && f.tree.current_screen()->objectName() == "StartStandIn"; }));
    // The message has to outlive the reset screen that caused it, or the player would be taken to
    // the start without a word.
    EXPECT_EQ(f.toast(), "Backup loaded") << "said over the next screen";
}

TEST(BackupPicker, CancelWritesAndLoadsNothing) {
    struct Case {
        const char* button;
        const char* how;
    };
    const Case cases[] = {
        {"CreateBackupButton", "escape"},
        {"CreateBackupButton", "cancel"},
        {"LoadBackupButton", "escape"},
        {"LoadBackupButton", "backdrop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.how);
        PickerFixture f;
        f.backup("ZEL-Phone-backup-20250101-1200.zelbckp");
        write_chat("alice", 5);
        ResetScene* scene = f.open();
        // Taken with one backup in the folder, so the comparison at the end covers both a new file
        // and a change to the existing one.
        const auto before = backup_test::snapshot(f.downloads.path());
        scene->findChild<QPushButton*>(c.button)->click();
        QCoreApplication::processEvents();
        BackupPicker* picker = f.picker();
        ASSERT_NE(picker, nullptr);
        // Three ways out: the key, the button, and a click at (4, 4), in the corner of the picker,
        // which covers the whole phone and takes a click outside its card as a cancel.
        if (QLatin1String(c.how) == "escape")
            f.key(Qt::Key_Escape);
        else if (QLatin1String(c.how) == "cancel")
            picker->cancel_button()->click();
        else
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(4, 4));
        QCoreApplication::processEvents();
        EXPECT_EQ(f.picker(), nullptr);
        EXPECT_EQ(f.popup("ResetConfirmPopup"), nullptr);
        f.wait_until_idle();
        EXPECT_FALSE(f.log.contains("file selected"));
        EXPECT_EQ(backup_test::snapshot(f.downloads.path()), before);
        EXPECT_EQ(history_size("alice"), 5);
        EXPECT_EQ(f.toast(), QString());
    }
}

// Another folder through the system's folder dialog (answered here); writing
// over a listed backup asks first; the folder is used again next time.
TEST(BackupPicker, AnotherFolderIsListedAskedBeforeReplacingAndRemembered) {
    PickerFixture f;
    QTemporaryDir other;
    const QString existing = other.filePath("ZEL-Phone-backup-20200101-0000.zelbckp");
    backup_test::write_bytes(existing, "an older backup");
    // Takes the place of the system's folder dialog, and checks that the dialog would open on the
    // folder now listed. The fixture's destructor removes it again.
    BackupPicker::set_folder_answerer([&](const QString& current) {
        EXPECT_EQ(current, f.downloads.path());
        return other.path();
    });
    ResetScene* scene = f.open();
    scene->findChild<QPushButton*>("CreateBackupButton")->click();
    QCoreApplication::processEvents();
    BackupPicker* picker = f.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->list()->count(), 0);
    picker->folder_button()->setFocus();
    f.key(Qt::Key_Return);
    ASSERT_EQ(picker->list()->count(), 1);
    EXPECT_EQ(picker->model().folder(), other.path());

    // Picking a row while writing copies its name to the field, so accepting now means replacing
    // that file.
    picker->list()->setCurrentRow(0);
    EXPECT_EQ(picker->name_field()->text(), "ZEL-Phone-backup-20200101-0000.zelbckp");
    picker->accept_button()->click();
    ASSERT_NE(f.popup("ResetConfirmPopup"), nullptr);
    ASSERT_TRUE(f.answer_popup("ButtonNo"));
    // No goes back to the same picker with the choice still made, so the player can take another
    // name or, as below, accept again.
    EXPECT_EQ(f.picker(), picker) << "still choosing";
    f.wait_until_idle();
    // The file held plain text, so its bytes show that nothing was written before the Yes, and the
    // entries read from it afterwards show that a real archive took its place.
    EXPECT_EQ(backup_test::read_bytes(existing), "an older backup");
    picker->accept_button()->click();
    ASSERT_TRUE(f.answer_popup("ButtonYes"));
    f.wait_until_idle();
    EXPECT_TRUE(backup_test::entry_names(existing).contains(MESSENGER + "chat_alice"));
    EXPECT_EQ(core::user_settings::backup_folder(), other.path());

    // Cleared so that the line looked for below comes from the load. The folder was chosen while
    // creating a backup, and loading has to start in it too.
    f.log.clear();
    scene->findChild<QPushButton*>("LoadBackupButton")->click();
    QCoreApplication::processEvents();
    ASSERT_NE(f.picker(), nullptr);
    EXPECT_EQ(f.picker()->model().folder(), other.path());
    EXPECT_EQ(f.picker()->list()->currentRow(), 0);
    EXPECT_TRUE(f.log.contains("INFO: browsing backups (load) in downloads directory: " + other.path()));
}
