#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/save/backup_manager.h"
#include "ui/reset/backup_picker_model.h"

using ui::backup_dialogs::Kind;
using ui::backup_picker::Model;

namespace {

void write_file(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush();  // else the write at close would date the file now
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

QStringList names(const Model& model) {
    QStringList found;
    for (const ui::backup_picker::Entry& entry : model.entries())
        found << entry.name;
    return found;
}

// A downloads folder with two proposed-name backups, one renamed by the
// player, and what is not a backup to list: another archive, a folder with
// the ending, the ending in other capitals, a partial archive (hidden).
struct Folder {
    Folder() {
        write_file(dir.filePath("ZEL-Phone-backup-20240101-1200.zelbckp"), "old", QDateTime({2025, 6, 1}, {9, 0}));
        write_file(dir.filePath("before the ending.zelbckp"), "renamed!", QDateTime({2024, 2, 1}, {10, 30}));
        write_file(dir.filePath("ZEL-Phone-backup-20240315-0800.zelbckp"), "newest", QDateTime({2023, 1, 1}, {0, 0}));
        write_file(dir.filePath("ZEL-Phone-logs-20240401-0000.zip"), "logs");
        write_file(dir.filePath("SHOUTED.ZELBCKP"), "x");
        write_file(dir.filePath(".ZEL-Phone-backup-20250101-0000.zelbckp.zelpart"), "half");
        QDir(dir.path()).mkdir("folder.zelbckp");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

// Newest first by the stamp in the name (what the player reads), else by the
// file's date; loading preselects the newest backup by the stamp rule.
TEST(BackupPickerModel, LoadingListsBackupsNewestFirstWithTheNewestPreselected) {
    Folder f;
    Model model(Kind::LoadBackup, f.dir.path(), BackupManager::newest_backup_name(f.dir.path()));
    EXPECT_EQ(names(model), (QStringList{"ZEL-Phone-backup-20240315-0800.zelbckp", "before the ending.zelbckp",
                                         "ZEL-Phone-backup-20240101-1200.zelbckp"}));
    EXPECT_EQ(model.entries()[0].date, QDateTime({2024, 3, 15}, {8, 0}));
    EXPECT_EQ(model.entries()[1].date, QDateTime({2024, 2, 1}, {10, 30}));
    EXPECT_EQ(model.entries()[0].size, 6);
    EXPECT_EQ(model.selected(), 0);
    EXPECT_EQ(model.chosen_path(), f.path("ZEL-Phone-backup-20240315-0800.zelbckp"));
    EXPECT_FALSE(model.replaces_existing());

    model.select(1);
    EXPECT_EQ(model.chosen_path(), f.path("before the ending.zelbckp"));
    model.select(-1);
    EXPECT_TRUE(model.chosen_path().isEmpty()) << "loading needs a listed backup";

    // Another folder: its own newest, or nothing to load in an empty one.
    QTemporaryDir other;
    write_file(other.filePath("ZEL-Phone-backup-20260101-0000.zelbckp"), "a");
    write_file(other.filePath("ZEL-Phone-backup-20260202-0000.zelbckp"), "b");
    model.set_folder(other.path());
    EXPECT_EQ(model.selected(), 0);
    EXPECT_EQ(model.name(), "ZEL-Phone-backup-20260202-0000.zelbckp");
    QTemporaryDir empty;
    model.set_folder(empty.path());
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(model.selected(), -1);
    EXPECT_TRUE(model.chosen_path().isEmpty());
    model.set_folder(empty.filePath("missing"));
    EXPECT_TRUE(model.entries().isEmpty());
}

TEST(BackupPickerModel, WritingTakesTheTypedNameAsAPlainFileOfTheFolder) {
    Folder f;
    struct Case {
        Kind kind;
        const char* typed;
        const char* path;  // relative to the folder; empty: refused
    };
    const Case cases[] = {
        {Kind::CreateBackup, "ZEL-Phone-backup-20270105-0120.zelbckp", "ZEL-Phone-backup-20270105-0120.zelbckp"},
        {Kind::CreateBackup, "before the trip", "before the trip.zelbckp"},
        {Kind::CreateBackup, "  spaced.zelbckp ", "spaced.zelbckp"},
        {Kind::CreateBackup, "mine.zip", "mine.zip.zelbckp"},
        {Kind::ExportLogs, "for support", "for support.zip"},
        {Kind::ExportLogs, "logs.zip", "logs.zip"},
        {Kind::CreateBackup, "", ""},
        {Kind::CreateBackup, "   ", ""},
        {Kind::CreateBackup, "../outside.zelbckp", ""},
        {Kind::CreateBackup, "sub/inner.zelbckp", ""},
        {Kind::CreateBackup, "sub\\inner.zelbckp", ""},
        {Kind::CreateBackup, ".hidden.zelbckp", ""},
        {Kind::CreateBackup, "..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Model model(c.kind, f.dir.path(), QStringLiteral("proposed"));
        model.set_name(c.typed);
        EXPECT_EQ(model.chosen_path(), *c.path ? f.path(c.path) : QString());
    }
}

TEST(BackupPickerModel, WritingProposesANameAndPickingAFileReplacesIt) {
    Folder f;
    const QString proposed = BackupManager::proposed_backup_name();
    Model model(Kind::CreateBackup, f.dir.path(), proposed);
    EXPECT_EQ(model.name(), proposed);
    EXPECT_EQ(model.selected(), -1);
    EXPECT_EQ(model.chosen_path(), f.path(proposed));
    EXPECT_FALSE(model.replaces_existing());

    model.select(2);
    EXPECT_EQ(model.name(), "ZEL-Phone-backup-20240101-1200.zelbckp");
    EXPECT_TRUE(model.replaces_existing());
    // Typing a listed name selects it; typing on leaves the list.
    model.set_name("before the ending.zelbckp");
    EXPECT_EQ(model.selected(), 1);
    EXPECT_TRUE(model.replaces_existing());
    model.set_name("before the ending 2");
    EXPECT_EQ(model.selected(), -1);
    EXPECT_FALSE(model.replaces_existing());

    // The log export lists log archives, not backups.
    Model logs(Kind::ExportLogs, f.dir.path(), BackupManager::proposed_logs_name());
    EXPECT_EQ(names(logs), QStringList{"ZEL-Phone-logs-20240401-0000.zip"});
    // A new folder keeps what was typed.
    QTemporaryDir other;
    model.set_folder(other.path());
    EXPECT_EQ(model.chosen_path(), other.filePath("before the ending 2.zelbckp"));
}
