#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include "game_process.h"

namespace {

using test::GameRun;

// The real game, offscreen, quitting after its first frame.
GameRun start_game(const QString& user_data, const QStringList& extra = {}) {
    return test::run_game_to_first_frame(user_data, ZEL_CONTENT_DIR, extra);
}

// Straight into a chat.
GameRun open_chat(const QString& user_data, const QString& chat) {
    return start_game(user_data, {"--open-chat", chat});
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Opening a chat directly must leave the save as a normal start would: with
// its format version written, so the next ordinary start finds a save.
TEST(OpenChat, ChecksTheSaveLikeTheStartScreen) {
    QTemporaryDir fresh;
    const GameRun first = open_chat(fresh.path(), "tutorial");
    EXPECT_EQ(first.code, 0) << first.log.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(read(fresh.filePath("save_info"))).object().value("version"), "17")
        << first.log.toStdString();
    EXPECT_TRUE(first.log.contains("INFO: no save found; overwriting."));

    // A damaged save is not opened, and nothing of it is wiped.
    QTemporaryDir damaged;
    write(damaged.filePath("save_info"), "{\"version\": 1e400}");
    write(damaged.filePath("virtualphone/messenger/chat_polly"), "{\"chat_name\":\"polly\"}");
    const GameRun second = open_chat(damaged.path(), "tutorial");
    EXPECT_TRUE(second.log.contains("ERROR: the save cannot be used; not opening chat tutorial"))
        << second.log.toStdString();
    EXPECT_FALSE(second.log.contains("no save found"));
    EXPECT_TRUE(second.log.contains("ERROR: damaged save!"));
    EXPECT_EQ(read(damaged.filePath("virtualphone/messenger/chat_polly")), "{\"chat_name\":\"polly\"}");
}

// The open chat is saved on the save worker; the game waits for it before it
// ends, whether its window was closed or it was stopped with SIGTERM.
TEST(OpenChat, TheChatIsCompleteOnDiskAfterTheGameEndsAlsoAfterSigterm) {
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "SIGTERM" : "window closed");
        QTemporaryDir data;
        QProcess game;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LSAN_OPTIONS", ZEL_GAME_LSAN_OPTIONS);
        game.setProcessEnvironment(env);
        game.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{"--user-data-dir", data.path(),   "--asset-root",
                              ZEL_CONTENT_DIR,   "--open-chat", "tutorial"};
        if (!terminated)
            arguments << "--quit-after-first-frame";
        game.start(ZEL_PHONE_BINARY, arguments);
        ASSERT_TRUE(game.waitForStarted());
        QString log;
        if (terminated) {
            // Stopped once the chat has shown its first message.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    game.waitForReadyRead(50);
                    log += QString::fromUtf8(game.readAll());
                    return QFileInfo::exists(data.filePath("save_info")) && log.contains("tutorial");
                },
                60000))
                << log.toStdString();
            ::kill(static_cast<pid_t>(game.processId()), SIGTERM);
        }
        if (!game.waitForFinished(120000))
            game.kill();
        log += QString::fromUtf8(game.readAll());
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << log.toStdString();
        QJsonParseError error{};
        const QJsonObject chat =
            QJsonDocument::fromJson(read(data.filePath("virtualphone/messenger/chat_tutorial")), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << log.toStdString();
        EXPECT_EQ(chat.value("chat_name"), "tutorial") << log.toStdString();
        EXPECT_TRUE(chat.value("history").isArray());
        EXPECT_EQ(QDir(data.filePath("virtualphone/messenger")).entryList({"*zeltmp*"}, QDir::Files | QDir::Hidden),
                  QStringList())
            << "a write cut off halfway";
    }
}

// The window maps with its first screen already in it and started up, on a
// fresh save and on one that has been played: never an empty window first.
TEST(GameStart, TheWindowIsFirstShownWithItsFirstScreenInIt) {
    QTemporaryDir data;
    for (const char* start : {"fresh save", "second start"}) {
        SCOPED_TRACE(start);
        const QString log = start_game(data.path()).log;
        EXPECT_TRUE(log.contains("INFO: first shown with StartZelPhone\n")) << log.toStdString();
        EXPECT_LT(log.indexOf("INFO: start-up done"), log.indexOf("INFO: first shown with")) << log.toStdString();
        EXPECT_TRUE(log.contains("INFO: first frame painted after")) << log.toStdString();
    }
    const QString chat = open_chat(data.path(), "tutorial").log;
    EXPECT_TRUE(chat.contains("INFO: first shown with ChatAppDM\n")) << chat.toStdString();
}

}  // namespace
