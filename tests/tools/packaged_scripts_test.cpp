#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include "core/chat_app/chat_app_constants.h"
#include "platform/paths.h"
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
    QDirIterator it(content_root() + "/assets/dialogue", {"*.dialogue"}, QDir::Files,
                    QDirIterator::Subdirectories);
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

QString read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

// lint checks the media lines; this covers every other asset a script names
// (chapter jumps, creator posts, notification icons) and the companions a
// video needs to show a thumbnail and play its sound.
TEST(PackagedScripts, EveryNamedAssetIsPackaged) {
    static const QRegularExpression asset_literal(R"re(["']?(asset://[^"'\s)]+))re");
    static const QRegularExpression video_line(R"re(video(-no-unlock)?:\s*"?(asset://[^"\s]+\.ogv))re");
    for (const QString& script : packaged_scripts()) {
        const QString text = read_all(script);
        const QString name = QFileInfo(script).fileName();
        for (auto m = asset_literal.globalMatch(text); m.hasNext();) {
            const QString path = m.next().captured(1);
            EXPECT_TRUE(QFileInfo::exists(in_content(path))) << name.toStdString() << " names " << path.toStdString();
        }
        for (auto m = video_line.globalMatch(text); m.hasNext();) {
            QString base = m.next().captured(2);
            base.chop(4);
            EXPECT_TRUE(QFileInfo::exists(in_content(base + "_thumb.jpg"))) << base.toStdString() << " has no thumbnail";
            EXPECT_TRUE(QFileInfo::exists(in_content(base + "_audio.ogg"))) << base.toStdString() << " has no audio track";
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
