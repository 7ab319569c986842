#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "long_chat_writer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/dialogue_resources.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "dialogue/dialogue.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/chat_app/dm_scroll_container.h"
#include "ui/theme.h"

namespace {

// ZEL_BENCH_HISTORY_ENTRIES shortens the history for quick profiling runs.
const int HISTORY_ENTRIES = qEnvironmentVariableIntValue("ZEL_BENCH_HISTORY_ENTRIES") > 0
                                ? qEnvironmentVariableIntValue("ZEL_BENCH_HISTORY_ENTRIES")
                                : 20000;
constexpr int SCRIPT_LINES = 200;
// The same chat five times as long, to show that opening and leaving grow no
// faster than the history.
const QString LONG_CHAT = QStringLiteral("amber");
const int LONG_HISTORY_ENTRIES = 5 * HISTORY_ENTRIES;
// The same chat as a group chat: each of Rachel's bubbles names her and keeps
// her picture's column, and the picture follows the ends of her runs.
const QString GROUP_CHAT = QStringLiteral("group_polly's_lamp_chat");

// A saved chat of HISTORY_ENTRIES entries over a script of SCRIPT_LINES lines:
// every entry names a line the script has, so opening it checks each bubble
// for real; every fourth entry is a variable change, which makes no bubble.
class Setup {
public:
    Setup() {
        platform::paths::set_user_data_root(_user.path());
        // The game's roster, as in the packaged content.
        const QString packaged_roster = platform::paths::asset_root() + "/assets/config/roster.json";
        QDir(_assets.path()).mkpath("assets/config");
        QFile::copy(packaged_roster, _assets.path() + "/assets/config/roster.json");
        platform::paths::set_asset_root(_assets.path());
        QDir(_assets.path()).mkpath("assets/dialogue");
        QString text;
        for (int i = 0; i < SCRIPT_LINES; ++i) {
            const QString speaker = i % 3 == 2 ? "Player" : "Rachel";
            text += QString("%1: Line %2 of the long chat%3\n")
                        .arg(speaker)
                        .arg(i)
                        .arg(i % 4 == 0 ? ", with a few more words so that it wraps onto a second row." : ".");
        }
        QFile file(_assets.filePath("assets/dialogue/long.dialogue"));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        script_path = "asset://assets/dialogue/long.dialogue";

        const std::vector<dialogue::LineRecord> lines = bench::lines_in_order(script_path);
        bench::write_long_chat(lines, "rachel", script_path, HISTORY_ENTRIES);
        bench::write_long_chat(lines, LONG_CHAT, script_path, LONG_HISTORY_ENTRIES);
        bench::write_long_chat(lines, GROUP_CHAT, script_path, HISTORY_ENTRIES);

        global = std::make_unique<ChatAppGlobal>(&gallery);
        services = std::make_unique<Services>(*global, gallery);
    }

    QString script_path;
    GalleryGlobal gallery{{}, 0};

    std::unique_ptr<ChatAppGlobal> global;
    std::unique_ptr<Services> services;

private:
    QTemporaryDir _user;
    QTemporaryDir _assets;
};

Setup& setup() {
    static Setup s;
    return s;
}

std::unique_ptr<ChatAppDM> new_screen() {
    auto dm = std::make_unique<ChatAppDM>(*setup().services);
    dm->controller().auto_advance_enabled = false;  // nothing may arrive while we measure
    dm->resize(540, 960);
    dm->show();
    return dm;
}

void BM_LoadChatFileOf20000Entries(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        ChatData chat;
        chat.chat_name = "rachel";
        benchmark::DoNotOptimize(chat.load_from_file());
    }
}
BENCHMARK(BM_LoadChatFileOf20000Entries)->Unit(benchmark::kMillisecond);

