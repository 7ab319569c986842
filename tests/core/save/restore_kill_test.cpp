// A restore or a backup may be killed at any moment: by the player, the
// system, a power cut. Each test here counts the file-system steps of one on a
// small save, then fails or stops it dead at every one of them in turn, and
// checks what the next start finds: exactly the old save or exactly the new
// one, and a restore that works. Folders are listed in creation order on a
// tmpfs and in hash order on the disk's file system, so a deletion that
// depends on the order shows on one or the other: every case runs on both.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/save/backup_manager.h"
#include "core/save/backup_test_support.h"
#include "core/save/restore_journal.h"
#include "core/save/scripted_steps.h"
#include "platform/log.h"
#include "core/services.h"
#include "platform/paths.h"
#include "support/test_support.h"

using backup_test::ScriptedSteps;
using platform::log::Level;
using Mode = ScriptedSteps::Mode;
using Tree = QMap<QString, QByteArray>;

namespace {

// Where the saves of a case live: a tmpfs, and the disk the build is on.
struct Place {
    const char* what;
    QString parent;
};

QList<Place> places() {
    QList<Place> list;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        list.append({"tmpfs", QStringLiteral("/dev/shm")});
    const QString disk = QStringLiteral(ZEL_TEST_OUTPUT_DIR "/restore-kill");
    QDir().mkpath(disk);
    list.append({"disk", disk});
    return list;
}

// The save before the restore: enough files in enough folders that their
// deletion order differs between file systems.
// Written without syncing: a thousand of these run on the disk.
void write_old_save(const test::TempUserData& user) {
    const auto write = [&user](const QString& relative, const QByteArray& bytes) {
        test::write_file(user.path(relative), bytes);
    };
    write("save_info", "{\n\t\"version\": \"16\"\n}");
    for (const char* chat : {"alice", "cathryn", "naomi", "polly", "mabel", "anna"})
        write(QStringLiteral("virtualphone/messenger/chat_") + chat,
              QByteArray(R"({"chat_name":")") + chat + R"(","history":[{"type":2,"tr_key":"old"}]})");
    write("virtualphone/messenger/contacts_list", R"([{"name":"alice","state":"unlocked"}])");
    write("virtualphone/messenger/persistent_data", R"({"user_locale":"fr"})");
    write("virtualphone/gallery/unlocked_photos", "[]");
    write("virtualphone/rosedrop/profile_rosedrop-juniper", "{\n\t\"fan_status\": true\n}");
    write("virtualphone/settings", R"({"chat_speed":1})");
}

QList<backup_test::ArchiveEntry> new_save_entries() {
    return {{"save_info", "{\"version\": \"17\"}"},
            {"virtualphone/messenger/chat_zoe", R"({"chat_name":"zoe","history":[]})"},
            {"virtualphone/messenger/chat_alice", R"({"chat_name":"alice","history":[{"type":2,"tr_key":"new"}]})"},
            {"virtualphone/messenger/contacts_list", "[]"},
            {"virtualphone/gallery/unlocked_photos", R"([{"character":"alice"}])"},
            {"virtualphone/rosedrop/profile_rosedrop-june", "{}"}};
}

Tree tree_of(const test::TempUserData& user) {
    return backup_test::snapshot(user.root());
}

// One restore of the new save over the old one, under `parent`.
struct Scene {
    explicit Scene(const QString& parent) : user(parent) {
        write_old_save(user);
        backup_test::write_archive(archive(), new_save_entries());
    }
    QString archive() const { return downloads.filePath("new.zelbckp"); }
    BackupManager::Result restore(core::save::FileSteps& steps) {
        BackupManager manager;
        manager.file_steps = &steps;
        return manager.load_backup_zip(archive());
    }
    // Restores with `steps`; true if the steps stopped it dead.
    bool restore_killed(ScriptedSteps& steps) {
        try {
            restore(steps);
        } catch (const ScriptedSteps::Killed&) {
            return true;
        }
        return false;
    }

    QTemporaryDir downloads;
    test::TempUserData user;
    platform::log::Capture log;
};

// The old and the new save as whole trees, and the steps of a clean restore.
struct Reference {
    Tree old_tree;
    Tree new_tree;
    QStringList steps;
    // The step after which the new save stands.
    int commit = 0;
};

Reference reference(const QString& parent) {
    Scene scene(parent);
    Reference r;
    r.old_tree = tree_of(scene.user);
    ScriptedSteps counting;
    EXPECT_TRUE(scene.restore(counting).ok());
    r.new_tree = tree_of(scene.user);
    r.steps = counting.trace;
    r.commit = static_cast<int>(counting.trace.indexOf(QRegularExpression(".*/\\.restore-previous -> .*"))) + 1;
    return r;
}

// What the next start must find, and a restore after it must work; both on
// steps that skip the syncs, which a thousand restores on a disk would wait on.
void expect_whole_and_restorable(Scene& scene, const Reference& r, const Tree& expected) {
    ScriptedSteps passing;
    BackupManager::recover_interrupted_restore(passing);
    EXPECT_EQ(tree_of(scene.user), expected);
    ScriptedSteps next;
    EXPECT_TRUE(scene.restore(next).ok());
    EXPECT_EQ(tree_of(scene.user), r.new_tree);
}

}  // namespace

TEST(RestoreKill, TheOldSaveIsMovedAsideAndMarkedDoneBeforeAnyOfItIsDeleted) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const Reference r = reference(place.parent);
        ASSERT_GT(r.commit, 0) << r.steps.join('\n').toStdString();
        EXPECT_NE(r.old_tree, r.new_tree);
        for (int i = 0; i < r.commit; ++i) {
            const QString& step = r.steps[i];
            const bool deletes = step.startsWith("unlink ") || step.startsWith("rmdir ");
            EXPECT_FALSE(deletes && step.contains("/.restore-previous")) << step.toStdString();
        }
        // And the commit reaches the disk before the deletion starts.
        EXPECT_TRUE(r.steps[r.commit].startsWith("sync ")) << r.steps.join('\n').toStdString();
    }
}

