/*
 * Times a gallery over a temporary asset tree of generated pictures, opening it in one benchmark
 * and scrolling it in the other. Both share one Setup, built on first use, whose store keeps
 * whatever records the last fill() left, so each benchmark fills it before constructing its
 * Gallery. Pictures load through AsyncLoader while events are processed, and settle_loads() waits
 * for that work to end. Memory figures come from the whole process, so the scroll benchmark
 * reports a difference against a baseline it takes itself.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/async_loader.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/gallery/gallery.h"
#include "core/services.h"
#include "ui/shell/main_game.h"
#include "ui/theme.h"

// The gallery screen with a long game's worth of pictures (1080 x 1440, as a
// phone camera takes them): opening it to its first frame, the memory it
// holds scrolled top to bottom, and the frame times of that scroll.
namespace {

// Both the number of picture files made and the largest useful fill(): a higher count would store
// paths to files that were never written.
constexpr int PICTURES = 500;

struct Setup {
    Setup() {
        // Must be read before the root is redirected, because the copies below are taken from the
        // packaged folders.
        const QString packaged = platform::paths::asset_root();
        platform::paths::set_asset_root(assets.path());
        platform::paths::set_user_data_root(user_data.path());
        QDir root(assets.path());
        // Folders are created first, as QFile::copy does not create them. Only files directly
        // inside each folder are copied, not subfolders.
        for (const char* folder :
             {"assets/sprites", "assets/theme", "assets/images/icons", "assets/images/wallpapers", "assets/config"}) {
            root.mkpath(folder);
            const QDir from(packaged + "/" + folder);
            for (const QString& name : from.entryList(QDir::Files))
                QFile::copy(from.filePath(name), root.filePath(QString(folder) + "/" + name));
        }
        root.mkpath("assets/images/chat");
        QImage photo(1080, 1440, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 1080, 1440);
        gradient.setColorAt(0, QColor(0xf5, 0x9e, 0x0b));
        gradient.setColorAt(1, QColor(0x1e, 0x3a, 0x8a));
        painter.fillRect(photo.rect(), gradient);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(360, 720), 250, 250);
        painter.end();
        const QString first = root.filePath("assets/images/chat/photo0.jpg");
        // One encode serves every picture: photo1 to photo499 are byte copies, so each record has
        // its own path without 500 encodes.
        photo.save(first, "JPG", 80);
        for (int i = 1; i < PICTURES; ++i)
            QFile::copy(first, root.filePath(QString("assets/images/chat/photo%1.jpg").arg(i)));
        AsyncLoader::instance().start();
    }

    // `count` pictures over the roster, one second apart.
    void fill(int count) {
        const QStringList roster = ChatAppConstants::get_character_list(false);
        // Clearing makes fill() replace the records: a run with 50 followed by one with 500 leaves
        // 500, not 550. The characters repeat in roster order, which needs a roster that is not
        // empty.
        store.state().clear();
        for (int i = 0; i < count; ++i)
            store.state().append(
                QJsonObject{{"filepath", platform::paths::asset(QString("assets/images/chat/photo%1.jpg").arg(i))},
                            {"character", roster[i % roster.size()]},
                            {"timestamp", 1.7e9 + i},
                            {"type", 0}});
    }

    QTemporaryDir assets;
    QTemporaryDir user_data;
    // Members are constructed in declaration order: global takes the address of store, and
    // services takes both, so this order must stay.
    GalleryGlobal store{{}, 0};
    ChatAppGlobal global{&store};
    Services services{global, store};
};

Setup& setup() {
    static Setup* s = new Setup;  // lives for the whole run
    return *s;
}

// Processes events in slices of up to 5 ms until the loader stops polling, giving up without an
// error after 20 seconds. The last call handles events still queued at that point.
void settle_loads() {
    QElapsedTimer waited;
    waited.start();
    while (AsyncLoader::instance().polling() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
}

// Takes the VmRSS figure, which Linux gives in kB: "VmRSS: 204800 kB" becomes 204800, then 200
// MiB. Returns 0 if the file or the line is missing.
double resident_mib() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// From nothing to the first painted frame: sections, counts and the tiles on
// screen asking for their pictures.
void BM_OpenGalleryToFirstFrame(benchmark::State& state) {
    Setup& s = setup();
    s.fill(static_cast<int>(state.range(0)));
    platform::log::Capture quiet;
    for (auto _ : state) {
        auto gallery = std::make_unique<Gallery>(s.services);
        gallery->resize(540, 960);
        gallery->show();
        // grab() renders the widget at once, so the first frame is timed without waiting for a
        // paint event.
        const QImage frame = gallery->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
        // Teardown and leftover loads stay off the clock, and settling here keeps them from
        // running into the next timed opening.
        state.PauseTiming();
        gallery.reset();
        settle_loads();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OpenGalleryToFirstFrame)->Arg(50)->Arg(PICTURES)->Unit(benchmark::kMillisecond);

// The player scrolls the 500-picture gallery from top to bottom at about
// 2,400 px a second; each frame (scroll, arriving pictures, painting) is
// timed, and the memory held is compared with the home screen's.
void BM_ScrollGalleryTopToBottom(benchmark::State& state) {
    Setup& s = setup();
    platform::log::Capture quiet;
    for (auto _ : state) {
        double home_mib = 0;
        {
            main_game home(s.services);
            home.resize(540, 960);
            home.show();
            (void)home.grab();
            QApplication::processEvents();
            // Sampled while the home screen is still alive; the enclosing block then destroys it
            // before the gallery is built.
            home_mib = resident_mib();
        }
        s.fill(PICTURES);
        auto gallery = std::make_unique<Gallery>(s.services);
        gallery->resize(540, 960);
        gallery->show();
        // Lets the layout run first: with the maximum still at 0, the scroll loop would record no
        // frames.
        QApplication::processEvents();
        QScrollBar* bar = gallery->scroll_area()->verticalScrollBar();
        std::vector<double> frames_ms;
        double peak_mib = resident_mib();
        QElapsedTimer frame;
        // The maximum is read again on each pass in case the content changes height. setValue
        // clamps, so a range of 10,000 takes 250 steps of 40, and the frame cap bounds the loop.
        while (bar->value() < bar->maximum() && frames_ms.size() < 100000) {
            frame.start();
            bar->setValue(bar->value() + 40);
            QApplication::processEvents();
            frames_ms.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
            // Sixteen milliseconds a frame: the decodes run alongside, as they would.
            QElapsedTimer rest;
            // Starts after the frame's own work, so events handled during this rest count towards
            // the memory peak but not the frame times.
            rest.start();
            while (rest.elapsed() < 16)
                QApplication::processEvents(QEventLoop::AllEvents, 2);
            peak_mib = std::max(peak_mib, resident_mib());
        }
        settle_loads();
        peak_mib = std::max(peak_mib, resident_mib());
        // back() is the slowest frame only because of this sort.
        std::sort(frames_ms.begin(), frames_ms.end());
        state.counters["frames"] = static_cast<double>(frames_ms.size());
        state.counters["p99_ms"] = bench::p99(frames_ms);
        state.counters["max_ms"] = frames_ms.back();
        state.counters["rss_above_home_mib"] = peak_mib - home_mib;
        gallery.reset();
        QApplication::processEvents();
    }
}
// The counters are assigned, not summed, so further iterations would overwrite the earlier
// results.
BENCHMARK(BM_ScrollGalleryTopToBottom)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QApplication>(argc, argv, [](QApplication& app) { ui::theme::apply(app); });
}