// From initialize until the last bubbles are built and laid out. Nothing
// moves in the chat, so leaving it saves nothing and the next opening has no
// save to wait for, as when a player looks into a chat and out again.
void open_until_last_bubbles_shown(benchmark::State& state, const QString& chat) {
    Setup& s = setup();
    platform::log::Capture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = new_screen();
        QApplication::processEvents();
        state.ResumeTiming();
        dm->initialize(chat, s.script_path);
        dm->scroll_container()->ensure_layout();
        benchmark::DoNotOptimize(dm->scroll_container()->content_height());
        state.PauseTiming();
        dm.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenChatOf20000EntriesUntilLastBubblesShown(benchmark::State& state) {
    open_until_last_bubbles_shown(state, "rachel");
}
BENCHMARK(BM_OpenChatOf20000EntriesUntilLastBubblesShown)->Unit(benchmark::kMillisecond);

void BM_OpenGroupChatOf20000EntriesUntilLastBubblesShown(benchmark::State& state) {
    open_until_last_bubbles_shown(state, GROUP_CHAT);
}
BENCHMARK(BM_OpenGroupChatOf20000EntriesUntilLastBubblesShown)->Unit(benchmark::kMillisecond);

void BM_OpenChatOf100000EntriesUntilLastBubblesShown(benchmark::State& state) {
    open_until_last_bubbles_shown(state, LONG_CHAT);
}
BENCHMARK(BM_OpenChatOf100000EntriesUntilLastBubblesShown)->Unit(benchmark::kMillisecond);

// Leaving the long chat after a step, while the game loop keeps turning: the
// figure is the longest gap between two turns of the loop, from the moment the
// screen goes until the save is on disk.
void BM_LeaveChatOf100000EntriesLongestLoopStall(benchmark::State& state) {
    Setup& s = setup();
    platform::log::Capture quiet;
    double until_written_ms = 0;
    for (auto _ : state) {
        auto dm = new_screen();
        dm->initialize(LONG_CHAT, s.script_path);
        QApplication::processEvents();
        // A step taken, so that leaving has the whole chat to write.
        static int steps = 0;
        dm->chat_data()->set_data("left_at", ++steps);
        QElapsedTimer gap;
        QElapsedTimer written;
        gap.start();
        written.start();
        double longest_ms = 0;
        const auto turn = [&] {
            longest_ms = std::max(longest_ms, static_cast<double>(gap.nsecsElapsed()) / 1e6);
            gap.start();
        };
        dm.reset();
        turn();
        while (platform::save_files::background_writes_pending()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            turn();
        }
        until_written_ms += static_cast<double>(written.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        turn();
        state.SetIterationTime(longest_ms / 1e3);
    }
    state.counters["until_written_ms"] = until_written_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LeaveChatOf100000EntriesLongestLoopStall)->UseManualTime()->Unit(benchmark::kMillisecond);

// Leaving the open chat: the time the game loop is held (the screen goes and
// its chat is handed to the save worker), and apart from it the time until the
// file is on disk. The file is removed first, so every leave writes it whole.
void BM_LeaveChatOf20000Entries(benchmark::State& state) {
    Setup& s = setup();
    platform::log::Capture quiet;
    double until_written_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = new_screen();
        dm->initialize("rachel", s.script_path);
        QApplication::processEvents();
        ChatData named;
        named.chat_name = "rachel";
        const QString path = named.file_path();
        QFile::remove(path);
        QElapsedTimer written;
        written.start();
        state.ResumeTiming();
        dm.reset();
        state.PauseTiming();
        platform::save_files::wait_for_background_writes();
        until_written_ms += static_cast<double>(written.nsecsElapsed()) / 1e6;
        if (!QFile::exists(path))
            state.SkipWithError("the chat was not saved");
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["until_written_ms"] = until_written_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LeaveChatOf20000Entries)->Unit(benchmark::kMillisecond);

// The player scrolls through the whole history to the top and back down at
// about 3,000 px a second; each frame's windowing and layout is timed.
void scroll_whole_history_up_and_down(benchmark::State& state, const QString& chat) {
    Setup& s = setup();
    platform::log::Capture quiet;
    constexpr int STEP = 50;
    for (auto _ : state) {
        auto dm = new_screen();
        dm->initialize(chat, s.script_path);
        dm_scroll_container* view = dm->scroll_container();
        view->set_frame_driven(false);
        QElapsedTimer settle;
        settle.start();
        while (!dm->resumed() && settle.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
        view->reset_peak_bubble_count();

        std::vector<double> frames_ms;
        std::vector<double> windowing_ms;
        QElapsedTimer frame;
        const auto run_frame = [&](int delta) {
            frame.start();
            view->set_scroll_offset(view->scroll_offset() + delta);
            view->process_frame();
            windowing_ms.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
            QApplication::processEvents();  // layout, painting and the offset corrections
            frames_ms.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
        };
        const int first_shown = view->get_next_visible_history_index(-1);
        while (!(view->history_index_at(0) == first_shown && view->scroll_offset() == 0) && frames_ms.size() < 200000)
            run_frame(-STEP);
        const int last_shown = view->get_previous_visible_history_index(HISTORY_ENTRIES);
        while (!(view->history_index_at(view->bubble_count() - 1) == last_shown &&
                 view->scroll_offset() >= view->content_height() - view->view_height()) &&
               frames_ms.size() < 400000)
            run_frame(STEP);

        std::vector<double> sorted = frames_ms;
        std::sort(sorted.begin(), sorted.end());
        state.counters["frames"] = static_cast<double>(sorted.size());
        state.counters["p99_ms"] = bench::p99(sorted);
        state.counters["max_ms"] = sorted.back();
        state.counters["frames_over_16ms"] =
            static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 16.0; }));
        state.counters["peak_bubbles"] = view->peak_bubble_count();
        std::sort(windowing_ms.begin(), windowing_ms.end());
        state.counters["windowing_p99_ms"] = bench::p99(windowing_ms);
        state.counters["windowing_max_ms"] = windowing_ms.back();
        dm.reset();
        QApplication::processEvents();
    }
}

void BM_ScrollWholeHistoryUpAndDown(benchmark::State& state) {
    scroll_whole_history_up_and_down(state, "rachel");
}
BENCHMARK(BM_ScrollWholeHistoryUpAndDown)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScrollWholeGroupHistoryUpAndDown(benchmark::State& state) {
    scroll_whole_history_up_and_down(state, GROUP_CHAT);
}
BENCHMARK(BM_ScrollWholeGroupHistoryUpAndDown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QApplication>(argc, argv, [](QApplication& app) { ui::theme::apply(app); });
}
