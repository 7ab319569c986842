#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real game as a player starts it, offscreen; in the sanitizer build it
// knows Qt's own leaks as the tests do.
namespace test {

inline void prepare_game(QProcess& game) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LSAN_OPTIONS", ZEL_GAME_LSAN_OPTIONS);
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::MergedChannels);
}

struct GameRun {
    int code = -1;
    QString log;
};

// Runs the game on `user_data` and `asset_root` until its first frame, with
// `extra` arguments; gives its exit code and everything it logged.
inline GameRun run_game_to_first_frame(const QString& user_data, const QString& asset_root,
                                       const QStringList& extra = {}) {
    QProcess game;
    prepare_game(game);
    game.start(
        ZEL_PHONE_BINARY,
        QStringList{"--user-data-dir", user_data, "--asset-root", asset_root, "--quit-after-first-frame"} + extra);
    if (!game.waitForFinished(120000))
        game.kill();
    game.waitForFinished();
    return {game.exitCode(), QString::fromUtf8(game.readAll())};
}

}  // namespace test
