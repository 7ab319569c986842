#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <vector>

#include "dialogue/dialogue.h"

namespace {

// A chapter of about `lines` source lines in the shape writers use: talk,
// choices with bodies, conditions and mutations, in sections that jump on.
// Numbers are written at one width, so that a chapter ten times as long is
// ten times as much text: with plain numbers, the 100,000-line chapter's
// lines were 1.6 % longer than the 10,000-line one's, and a parser linear in
// its text showed a growth above ten.
QString generated_script(int lines) {
    QString s;
    int written = 0;
    int section = 0;
    auto add = [&](const QString& line) {
        s += line;
        s += u'\n';
        ++written;
    };
    auto number = [](int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); };
    while (written < lines) {
        const QString part = number(section);
        add(QStringLiteral("section part_%1").arg(part));
        for (int i = 0; i < 8; ++i)
            add(QStringLiteral("Rachel: Line %1 of part %2, about as long as a chat message is.").arg(i).arg(part));
        add(QStringLiteral("do write(\"seen_%1\", read(\"count\") + 1)").arg(part));
        add(QStringLiteral("Rachel: So, what do you say? [key=rachel.q%1]").arg(part));
        add(QStringLiteral("- Player: Yes, of course."));
        add(QStringLiteral("    Rachel: Great, number %1!").arg(part));
        add(QStringLiteral("- [if read(\"brave\") and read(\"count\") > 2] Player: Maybe later."));
        add(QStringLiteral("    do write(\"later\", true)"));
        add(QStringLiteral("if read(\"count\") == %1:").arg(section % 5));
        add(QStringLiteral("    Rachel: img: \"asset://assets/images/Rachel%1.jpg\"").arg(part));
        add(QStringLiteral("else:"));
        add(QStringLiteral("    Rachel: Nothing to show today."));
        add(QStringLiteral("goto part_%1").arg(number(section + 1)));
        ++section;
    }
    add(QStringLiteral("section part_%1").arg(number(section)));
    add(QStringLiteral("Rachel: The end."));
    return s;
}

struct Vars : dialogue::CommandObject {
    QHash<QString, QJsonValue> values{{"count", 3}, {"brave", true}};
    bool has_command(const QString& n) const override { return n == u"read" || n == u"write"; }
    std::optional<dialogue::Arity> arity(const QString& n) const override {
        return n == u"read" ? dialogue::Arity{1, 1} : dialogue::Arity{2, 2};
    }
    dialogue::CommandResult call(const QString& n, const QJsonArray& args) override {
        if (n == u"read")
            return values.value(args.at(0).toString());
        values.insert(args.at(0).toString(), args.at(1));
        return {};
    }
};

// Seconds for one parse of `source`, freeing the script included.
double timed_parse(const QString& source, bool* failed) {
    const auto start = std::chrono::steady_clock::now();
    {
        dialogue::ScriptPtr script = dialogue::parse_script(source, QStringLiteral("bench.dialogue"));
        *failed = *failed || script->has_errors();
        benchmark::DoNotOptimize(script);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void BM_DialogueParse(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const QString source = generated_script(lines);
    bool failed = false;
    for (auto _ : state)
        state.SetIterationTime(timed_parse(source, &failed));
    if (failed)
        state.SkipWithError("the generated script has errors");
    state.SetBytesProcessed(state.iterations() * source.size() * 2);
    state.counters["seconds_per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * lines,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DialogueParse)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Whether parsing grows with the script and no faster: 10,000 and 100,000
// lines parsed alternately so that load on the machine hits both alike, each
// figure the median of its samples. `ratio` is the second over the first
// (10 when linear).
void BM_DialogueParseGrowth(benchmark::State& state) {
    const QString small = generated_script(10000);
    const QString large = generated_script(100000);
    std::vector<double> small_times, large_times;
    bool failed = false;
    for (auto _ : state) {
        const double a = timed_parse(small, &failed);
        const double b = timed_parse(large, &failed);
        small_times.push_back(a);
        large_times.push_back(b);
        state.SetIterationTime(a + b);
    }
    if (failed)
        state.SkipWithError("the generated script has errors");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ms_10k = median(small_times) * 1e3;
    const double ms_100k = median(large_times) * 1e3;
    state.counters["ms_10k"] = ms_10k;
    state.counters["ms_100k"] = ms_100k;
    state.counters["ratio"] = ms_100k / ms_10k;
}
BENCHMARK(BM_DialogueParseGrowth)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

// Steps from the first line to the end, taking the first response at every
// choice; the time is per line shown.
void BM_DialogueNextLine(benchmark::State& state) {
    const dialogue::ScriptPtr script =
        dialogue::parse_script(generated_script(10000), QStringLiteral("bench.dialogue"));
    dialogue::DialogueRuntime runtime;
    Vars vars;
    const dialogue::CommandObjects commands{&vars};
    const auto mode = state.range(0) ? dialogue::Mode::RUN_MUTATIONS : dialogue::Mode::SKIP_MUTATIONS;
    int64_t lines = 0;
    for (auto _ : state) {
        QString id = dialogue::NULL_LINE_ID;
        for (;;) {
            std::optional<dialogue::LineRecord> line;
            runtime.next_line(script, id, commands, mode,
                              [&line](std::optional<dialogue::LineRecord> r) { line = std::move(r); });
            if (!line)
                break;
            ++lines;
            id = line->responses.isEmpty() ? line->next_id : line->responses.front().next_id;
        }
        // The end-of-dialogue notices queued by the last call of each walk.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(lines);
    state.counters["seconds_per_line"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DialogueNextLine)->Arg(1)->Arg(0)->ArgName("run_mutations")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QCoreApplication>(argc, argv);
}
