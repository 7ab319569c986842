// zel-media-probe: opens media in the real MediaViewer with Qt Multimedia's
// own players, one item after the other, in whatever platform and media
// backend the environment picks. The media playback test runs it in a process
// of its own, so that a hang or a crash of the backend fails that test instead
// of taking the test program down.
//
//   zel-media-probe --asset-root DIR video:asset://... audio:asset://... ...
//
// For each item it prints "START <item>" before opening it, plays it for about
// a second, closes the viewer with a tap and prints
//   "RESULT <item> state=<played|cant_be_played|stalled> ticks=N closed=0|1 errors=N (...)"
// where ticks counts a 50 ms timer while the item played and errors the ERROR
// lines logged for it.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "platform/log.h"
#include "platform/paths.h"
#include "ui/gallery/clip_player.h"
#include "ui/gallery/media_viewer.h"
#include "ui/gallery/voice_message_bar.h"

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString probe(MediaViewer& viewer, const QString& item) {
    const bool video = item.startsWith(QLatin1String("video:"));
    const QString path = item.mid(item.indexOf(QLatin1Char(':')) + 1);
    platform::log::Capture log;
    ClipPlayer* player = video ? viewer.video_player() : viewer.audio_player();
    // Played: the position moved at some point, or the clip reached its end
    // (which puts the position back to 0).
    bool advanced = false;
    const QMetaObject::Connection ended = QObject::connect(player, &ClipPlayer::finished, [&] { advanced = true; });
    bool pressed = video;
    if (video) {
        viewer.show_video(path);
    } else {
        viewer.show_audio(path);
        // Pressed once the bar shows the clip's length, as a player would.
        (void)QTest::qWaitFor([&] { return player->length() > 0 || viewer.shows_playback_error(); }, 5000);
        if (viewer.voice_bar()->button()->isEnabled()) {
            QTest::mouseClick(viewer.voice_bar()->button(), Qt::LeftButton);
            pressed = player->has_source();
        }
    }

    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        advanced = advanced || player->position() > 0;
    });
    timer.start();
    QTest::qWait(1000);
    timer.stop();

    // A damaged clip may take the player's load timeout to give up.
    (void)QTest::qWaitFor(
        [&] {
            advanced = advanced || player->position() > 0;
            return viewer.shows_playback_error() || advanced;
        },
        10000);
    QObject::disconnect(ended);
    const QString state = viewer.shows_playback_error() ? QStringLiteral("cant_be_played")
                          : advanced                    ? QStringLiteral("played")
                                                        : QStringLiteral("stalled");
    QTest::keyClick(&viewer, Qt::Key_Escape);
    const bool closed = QTest::qWaitFor([&] { return viewer.isHidden(); }, 2000);
    // Whatever the backend still sends about the closed item belongs to it.
    QTest::qWait(100);
    int errors = 0;
    for (const QString& line : log.texts())
        errors += line.startsWith(QLatin1String("ERROR")) ? 1 : 0;
    for (const QString& line : log.texts())
        std::fputs(qPrintable(QStringLiteral("  log: ") + line + QLatin1Char('\n')), stderr);
    return QStringLiteral("RESULT %1 state=%2 ticks=%3 closed=%4 errors=%5 (length %6 s, %7)")
        .arg(item, state)
        .arg(ticks)
        .arg(closed ? 1 : 0)
        .arg(errors)
        .arg(player->length())
        .arg(pressed ? QStringLiteral("pressed") : QStringLiteral("not pressed"));
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The media libraries' own leaks, as in the test programs.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() {
    return "suppressions=" ZEL_LSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList items = QApplication::arguments().mid(1);
    if (items.size() < 2 || items.first() != QLatin1String("--asset-root")) {
        std::fputs("usage: zel-media-probe --asset-root DIR video:PATH|audio:PATH...\n", stderr);
        return 2;
    }
    platform::paths::set_asset_root(items.at(1));
    items = items.mid(2);
    QTemporaryDir user_data;
    platform::paths::set_user_data_root(user_data.path());

    QWidget host;
    host.resize(540, 960);
    host.show();
    MediaViewer viewer(&host);
    if (!QTest::qWaitForWindowExposed(&host)) {
        std::fputs("the probe's window never showed\n", stderr);
        return 3;
    }
    // The first video shown creates the platform's video window, which
    // without GL takes a while once; the timed runs start after it.
    for (const QString& item : items) {
        if (item.startsWith(QLatin1String("video:"))) {
            viewer.show_video(item.mid(6));
            (void)QTest::qWaitFor([&] { return viewer.video_player()->position() > 0; }, 5000);
            viewer.close_viewer();
            break;
        }
    }
    for (const QString& item : items) {
        say(QStringLiteral("START ") + item);
        say(probe(viewer, item));
    }
    say(QStringLiteral("DONE"));
    return 0;
}
