/*
 * Measures what loading 500 pictures through the asynchronous loader costs, with and without a
 * thumbnail size, and how much CPU a shown but still window takes. The loading benchmark asks for
 * all its pictures at once and waits in an event loop that the last completion ends. The idle
 * benchmark sets the process's CPU time against wall time over a fixed wait, with or without a
 * listener on the frame clock. Their main results are in the counters as well as the timings.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>

#include "core/async_loader.h"
#include "platform/frame_clock.h"
#include "platform/paths.h"
#include "platform/resource_loader.h"
#include "platform/scene_tree.h"
#include "platform/screen.h"

namespace {

constexpr int PICTURES = 500;

// 500 camera-sized JPEGs with some detail, so decoding costs what it would.
const QTemporaryDir& picture_root() {
    // Written on the first call and kept for the process, so both sizes load the same files and
    // the writing stays outside the timed loop.
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        QDir(d->path()).mkpath(QStringLiteral("assets/images"));
        QImage picture(1080, 1440, QImage::Format_RGB32);
        for (int i = 0; i < PICTURES; ++i) {
            // One image is reused, so the fill also wipes the rectangles of the picture before.
            picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            QPainter painter(&picture);
            // The remainders keep each rectangle inside the picture: x is at most 999 + 80 = 1079
            // of 1080, y at most 1399 + 40 = 1439 of 1440.
            for (int k = 0; k < 40; ++k)
                painter.fillRect((k * 53 + i) % 1000, (k * 97) % 1400, 80, 40,
                                 QColor::fromHsv((k * 29) % 360, 200, 120));
            painter.end();
            picture.save(d->filePath(QStringLiteral("assets/images/photo%1.jpg").arg(i)), "JPEG", 85);
        }
        return d;
    }();
    return *dir;
}

void BM_AsyncLoaderThumbnails(benchmark::State& state) {
    // Arg 0 gives an empty 0x0 size, which is passed on below as a default QSize, meaning no size
    // was asked for.
    const QSize thumbnail(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    platform::paths::set_asset_root(picture_root().path());
    AsyncLoader loader;
    loader.start();
    auto& platform_loader = platform::ResourceLoader::instance();
    int peak_alive = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the loader's own peak reported at the end is that of the
        // last one, while peak_alive spans them all.
        platform_loader.reset_peak();
        QEventLoop loop;
        int done = 0;
        int failed = 0;
        for (int i = 0; i < PICTURES; ++i) {
            auto task = loader.load_task(QStringLiteral("asset://assets/images/photo%1.jpg").arg(i),
                                         thumbnail.isEmpty() ? QSize() : thumbnail);
            QObject::connect(task.get(), &LoadTask::completed, &loop, [&](const LoadResult& result) {
                // A failed picture counts as done too, so the loop still ends and the failure is
                // reported after it.
                failed += !result.success;
                // Pictures decoded and not yet dropped, or being decoded: the platform's
                // unclaimed ones, the loads still running and this one.
                peak_alive = std::max(peak_alive, platform_loader.held_pictures() + loader.running() + 1);
                if (++done == PICTURES)
                    loop.quit();
            });
        }
        loop.exec();
        if (failed)
            state.SkipWithError("some pictures failed to load");
    }
    state.counters["pictures"] = PICTURES;
    state.counters["threads"] = loader.threads();
    state.counters["peak_unclaimed_in_loader"] = platform_loader.peak_held_pictures();
    state.counters["peak_pictures_held_or_decoding"] = peak_alive;
}
// Real time, because this thread mostly waits for the loader's threads.
BENCHMARK(BM_AsyncLoaderThumbnails)->Arg(0)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double cpu_seconds() {
    // User and system time of all the process's threads, so the share can pass 100 percent.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A shown window with a still screen, for a few seconds: the share of one core
// it takes. Arg 0: nobody listens to frames; 1: one listener that does no work
// (the cost of the frame clock itself).
void BM_IdleWindowCpu(benchmark::State& state) {
    const bool listening = state.range(0) != 0;
    platform::SceneTree window;
    auto* screen = new platform::Screen;
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(new QLabel(QStringLiteral("A still screen")));
    window.change_screen(screen);
    window.show();
    QObject listener;
    int frames = 0;
    if (listening)
        QObject::connect(&platform::FrameClock::instance(), &platform::FrameClock::frame, &listener,
                         [&frames](double) { ++frames; });
    // Let the first show and paint settle before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    double percent = 0;
    for (auto _ : state) {
        // Drops the frames counted while the window settled.
        frames = 0;
        const double cpu_before = cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        // For example, 0.03 s of CPU over 3 s of wall time gives 1 percent.
        percent = 100.0 * (cpu_seconds() - cpu_before) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
        state.counters["frames_per_s"] = frames / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_percent_of_core"] = percent;
}
// One iteration is enough: its length is the fixed three-second wait, and the counters carry the
// result.
BENCHMARK(BM_IdleWindowCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QApplication>(argc, argv);
}