TEST(RestoreKill, KilledAtEveryStepTheNextStartFindsTheOldOrTheNewSave) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const Reference r = reference(place.parent);
        for (int k = 1; k <= r.steps.size(); ++k) {
            SCOPED_TRACE("killed at step " + std::to_string(k) + ": " + r.steps[k - 1].toStdString());
            Scene scene(place.parent);
            ScriptedSteps killing(k, Mode::Kill);
            ASSERT_TRUE(scene.restore_killed(killing));
            expect_whole_and_restorable(scene, r, k <= r.commit ? r.old_tree : r.new_tree);
        }
    }
}

TEST(RestoreKill, AFailureAtEveryStepIsReportedAndLeavesTheOldOrTheNewSave) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const Reference r = reference(place.parent);
        for (int k = 1; k <= r.steps.size(); ++k) {
            SCOPED_TRACE("failing step " + std::to_string(k) + ": " + r.steps[k - 1].toStdString());
            Scene scene(place.parent);
            ScriptedSteps failing(k, Mode::Fail);
            const BackupManager::Result result = scene.restore(failing);
            // Before the commit a failure is the restore's; after it, only the
            // clean-up's, which the next start finishes.
            EXPECT_EQ(result.ok(), k > r.commit) << result.detail.toStdString();
            if (!result.ok()) {
                EXPECT_EQ(tree_of(scene.user), r.old_tree);
            }
            expect_whole_and_restorable(scene, r, result.ok() ? r.new_tree : r.old_tree);
        }
    }
}

// The next start may be killed too, at any step of its own recovery, and the
// one after must still finish or undo the restore whole.
TEST(RestoreKill, TheRecoveryKilledAtEveryStepIsFinishedByTheNextOne) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const Reference r = reference(place.parent);
        for (int k = 1; k <= r.steps.size(); ++k) {
            const auto killed_restore = [&](Scene& scene) {
                ScriptedSteps killing(k, Mode::Kill);
                ASSERT_TRUE(scene.restore_killed(killing));
            };
            int recovery_steps = 0;
            {
                Scene scene(place.parent);
                killed_restore(scene);
                ScriptedSteps counting;
                BackupManager::recover_interrupted_restore(counting);
                recovery_steps = counting.count;
            }
            for (int m = 1; m <= recovery_steps; ++m) {
                SCOPED_TRACE("restore killed at step " + std::to_string(k) + ", its recovery at step " +
                             std::to_string(m));
                Scene scene(place.parent);
                killed_restore(scene);
                ScriptedSteps recovery(m, Mode::Kill);
                EXPECT_THROW(BackupManager::recover_interrupted_restore(recovery), ScriptedSteps::Killed);
                expect_whole_and_restorable(scene, r, k <= r.commit ? r.old_tree : r.new_tree);
            }
        }
    }
}

