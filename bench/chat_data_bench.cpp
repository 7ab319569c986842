/*
 * Times saving and loading a synthetic chat of 20,000 history entries, and sets Qt's own JSON
 * writing and reading of the same document beside them. Each benchmark first builds its own
 * fixture, outside the timed loop: a chat is filled, saved under a temporary user data root, and
 * read back as raw bytes and as a JSON object. The loops then work on these forms, and all four
 * report their throughput against the size of the saved file.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/chat_app/chat_data.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// A long-running chat as the game builds it: mostly shown lines, with the
// choices, variable writes, markers, rollback actions and chapter jumps a
// script sprinkles in between.
void fill(ChatData& chat, int entries) {
    chat.chat_name = "cathryn";
    chat.dialogue_file = platform::paths::asset("assets/dialogue/cathryn_chapter_1.dialogue");
    int chapter = 1;
    int id = 0;
    // The bound is on history entries, not on id, so a step that left no entry would only cost
    // another round.
    while (chat.history.size() < entries) {
        chat.current_id = QString::number(id);
        chat.next_id = QString::number(id + 1);
        ++id;
        // id has already been raised, so the first step is 1. Id 13 sets a marker, but id 33 falls
        // through to a plain message, as 33 % 100 is not 13.
        const int step = id % 20;
        if (step == 5) {
            chat.append_choice(QStringLiteral("Sure, tell me more about it %1").arg(id));
        } else if (step == 9) {
            // Here id % 40 is either 9 or 29, so the whole chat keeps rewriting just two
            // variables, var_9 and var_29.
            chat.set_data(QStringLiteral("var_%1").arg(id % 40), id);
        } else if (step == 13 && id % 100 == 13) {
            chat.set_history_marker(QStringLiteral("marker_%1").arg(id));
        } else if (step == 15 && id % 200 == 15) {
            chat.add_on_rollback(QStringLiteral("lock_character"), QJsonArray{QStringLiteral("alice")});
        } else if (id % 1000 == 999) {
            // 999 % 20 is 19, which no earlier branch claims, so every such id gets here. The
            // first jump goes to chapter 2, because chapter is raised before it is used.
            chat.jump_dialogue(
                platform::paths::asset(QStringLiteral("assets/dialogue/cathryn_chapter_%1.dialogue").arg(++chapter)));
        } else {
            chat.append_message(step % 3 == 0 ? ChatData::MSG_PLAYER : ChatData::MSG_CHARACTER,
                                QStringLiteral("This is line number %1 of a fairly ordinary message").arg(id));
        }
    }
}

struct Fixture {
    // Declared first and therefore destroyed last, so the directory outlives the chat.
    QTemporaryDir dir;
    ChatData chat;
    QJsonObject document;
    QByteArray text;

    explicit Fixture(int entries) {
        // Must come before the save, so that the file lands in the temporary directory.
        platform::paths::set_user_data_root(dir.path());
        fill(chat, entries);
        platform::log::Capture quiet;
        chat.save_to_file();
        platform::read_file(chat.file_path(), &text);
        document = QJsonDocument::fromJson(text).object();
    }
};

void BM_ChatDataSave(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.chat.save_to_file());
    state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_ChatDataSave)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ChatDataLoad(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The chat is given nothing but its name before loading, and its construction and
        // destruction count towards the time.
        ChatData chat;
        chat.chat_name = f.chat.chat_name;
        benchmark::DoNotOptimize(chat.load_from_file());
    }
    state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_ChatDataLoad)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same document through Qt's JSON alone, as the yardstick.
void BM_QJsonDocumentSerialise(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(f.document).toJson(QJsonDocument::Compact));
    // Counts the saved file's bytes rather than those of the compact text made here, so that the
    // rate compares directly with BM_ChatDataSave.
    state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_QJsonDocumentSerialise)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_QJsonDocumentParse(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(f.text));
    state.SetBytesProcessed(state.iterations() * f.text.size());
}
BENCHMARK(BM_QJsonDocumentParse)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QCoreApplication>(argc, argv);
}
