#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "ui/scene_paths.h"
#include "zel-dialogue/dialogue_tool.h"

// The scripts and media that ship with the game, checked as they stand in the
// source tree, so that a broken script or a missing file fails the build's
// tests instead of a player's chat.
namespace {

QString content_root() {
    return QDir(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../content")).absolutePath();
}

QStringList packaged_scripts() {
    QStringList files;
    QDirIterator it(content_root() + "/assets/dialogue", {"*.dialogue"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Where a full asset path lies in the source tree's content; empty for a path
// that is not one.
QString in_content(const QString& full_asset_path) {
    const QString relative = platform::paths::asset_relative(full_asset_path);
    return relative.isEmpty() ? QString() : content_root() + "/" + relative;
}

const QJsonObject* roster_row(const QString& chat) {
    for (const QJsonObject& row : ChatAppConstants::characters())
        if (row.value("name").toString() == chat)
            return &row;
    return nullptr;
}

// The text of every script a chat can reach: the roster's first script and
// the chapters it jumps to, and theirs in turn.
QString chat_text(const QString& chat) {
    static const QRegularExpression jump(R"re(jump_chapter\("([^"]+)"\))re");
    const QJsonObject* row = roster_row(chat);
    if (!row)
        return {};
    QStringList todo{row->value("dialogue").toString()};
    QSet<QString> seen;
    QString text;
    while (!todo.isEmpty()) {
        const QString path = todo.takeLast();
        if (seen.contains(path))
            continue;
        seen.insert(path);
        const QString script = test::read_text(in_content(path));
        text += script;
        for (auto m = jump.globalMatch(script); m.hasNext();)
            todo.append(m.next().captured(1));
    }
    return text;
}

// A screen's path, which a banner may open, as opposed to a file.
bool is_route(const QString& path) {
    namespace paths = ui::scene_paths;
    return QStringList{paths::MAIN_GAME,
                       paths::CHAT_APP_CONTACTS,
                       paths::GALLERY,
                       paths::ROSEDROP_HOME,
                       paths::ROSEDROP_CREATOR_PROFILE,
                       paths::ROSEDROP_DM,
                       paths::RESET,
                       paths::SETTINGS,
                       paths::CREDITS}
        .contains(path);
}

}  // namespace

TEST(PackagedScripts, LintWithoutErrorsOrWarnings) {
    const QStringList scripts = packaged_scripts();
    ASSERT_FALSE(scripts.isEmpty()) << "no scripts under " << content_root().toStdString();
    QString out, err;
    QTextStream out_stream(&out), err_stream(&err);
    const int code = dialogue_tool::lint(scripts + QStringList{"--asset-root", content_root()}, out_stream, err_stream);
    out_stream.flush();
    err_stream.flush();
    EXPECT_EQ(code, 0);
    // The developers' scripts write one prefix in capitals and one speaker
    // that is nobody on purpose, to show that the game takes them; and the
    // story keeps choices that chapters not written yet are to read.
    const QStringList allowed{
        "dev_test.dialogue: media-case",
        "dev_group_test.dialogue: unknown-speaker",
        "alice_chapter_1.dialogue: unread-variable helping",
        "amber_chapter_2.dialogue: unread-variable blind_date",
        "cathryn_chapter_1.dialogue: unread-variable pickup",
        "polly_chapter_1.dialogue: unread-variable opinion",
        "rachel_bull_chapter_1.dialogue: unread-variable compliment",
        "rachel_chapter_1.dialogue: unread-variable sunday_run",
    };
    QStringList findings = out.split(u'\n', Qt::SkipEmptyParts);
    const qsizetype on_purpose = findings.removeIf([&](const QString& line) {
        // "DIR/FILE:L:C: warning CODE: message", with the variable's name
        // for an unread variable.
        static const QRegularExpression finding(R"re(/([^/:]+):\d+:\d+: warning ([a-z-]+): (.*)$)re");
        const QRegularExpressionMatch m = finding.match(line);
        if (!m.hasMatch())
            return false;
        QString what = m.captured(1) + ": " + m.captured(2);
        if (m.captured(2) == u"unread-variable")
            what += u' ' + m.captured(3).section(u' ', 5, 5);
        return allowed.contains(what);
    });
    EXPECT_EQ(on_purpose, allowed.size());
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

// lint checks the media lines; this covers every other asset a script names
// (chapter jumps, creator posts, notification icons) and the companions a
// video needs to show a thumbnail and play its sound.
TEST(PackagedScripts, EveryNamedAssetIsPackaged) {
    static const QRegularExpression asset_literal(R"re(["']?(asset://[^"'\s)]+))re");
    static const QRegularExpression video_line(R"re(video(-no-unlock)?:\s*"?(asset://[^"\s]+\.ogv))re");
    for (const QString& script : packaged_scripts()) {
        const QString text = test::read_text(script);
        const QString name = QFileInfo(script).fileName();
        for (auto m = asset_literal.globalMatch(text); m.hasNext();) {
            const QString path = m.next().captured(1);
            if (is_route(path))
                continue;  // a banner that opens a screen
            EXPECT_TRUE(QFileInfo::exists(in_content(path))) << name.toStdString() << " names " << path.toStdString();
        }
        for (auto m = video_line.globalMatch(text); m.hasNext();) {
            QString base = m.next().captured(2);
            base.chop(4);
            EXPECT_TRUE(QFileInfo::exists(in_content(base + "_thumb.jpg")))
                << base.toStdString() << " has no thumbnail";
            EXPECT_TRUE(QFileInfo::exists(in_content(base + "_audio.ogg")))
                << base.toStdString() << " has no audio track";
        }
    }
}

TEST(PackagedScripts, EveryRosterRowStartsWithAPackagedScriptAndPicture) {
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        const std::string name = row.value("name").toString().toStdString();
        for (const char* field : {"dialogue", "image", "rd_discovery_banner", "rd_creator_banner"}) {
            if (!row.contains(field))
                continue;
            const QString path = row.value(field).toString();
            EXPECT_TRUE(QFileInfo::exists(in_content(path))) << name << " " << field << ": " << path.toStdString();
        }
    }
}

// A chat that waits for, reads or rolls back another chat names that chat's
// markers and variables; a typo there would hold a conversation forever or read
// null, with nothing to see in the script itself.
TEST(PackagedScripts, ReferencesToOtherChatsNameWhatThoseChatsHave) {
    static const QRegularExpression block_until(R"re(\[block-until=([^.\]]+)\.([^\]]+)\])re");
    static const QRegularExpression marker_call(
        R"re((?:chat_has_marker|rollback_character_to_marker)\("([^"]+)",\s*"([^"]+)"\))re");
    static const QRegularExpression read_chat(R"re(read_chat\("([^"]+)",\s*"([^"]+)"\))re");
    static const QRegularExpression chat_argument(
        R"re((?:unlock_character|lock_character|is_character_unlocked)\("([^"]+)"\)|"lock_character",\s*\["([^"]+)"\]|"chatapp:\s*([^"]+)")re");
    static const QRegularExpression creator_post(R"re(rd_add_img\("([^"]+)")re");
    for (const QString& script : packaged_scripts()) {
        const QString text = test::read_text(script);
        const std::string name = QFileInfo(script).fileName().toStdString();
        for (const QRegularExpression* re : {&block_until, &marker_call}) {
            for (auto m = re->globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                const QString chat = match.captured(1).toLower(), marker = match.captured(2);
                EXPECT_TRUE(chat_text(chat).contains("register_marker(\"" + marker + "\")"))
                    << name << ": " << chat.toStdString() << " never registers " << marker.toStdString();
            }
        }
        for (auto m = read_chat.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString chat = match.captured(1).toLower(), var = match.captured(2);
            const QString other = chat_text(chat);
            EXPECT_TRUE(other.contains("write(\"" + var + "\"") || other.contains("init(\"" + var + "\""))
                << name << ": " << chat.toStdString() << " never sets " << var.toStdString();
        }
        for (auto m = chat_argument.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString chat = (match.captured(1) + match.captured(2) + match.captured(3)).trimmed();
            EXPECT_TRUE(roster_row(chat)) << name << ": no roster chat " << chat.toStdString();
        }
        for (auto m = creator_post.globalMatch(text); m.hasNext();) {
            const QString chat = m.next().captured(1);
            EXPECT_TRUE(roster_row(chat) && util_dialogue::is_rosedrop_chat(chat))
                << name << ": " << chat.toStdString() << " is no creator-app chat";
        }
    }
}

// Every banner of the story leads where it points, and calls the contact what
// the contact list calls it: the player looks there for the chat it announced.
TEST(PackagedScripts, EveryBannerLeadsToTheContactItNames) {
    static const QRegularExpression banner(R"re(show_notification\("([^"]*)"(?:,\s*"([^"]*)")?(?:,\s*"([^"]*)")?\))re");
    int banners = 0;
    for (const QString& script : packaged_scripts()) {
        const std::string name = QFileInfo(script).fileName().toStdString();
        for (auto m = banner.globalMatch(test::read_text(script)); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QString text = match.captured(1), target = match.captured(3).trimmed();
            SCOPED_TRACE(name + ": " + text.toStdString());
            ++banners;
            ASSERT_FALSE(target.isEmpty()) << "a tap on it opens nothing";
            if (!target.startsWith("chatapp:")) {
                EXPECT_TRUE(is_route(target)) << "no screen " << target.toStdString();
                continue;
            }
            const QString chat = target.mid(8).trimmed();
            ASSERT_TRUE(roster_row(chat)) << "no roster chat " << chat.toStdString();
            EXPECT_TRUE(text.contains(util_dialogue::chat_to_character_name(chat)))
                << "the contact list shows it as " << util_dialogue::chat_to_character_name(chat).toStdString();
        }
    }
    EXPECT_GT(banners, 0);
}
