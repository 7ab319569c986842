#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

#include "platform/paths.h"

// Every packaged video and voice message, and a table of damaged files, go
// through the real MediaViewer with Qt Multimedia's own players: under the
// offscreen platform and under a real X server (an Xvfb of the test's own),
// with GStreamer and with the ffmpeg backend. The probe runs in a process of
// its own, so a hang or a crash of the media stack fails the test by name.
// The machines this runs on have no sound server and no GL.
namespace {

constexpr int ITEM_TIMEOUT_MS = 30000;

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

quint32 ogg_crc(const QByteArray& page) {
    quint32 crc = 0;
    for (const char byte : page) {
        crc ^= static_cast<quint32>(static_cast<unsigned char>(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The video with its Theora header claiming 65536 x 65536 pixels, its page
// checksum redone so that only the size is wrong.
QByteArray with_huge_frame(QByteArray ogv) {
    const int packet = static_cast<int>(ogv.indexOf("\x80theora"));
    if (packet < 0)
        return {};
    const char sizes[] = {0x10, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00};
    ogv.replace(packet + 10, 10, QByteArray(sizes, 10));
    const int segments = static_cast<unsigned char>(ogv[26]);
    int length = 27 + segments;
    for (int i = 0; i < segments; ++i)
        length += static_cast<unsigned char>(ogv[27 + i]);
    QByteArray page = ogv.left(length);
    page.replace(22, 4, QByteArray(4, '\0'));
    const quint32 crc = ogg_crc(page);
    for (int i = 0; i < 4; ++i)
        ogv[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return ogv;
}

struct Probe {
    QString platform;
    QString backend;
};

void PrintTo(const Probe& probe, std::ostream* out) {
    *out << probe.platform.toStdString() << " with " << probe.backend.toStdString();
}

class MediaPlayback : public ::testing::TestWithParam<Probe> {
protected:
    void SetUp() override {
        const QString packaged = platform::paths::asset_root() + QStringLiteral("/assets/");
        for (const char* folder : {"video", "audio", "sprites"}) {
            const QDir from(packaged + QLatin1String(folder));
            for (const QString& name : from.entryList(QDir::Files)) {
                write_all(root(QStringLiteral("assets/%1/%2").arg(QLatin1String(folder), name)),
                          read_all(from.filePath(name)));
                if (QLatin1String(folder) == QLatin1String("video") && name.endsWith(QLatin1String(".ogv")))
                    packaged_items << QStringLiteral("video:asset://assets/video/") + name;
                if (QLatin1String(folder) == QLatin1String("audio"))
                    packaged_items << QStringLiteral("audio:asset://assets/audio/") + name;
            }
        }
        ASSERT_GE(packaged_items.size(), 2);

        const QByteArray video = read_all(packaged + QStringLiteral("video/naomi_waves.ogv"));
        const QByteArray voice = read_all(packaged + QStringLiteral("audio/tutorial_voice.ogg"));
        ASSERT_FALSE(video.isEmpty());
        ASSERT_FALSE(voice.isEmpty());
        QByteArray jpeg;
        {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPG");
        }
        const struct {
            const char* item;
            QByteArray bytes;  // null: the file is missing
        } bad[] = {
            {"video:assets/video/missing.ogv", QByteArray()},
            {"video:assets/video/empty.ogv", QByteArray("")},
            {"video:assets/video/truncated.ogv", video.left(3000)},
            {"video:assets/video/picture.ogv", jpeg},
            {"video:assets/video/huge.ogv", with_huge_frame(video)},
            {"audio:assets/audio/missing.ogg", QByteArray()},
            {"audio:assets/audio/empty.mp3", QByteArray("")},
            {"audio:assets/audio/truncated.ogg", voice.left(3000)},
            {"audio:assets/audio/picture.mp3", jpeg},
        };
        for (const auto& b : bad) {
            const QString item = QString::fromLatin1(b.item);
            const QString relative = item.mid(6);
            if (!b.bytes.isNull())
                write_all(root(relative), b.bytes);
            bad_items << item.left(6) + QStringLiteral("asset://") + relative;
        }
    }

    void TearDown() override {
        if (_xvfb.state() != QProcess::NotRunning) {
            _xvfb.terminate();
            if (!_xvfb.waitForFinished(5000))
                _xvfb.kill();
            _xvfb.waitForFinished(5000);
        }
    }

    QString root(const QString& relative = {}) const {
        return relative.isEmpty() ? _root.path() : _root.filePath(relative);
    }

    // Starts an X server of the test's own and gives its display (":N"), or
    // fails the test saying why.
    QString start_xvfb() {
        _xvfb.setProgram(QStringLiteral("Xvfb"));
        // -displayfd: the server picks a free display and prints its number.
        _xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1080x1920x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        _xvfb.start();
        if (!_xvfb.waitForStarted(10000)) {
            ADD_FAILURE() << "Xvfb could not start (" << _xvfb.errorString().toStdString()
                          << "); scripts/install-deps.sh installs the xvfb package";
            return {};
        }
        QByteArray number;
        const bool ready = QTest::qWaitFor(
            [&] {
                number += _xvfb.readAllStandardOutput();
                return number.contains('\n') || _xvfb.state() == QProcess::NotRunning;
            },
            20000);
        const QString display = QString::fromLatin1(number).trimmed();
        if (!ready || display.isEmpty()) {
            ADD_FAILURE() << "Xvfb started but named no display: " << _xvfb.readAllStandardError().toStdString();
            return {};
        }
        return QLatin1Char(':') + display;
    }

    QStringList packaged_items;
    QStringList bad_items;

private:
    QTemporaryDir _root;
    QProcess _xvfb;
};

TEST_P(MediaPlayback, EveryClipPlaysOrSaysSoAndTheGameKeepsRunning) {
    const Probe& probe = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), probe.platform);
    env.insert(QStringLiteral("QT_MEDIA_BACKEND"), probe.backend);
    if (probe.platform == QLatin1String("xcb")) {
        const QString display = start_xvfb();
        ASSERT_FALSE(display.isEmpty());
        env.insert(QStringLiteral("DISPLAY"), display);
        // Under X, Qt's platform plugin talks to D-Bus and loads input and
        // theme plugins that keep small allocations to the end and are gone
        // by the time the sanitizer reports them, so no frame names them.
        // This probe is about hangs and crashes; the offscreen runs and the
        // viewer's own tests still check our code for leaks.
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("detect_leaks=0:") + env.value(QStringLiteral("LSAN_OPTIONS")));
    }

    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(ZEL_MEDIA_PROBE),
              QStringList{QStringLiteral("--asset-root"), root()} + packaged_items + bad_items);
    ASSERT_TRUE(run.waitForStarted(10000)) << run.errorString().toStdString();
    // Each item reports within seconds; one that keeps the probe silent this
    // long has hung it.
    QByteArray printed;
    bool finished = true;
    while (run.state() != QProcess::NotRunning) {
        if (!run.waitForReadyRead(ITEM_TIMEOUT_MS) && run.state() != QProcess::NotRunning) {
            finished = false;
            run.kill();
            break;
        }
        printed += run.readAllStandardOutput();
    }
    run.waitForFinished(5000);
    printed += run.readAllStandardOutput();
    const QString out = QString::fromUtf8(printed);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString last = lines.isEmpty() ? QString() : lines.last();
    ASSERT_TRUE(finished) << "the probe hung; its last line: " << last.toStdString();
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit)
        << "the probe crashed; its last line: " << last.toStdString() << "\n"
        << err.toStdString();
    ASSERT_EQ(run.exitCode(), 0) << err.toStdString();
    ASSERT_EQ(last, QStringLiteral("DONE")) << err.toStdString();

    static const QRegularExpression result(
        QStringLiteral("^RESULT (\\S+) state=(\\w+) ticks=(\\d+) closed=(\\d) errors=(\\d+) "));
    QStringList seen;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = result.match(line);
        if (!m.hasMatch())
            continue;
        const QString item = m.captured(1);
        const QString state = m.captured(2);
        const int errors = m.captured(5).toInt();
        SCOPED_TRACE(line.toStdString());
        seen << item;
        // A 50 ms timer over the second the item played: a blocked GUI thread
        // lets it fire once at most.
        EXPECT_GE(m.captured(3).toInt(), 5) << "the event loop stood still";
        EXPECT_EQ(m.captured(4), QStringLiteral("1")) << "a tap did not close the viewer";
        if (bad_items.contains(item)) {
            EXPECT_EQ(state, QStringLiteral("cant_be_played"));
            EXPECT_EQ(errors, 1);
        } else if (probe.backend == QLatin1String("gstreamer") && item.startsWith(QLatin1String("video:"))) {
            // The game's own backend plays its videos, sound device or not.
            EXPECT_EQ(state, QStringLiteral("played"));
            EXPECT_EQ(errors, 0);
        } else {
            // Without a sound device a voice message may not play, and the
            // ffmpeg backend of this Qt cannot play the game's Ogg videos: the
            // viewer then says so, and the log says why.
            EXPECT_TRUE(state == QLatin1String("played") || state == QLatin1String("cant_be_played"));
            // (A video's companion track may fail on its own line.)
            if (state == QLatin1String("played"))
                EXPECT_EQ(errors, 0);
            else
                EXPECT_GE(errors, 1);
        }
    }
    EXPECT_EQ(seen, packaged_items + bad_items);
    if (HasFailure())
        std::cerr << "the probe's log:\n" << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlatformsAndBackends, MediaPlayback,
                         ::testing::Values(Probe{"offscreen", "gstreamer"}, Probe{"xcb", "gstreamer"},
                                           Probe{"offscreen", "ffmpeg"}, Probe{"xcb", "ffmpeg"}),
                         [](const ::testing::TestParamInfo<Probe>& info) {
                             return (info.param.platform + QLatin1Char('_') + info.param.backend).toStdString();
                         });

}  // namespace
