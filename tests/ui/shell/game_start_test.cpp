#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

// The real game, offscreen, until its first frame; its log.
QString start_game(const QString& user_data, const QStringList& extra = {}) {
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LSAN_OPTIONS", ZEL_GAME_LSAN_OPTIONS);
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::MergedChannels);
    game.start(
        ZEL_PHONE_BINARY,
        QStringList{"--user-data-dir", user_data, "--asset-root", ZEL_CONTENT_DIR, "--quit-after-first-frame"} + extra);
    if (!game.waitForFinished(120000))
        game.kill();
    game.waitForFinished();
    return QString::fromUtf8(game.readAll());
}

// The window maps with its first screen already in it and started up, on a
// fresh save and on one that has been played: never an empty window first.
TEST(GameStart, TheWindowIsFirstShownWithItsFirstScreenInIt) {
    QTemporaryDir data;
    for (const char* start : {"fresh save", "second start"}) {
        SCOPED_TRACE(start);
        const QString log = start_game(data.path());
        EXPECT_TRUE(log.contains("INFO: first shown with StartZelPhone\n")) << log.toStdString();
        EXPECT_LT(log.indexOf("INFO: start-up done"), log.indexOf("INFO: first shown with")) << log.toStdString();
        EXPECT_TRUE(log.contains("INFO: first frame painted after")) << log.toStdString();
    }
    const QString chat = start_game(data.path(), {"--open-chat", "tutorial"});
    EXPECT_TRUE(chat.contains("INFO: first shown with ChatAppDM\n")) << chat.toStdString();
}

}  // namespace