// What earlier versions of the game left when they were killed while deleting
// the old save of a completed restore: the new save stands and the start
// must not put back what is left of the old one, nor block later restores.
TEST(RestoreKill, WhatEarlierVersionsLeftAfterACompletedRestoreIsCleared) {
    struct Case {
        const char* what;
        QStringList left_in_previous;
    };
    const Case cases[] = {
        {"both markers", {".originals", ".done", "virtualphone/messenger/chat_alice", "save_info"}},
        {"the done marker only", {".done", "virtualphone/messenger/chat_naomi"}},
        {"no marker, part of the old tree",
         {"virtualphone/messenger/chat_polly", "virtualphone/gallery/unlocked_photos"}},
        {"no marker, only its folders", {"virtualphone/messenger/"}},
    };
    for (const Place& place : places()) {
        const Reference r = reference(place.parent);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(place.what) + ", " + c.what);
            Scene scene(place.parent);
            ScriptedSteps passing;
            ASSERT_TRUE(scene.restore(passing).ok());
            for (const QString& name : c.left_in_previous) {
                const QString path = scene.user.path(BackupManager::PREVIOUS_DIR + "/" + name);
                if (name.endsWith('/'))
                    QDir().mkpath(path);
                else
                    test::write_file(path, name == ".originals" ? "virtualphone\nsave_info\n" : "left");
            }
            BackupManager::recover_interrupted_restore();
            EXPECT_EQ(tree_of(scene.user), r.new_tree);
            EXPECT_TRUE(scene.restore(passing).ok());
            EXPECT_EQ(tree_of(scene.user), r.new_tree);
        }
    }
}

// The one run on the real steps, syncs and all.
TEST(RestoreKill, TheSystemsStepsRestoreAndRecover) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.what);
        const Reference r = reference(place.parent);
        Scene scene(place.parent);
        ScriptedSteps killing(r.commit + 2, Mode::Kill);
        ASSERT_TRUE(scene.restore_killed(killing));
        EXPECT_TRUE(BackupManager::recover_interrupted_restore());
        EXPECT_TRUE(scene.log.contains("INFO: finishing the clean-up of an earlier restore"));
        EXPECT_EQ(tree_of(scene.user), r.new_tree);
        write_old_save(scene.user);
        ASSERT_TRUE(scene.restore(core::save::FileSteps::system()).ok());
        EXPECT_EQ(tree_of(scene.user), r.new_tree);
        EXPECT_FALSE(BackupManager::recover_interrupted_restore());
    }
}

// The services are made, and read the save, before the start screen checks
// it; a restore cut off with the old tree moved aside leaves them holding
// defaults, which their next save would write over the save put back.
TEST(RestoreKill, ServicesThatReadTheSaveHalfwayThroughARestoreAreReloadedWhenItIsUndone) {
    Scene scene(QDir::tempPath());
    ScriptedSteps killing;
    killing.mode = Mode::Kill;
    killing.target_text = "/.restore-staging/virtualphone -> ";
    ASSERT_TRUE(scene.restore_killed(killing));
    ASSERT_FALSE(scene.user.exists("virtualphone"));
    GalleryGlobal gallery(GalleryGlobal::CatalogueMap{}, 0);
    gallery.start();
    ChatAppGlobal chat_app(&gallery);
    EXPECT_TRUE(chat_app.read_global("user_locale").isNull());
    EXPECT_EQ(Services(chat_app, gallery).check_and_convert_save(), Services::SaveStatus::CONVERT);
    EXPECT_EQ(chat_app.read_global("user_locale"), QJsonValue("fr"));
    EXPECT_TRUE(scene.log.has_fragment(Level::Warning, "an earlier restore was cut off"));
}

namespace {

// The files of a folder, hidden ones too, by name.
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool is_complete_backup(const QString& path) {
    return backup_test::entry_names(path).value(0) == "save_info";
}

}  // namespace

