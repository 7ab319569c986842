#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench_main.h"
#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/chat_app/chat_app_contacts.h"

namespace {

// ZEL_BENCH_CHATS sets how many chats the phone holds, for the figures of a
// phone with many; ZEL_BENCH_HISTORY_ENTRIES how long each chat is, to show
// the screen never reads a chat.
int from_environment(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}
const int CHATS = from_environment("ZEL_BENCH_CHATS", 20);
const int HISTORY_ENTRIES = from_environment("ZEL_BENCH_HISTORY_ENTRIES", 20000);

// A save with CHATS unlocked chats of HISTORY_ENTRIES history entries each,
// every one with its profile picture and its last message, half of them new.
class Setup {
public:
    Setup() {
        platform::paths::set_user_data_root(_user.path());
        // The game's roster, as in the packaged content.
        const QString packaged_roster = platform::paths::asset_root() + "/assets/config/roster.json";
        QDir(_assets.path()).mkpath("assets/config");
        QFile::copy(packaged_roster, _assets.path() + "/assets/config/roster.json");
        platform::paths::set_asset_root(_assets.path());
        QDir(_assets.path()).mkpath("assets/images");
        QJsonArray contacts;
        for (int c = 0; c < CHATS; ++c) {
            const QString name = QStringLiteral("friend_%1").arg(c);
            QImage picture(192, 192, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(c * 17 % 360, 160, 220));
            QPainter(&picture).drawEllipse(40, 40, 112, 112);
            const QString image = QStringLiteral("assets/images/%1.png").arg(name);
            picture.save(_assets.filePath(image));
            contacts.append(QJsonObject{{"name", name},
                                        {"state", "unlocked"},
                                        {"dialogue", "asset://assets/dialogue/" + name + ".dialogue"},
                                        {"image", platform::paths::asset(image)}});
            QJsonArray history;
            for (int i = 0; i < HISTORY_ENTRIES; ++i)
                history.append(QJsonObject{{"type", i % 4 == 3 ? 3 : 2},
                                           {"dialogue_file", "asset://assets/dialogue/" + name + ".dialogue"},
                                           {"tr_key", QStringLiteral("line_%1").arg(i % 200)}});
            const QJsonObject chat{{"chat_name", name}, {"history", history}, {"current_id", "x"}, {"next_id", "y"}};
            platform::write_file_atomic(_user.filePath("virtualphone/messenger/chat_" + name),
                                        QJsonDocument(chat).toJson(QJsonDocument::Compact));
            const QString last = QStringLiteral("See you at the cafe by the window, the one with all the plants!");
            core::chat_activity::note_left(
                name, core::chat_activity::LastMessage{last, last, c % 3 == 0 ? "Player" : "Friend"}, c % 2 == 0);
        }
        platform::write_file_atomic(_user.filePath("virtualphone/messenger/contacts_list"),
                                    QJsonDocument(contacts).toJson(QJsonDocument::Compact));
    }

private:
    QTemporaryDir _user;
    QTemporaryDir _assets;
};

// Made once for every benchmark of the program, as it takes a while.
const Setup& the_save() {
    static const Setup setup;
    return setup;
}

// From the tap on the home screen's icon to the list laid out and painted.
void open_contacts_screen(benchmark::State& state) {
    the_save();
    platform::log::Capture quiet;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    for (auto _ : state) {
        chat_app_contacts screen(services);
        screen.resize(540, 960);
        screen.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(screen.grab());
        if (screen.row_count() < CHATS)
            state.SkipWithError("not every chat is listed");
        state.counters["rows_built"] = static_cast<double>(screen.items().size());
    }
}

// A fling from the top of the list to its end, a view's height at a time:
// each step brings the rows that come into view and paints the screen, as a
// frame does. The worst step is what the player could feel.
void scroll_contacts_screen(benchmark::State& state) {
    the_save();
    platform::log::Capture quiet;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    std::vector<double> steps;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<chat_app_contacts>(services);
        screen->resize(540, 960);
        screen->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(screen->grab());
        QScrollBar* bar = screen->findChild<QScrollArea*>(QStringLiteral("ContactsScroll"))->verticalScrollBar();
        state.ResumeTiming();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer step;
            step.start();
            bar->setValue(bar->value() + bar->pageStep());
            QApplication::processEvents();
            benchmark::DoNotOptimize(screen->grab());
            steps.push_back(static_cast<double>(step.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    if (steps.empty())
        return;
    std::sort(steps.begin(), steps.end());
    state.counters["step_p50_ms"] = steps[steps.size() / 2];
    state.counters["step_p99_ms"] = bench::p99(steps);
    state.counters["step_max_ms"] = steps.back();
}
}  // namespace

int main(int argc, char** argv) {
    return bench::run<QApplication>(argc, argv, [](QApplication&) {
        // Named by its sizes, so figures of different runs are never mixed up.
        const std::string name =
            QStringLiteral("BM_OpenContactsScreenOf%1ChatsOf%2Entries").arg(CHATS).arg(HISTORY_ENTRIES).toStdString();
        benchmark::RegisterBenchmark(name.c_str(), open_contacts_screen)->Unit(benchmark::kMillisecond);
        const std::string scroll =
            QStringLiteral("BM_ScrollContactsScreenOf%1ChatsOf%2Entries").arg(CHATS).arg(HISTORY_ENTRIES).toStdString();
        benchmark::RegisterBenchmark(scroll.c_str(), scroll_contacts_screen)->Unit(benchmark::kMillisecond);
    });
}
