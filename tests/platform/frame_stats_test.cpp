/*
 * Checks how handled events become frame times, stalls and a summary, and how these reach a JSON
 * file. The first two tests feed made-up times straight into FrameStats. The third lets the
 * running TimedApplication report the events of a real window, and the last gives a path that
 * cannot be written. The file is written when the FrameStats object goes away, so the tests close
 * its scope before they look at the file or the log.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/frame_stats.h"
#include "platform/log.h"
#include "platform/timed_application.h"

namespace {

using platform::FrameStats;

// One event handled at the outermost level, and whether the window painted
// while it was.
struct Handled {
    // Start and end are in milliseconds; the time between one event's end and the next one's start
    // is waiting.
    double start;
    double end;
    bool painted;
};

struct EventCase {
    std::string name;
    std::vector<Handled> events;
    std::vector<double> frame_ms;
    std::vector<double> stall_ms;
};

TEST(FrameStats, AFrameCostsTheWorkSinceThePreviousFrameWithoutTheWaiting) {
    // A frame adds up the events since the last paint, its own included: 5 + 10 + 2 = 17 in the
    // second case, without the gaps of 5 and 10. In the last case the short event joins the late
    // one, 1 + 20 = 21, yet the stall is the single event's 20. An event of 10 ms is no stall.
    const std::vector<EventCase> cases = {
        {"one event a frame", {{10, 12, true}, {26, 29, true}}, {2, 3}, {}},
        {"work before a paint counts towards it", {{10, 15, false}, {20, 30, false}, {40, 42, true}}, {17}, {}},
        {"a still screen makes no frames", {{10, 11, false}, {500, 501, false}}, {}, {}},
        {"a long event is a stall and a late frame",
         {{0, 40, true}, {50, 51, false}, {60, 80, true}},
         {40, 21},
         {40, 20}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces matter: with round brackets this line would declare a function instead of an
        // object.
        FrameStats stats{QString()};
        for (const Handled& e : c.events)
            stats.event_handled(e.start, e.end, e.painted);
        std::vector<double> frames;
        for (const FrameStats::Frame& f : stats.frames())
            frames.push_back(f.ms);
        EXPECT_EQ(frames, c.frame_ms);
        std::vector<double> stalls;
        for (const FrameStats::Stall& s : stats.longest_stalls())
            stalls.push_back(s.ms);
        EXPECT_EQ(stalls, c.stall_ms);
    }
}

TEST(FrameStats, SummaryTakesNearestRankPercentilesAndCountsLateFrames) {
    std::vector<FrameStats::Frame> frames;
    frames.push_back({0, 250});  // the first frame, with the window's set-up
    // Frames 1 to 98 cost their number's last digit, 0 to 9 ms; frame 99 costs 17 and frame 100
    // costs 30.
    for (int i = 1; i <= 100; ++i)
        frames.push_back({double(i), i == 100 ? 30.0 : i == 99 ? 17.0 : double(i % 10)});
    const FrameStats::Summary all = FrameStats::summarize(frames, false);
    EXPECT_EQ(all.frames, 101);
    EXPECT_EQ(all.max_ms, 250);
    // Late are 250, 17 and 30; a frame of 9 ms is still within the budget.
    EXPECT_EQ(all.over_budget, 3);
    // With true the first frame is left out, which takes the 250 away from the maximum and the
    // late count.
    const FrameStats::Summary after = FrameStats::summarize(frames, true);
    EXPECT_EQ(after.frames, 100);
    // Of 100 sorted values the 50th is the median: nine 0s and ten each of 1 to 4 fill ranks 1 to
    // 49, so rank 50 is the first 5. Rank 99 is the 17.
    EXPECT_EQ(after.p50_ms, 5);
    EXPECT_EQ(after.p99_ms, 17);
    EXPECT_EQ(after.max_ms, 30);
    EXPECT_EQ(after.over_budget, 2);
    // Leaving out the first frame must also work when there is none.
    EXPECT_EQ(FrameStats::summarize({}, true).frames, 0);
}

TEST(FrameStats, ARealWindowsFramesReachTheFileAtTheEnd) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("frames.json"));
    auto* app = dynamic_cast<platform::TimedApplication*>(qApp);
    ASSERT_NE(app, nullptr) << "the tests run in the game's application";
    {
        QWidget window;
        window.resize(200, 300);
        FrameStats stats(file, 123.5);
        app->set_frame_stats(&stats);
        window.show();
        // update() only asks for a repaint, so the event loop has to run for the window to paint;
        // the timer ends each round after 30 ms.
        for (int i = 0; i < 3; ++i) {
            window.update();
            QEventLoop loop;
            QTimer::singleShot(30, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The application holds a plain pointer, so it must be cleared before stats is destroyed
        // at the end of the block.
        app->set_frame_stats(nullptr);
        EXPECT_GE(stats.frames().size(), 2u);
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_EQ(root.value("started_after_process_ms").toDouble(), 123.5);
    EXPECT_GE(root.value("frames").toArray().size(), 2);
    EXPECT_EQ(root.value("frames").toArray().at(0).toArray().size(), 2);
    EXPECT_GE(root.value("summary").toObject().value("frames").toInt(), 2);
    EXPECT_TRUE(root.contains("longest_stalls"));
}

TEST(FrameStats, AFileThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("not_a_folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The capture has to exist before the block below, because the error is logged while the
    // FrameStats object is being destroyed.
    platform::log::Capture log;
    { FrameStats stats(dir.filePath(QStringLiteral("not_a_folder/frames.json"))); }
    const QStringList errors = log.texts(platform::log::Stream::Err);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("ERROR: couldn't write the frame times to ")) << errors.first().toStdString();
}

}  // namespace