TEST(BackupKill, AKilledOrFailedBackupLeavesNoPartialFileOnceTheNextBackupOrStartHasRun) {
    for (const Place& place : places()) {
        test::TempUserData user(place.parent);
        write_old_save(user);
        platform::log::Capture log;
        QTemporaryDir counting_dir(place.parent + "/zel-downloads-XXXXXX");
        ScriptedSteps counting;
        BackupManager counted;
        counted.file_steps = &counting;
        ASSERT_TRUE(counted.create_backup_zip(counting_dir.filePath("b.zelbckp")).ok());
        const int renamed = static_cast<int>(counting.trace.indexOf(QRegularExpression("rename .*"))) + 1;
        ASSERT_GT(renamed, 0) << counting.trace.join('\n').toStdString();
        for (const Mode mode : {Mode::Fail, Mode::Kill}) {
            for (int k = 1; k <= counting.count; ++k) {
                for (const bool by_start : {false, true}) {
                    SCOPED_TRACE(std::string(place.what) + (mode == Mode::Kill ? ", killed at " : ", failing ") +
                                 counting.trace[k - 1].toStdString() +
                                 (by_start ? ", then a start" : ", then a backup"));
                    QTemporaryDir downloads(place.parent + "/zel-downloads-XXXXXX");
                    // A backup of the same name from before must survive any of it.
                    const QString target = downloads.filePath("b.zelbckp");
                    backup_test::write_bytes(target, "an older backup");
                    ScriptedSteps steps(k, mode);
                    BackupManager manager;
                    manager.file_steps = &steps;
                    std::optional<BackupManager::Result> result;
                    try {
                        result = manager.create_backup_zip(target);
                    } catch (const ScriptedSteps::Killed&) {
                    }
                    if (result) {
                        EXPECT_EQ(result->ok(), k > renamed);
                        EXPECT_EQ(files_in(downloads.path()), QStringList{"b.zelbckp"});
                    }
                    if (by_start) {
                        const QString previous = platform::paths::downloads_dir();
                        platform::paths::set_downloads_dir(downloads.path());
                        BackupManager::clean_up_after_interruptions();
                        platform::paths::set_downloads_dir(previous);
                        EXPECT_EQ(files_in(downloads.path()), QStringList{"b.zelbckp"});
                    } else {
                        ASSERT_TRUE(BackupManager().create_backup_zip(downloads.filePath("c.zelbckp")).ok());
                        EXPECT_EQ(files_in(downloads.path()), (QStringList{"b.zelbckp", "c.zelbckp"}));
                    }
                    // Replaced whole or not at all, by the one rename.
                    if (k > renamed) {
                        EXPECT_TRUE(is_complete_backup(target));
                    } else {
                        EXPECT_EQ(backup_test::read_bytes(target), "an older backup");
                    }
                }
            }
        }
    }
}

// A kill inside the archive writer leaves its own files: the partial archive,
// or the writer's temporary file beside it. Earlier versions left theirs under
// the proposed name. Those go; nothing else in the folder does.
TEST(BackupKill, OnlyOurOwnPartialArchivesAreCleared) {
    test::TempUserData user;
    write_old_save(user);
    QTemporaryDir other;
    const QString complete = other.filePath("complete.zelbckp");
    ASSERT_TRUE(BackupManager().create_backup_zip(complete).ok());
    const QByteArray whole = backup_test::read_bytes(complete);
    const QByteArray cut = whole.left(whole.size() / 2);
    struct Case {
        QString name;
        QByteArray bytes;
        bool cleared;
    };
    const Case cases[] = {
        {".ZEL-Phone-backup-20250101-1200.zelbckp.zelpart", cut, true},
        {".ZEL-Phone-backup-20250101-1200.zelbckp.zelpart", whole, true},
        {".my own name.zelbckp.zelpart.Ab12Cd", cut, true},
        {"ZEL-Phone-backup-20250101-1200.zelbckp.Xy12Ab", cut, true},
        {"ZEL-Phone-backup-20250101-1200_2.zelbckp.Xy12Ab", cut, true},
        {"ZEL-Phone-logs-20250101-1200.zip.q1W2e3", cut, true},
        {"ZEL-Phone-backup-20250101-1200.zelbckp.backup", whole, false},
        {"ZEL-Phone-backup-20250101-1200.zelbckp", cut, false},
        {"holiday.zelbckp.Ab12Cd", cut, false},
        {"ZEL-Phone-backup-20250101-1200.zelbckp.old", cut, false},
        {".zelpart", cut, false},
        {".notes.zelpart.txt", cut, false},
        {"notes.txt", cut, false},
    };
    for (const bool by_start : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + (by_start ? ", at a start" : ", at a backup"));
            QTemporaryDir downloads;
            backup_test::write_bytes(downloads.filePath(c.name), c.bytes);
            QDir().mkpath(downloads.filePath(".folder.zelbckp.zelpart"));
            if (by_start) {
                const QString previous = platform::paths::downloads_dir();
                platform::paths::set_downloads_dir(downloads.path());
                BackupManager::clean_up_after_interruptions();
                platform::paths::set_downloads_dir(previous);
            } else {
                ASSERT_TRUE(BackupManager().create_backup_zip(downloads.filePath("new.zelbckp")).ok());
            }
            EXPECT_EQ(QFileInfo::exists(downloads.filePath(c.name)), !c.cleared);
            EXPECT_TRUE(QFileInfo(downloads.filePath(".folder.zelbckp.zelpart")).isDir());
        }
    }
}
