/*
 * Exercises the helpers that delete files below a directory and find a free name for a new one, on
 * real files in a temporary user data tree. The deletion tests compare both the returned count and
 * what is left on disk, which all_entries lists as relative paths. The naming tests first lay out
 * the taken names and then compare the path that comes back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/util/util_filesystem.h"
#include "support/test_support.h"

namespace {

// Lists a tree depth first, each directory before its contents and marked with a trailing slash.
// Hidden and system entries are included so that dangling links and dot files left behind show up
// in a comparison.
QStringList all_entries(const QString& dir) {
    QStringList found;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        found.append(entry.fileName() + (entry.isDir() && !entry.isSymLink() ? "/" : ""));
        // isDir() follows links, so without the second test the listing would walk through a link
        // and out of the tree.
        if (entry.isDir() && !entry.isSymLink()) {
            for (const QString& inner : all_entries(entry.filePath()))
                found.append(entry.fileName() + "/" + inner);
        }
    }
    return found;
}

}  // namespace

TEST(UtilFilesystem, DeleteDirRecursiveRemovesFilesAndKeepsEveryDirectory) {
    test::TempUserData data;
    data.write("virtualphone/messenger/chat_rachel", "x");
    data.write("virtualphone/messenger/contacts_list", "x");
    data.write("virtualphone/gallery/deeper/unlocked_photos", "x");
    // The count covers the three files and not the directories, which stay even when nothing is
    // left in them.
    EXPECT_EQ(util_filesystem::delete_dir_recursive(data.path("virtualphone")), 3);
    EXPECT_EQ(all_entries(data.path("virtualphone")), (QStringList{"gallery/", "gallery/deeper/", "messenger/"}));
    EXPECT_TRUE(QFileInfo(data.path("virtualphone")).isDir());
}

TEST(UtilFilesystem, DeleteDirRecursiveSkipsHiddenEntriesAndNeverFollowsLinks) {
    test::TempUserData data;
    QTemporaryDir outside;
    QFile(outside.filePath("keep")).open(QIODevice::WriteOnly);
    data.write("tree/.hidden_file", "x");
    data.write("tree/.hidden_dir/inside", "x");
    data.write("tree/sub/visible", "x");
    // The linked directory holds keep, so a deletion that went through this link would remove a
    // file outside the tree.
    ASSERT_TRUE(QFile::link(outside.path(), data.path("tree/sub/link_to_dir")));
    ASSERT_TRUE(QFile::link(outside.filePath("keep"), data.path("tree/link_to_file")));
    // The target gone is never created, which makes this link dangling.
    ASSERT_TRUE(QFile::link(outside.filePath("gone"), data.path("tree/dangling")));

    // The three links go as links (counted), the hidden entries stay unseen.
    EXPECT_EQ(util_filesystem::delete_dir_recursive(data.path("tree")), 4);
    EXPECT_EQ(all_entries(data.path("tree")),
              (QStringList{".hidden_dir/", ".hidden_dir/inside", ".hidden_file", "sub/"}));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep")));
}

TEST(UtilFilesystem, DeletionOfAMissingDirectoryCountsNothing) {
    test::TempUserData data;
    data.write("a_file", "x");
    // The second path is a plain file whose own name starts with the prefix "a"; given as the
    // directory, it must neither be counted nor deleted.
    for (const QString& path : {data.path("missing"), data.path("a_file")}) {
        EXPECT_EQ(util_filesystem::delete_dir_recursive(path), 0);
        EXPECT_EQ(util_filesystem::delete_files_with_prefix(path, "a"), 0);
    }
    EXPECT_TRUE(data.exists("a_file"));
}

TEST(UtilFilesystem, DeleteFilesWithPrefixTakesOnlyMatchingFilesDirectlyInside) {
    test::TempUserData data;
    for (const char* name : {"chat_alice", "chat_", "my_chat_x", "Chat_upper", "contacts_list", "sub/chat_deep"})
        data.write(QString("messenger/") + name, "x");
    QDir(data.path("messenger")).mkpath("chat_dir");
    // The two are chat_alice and chat_, a name that is nothing but the prefix. The others stay
    // because the match is case-sensitive and tied to the start of the name, and because
    // directories and files in subdirectories are left out.
    EXPECT_EQ(util_filesystem::delete_files_with_prefix(data.path("messenger"), "chat_"), 2);
    EXPECT_EQ(all_entries(data.path("messenger")),
              (QStringList{"Chat_upper", "chat_dir/", "contacts_list", "my_chat_x", "sub/", "sub/chat_deep"}));
}

TEST(UtilFilesystem, GetUniquePathCountsUpFromTheWantedName) {
    test::TempUserData data;
    const QString dir = data.path("Downloads");
    struct Case {
        QStringList existing;  // files, or directories when ending in "/"
        const char* wanted;
        const char* expected;
    };
    // The number goes before the last dot, so archive.tar.gz becomes archive.tar_1.gz. The first
    // free number wins: with photo_2.jpg taken, photo_1.jpg is still chosen. A number already in
    // the name is not raised but gets another behind it, and a directory of the wanted name does
    // not count as taken.
    const Case cases[] = {
        {{}, "photo.jpg", "photo.jpg"},
        {{"photo.jpg"}, "photo.jpg", "photo_1.jpg"},
        {{"photo.jpg", "photo_1.jpg"}, "photo.jpg", "photo_2.jpg"},
        {{"photo.jpg", "photo_2.jpg"}, "photo.jpg", "photo_1.jpg"},
        {{"photo.jpg/"}, "photo.jpg", "photo.jpg"},
        {{"notes"}, "notes", "notes_1."},
        {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar_1.gz"},
        {{"photo_1.jpg"}, "photo_1.jpg", "photo_1_1.jpg"},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty directory, otherwise files of earlier rows would shift the
        // numbers.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        for (const QString& name : c.existing) {
            if (name.endsWith('/'))
                QDir(dir).mkpath(name);
            else
                data.write("Downloads/" + name, "x");
        }
        EXPECT_EQ(util_filesystem::get_unique_path(dir + "/" + c.wanted), dir + "/" + c.expected) << c.wanted;
    }
}

TEST(UtilFilesystem, GetUniquePathTreatsADanglingLinkAsTaken) {
    test::TempUserData data;
    QDir().mkpath(data.path("Downloads"));
    // An existence check that follows the link would report the name as free, and writing there
    // would go through the link to its target.
    ASSERT_TRUE(QFile::link(data.path("nowhere"), data.path("Downloads/photo.jpg")));
    EXPECT_EQ(util_filesystem::get_unique_path(data.path("Downloads/photo.jpg")), data.path("Downloads/photo_1.jpg"));
}
