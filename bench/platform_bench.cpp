/*
 * Times turning an array of gallery-like records into JSON bytes, and writing such bytes to disk
 * atomically. Both benchmarks take a record count and prepare their input before the loop, so
 * building it is not timed.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/atomic_file.h"
#include "platform/json.h"

namespace {

QJsonArray sample_records(int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject{{"character", "rachel"},
                                 {"filepath", QStringLiteral("asset://assets/images/Rachel%1.jpg").arg(i)},
                                 {"timestamp", 1.7e9 + i},
                                 {"type", 0}});
    return array;
}

void BM_JsonStringify(benchmark::State& state) {
    const QJsonArray records = sample_records(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::json::stringify(records));
}
BENCHMARK(BM_JsonStringify)->Arg(1000)->Arg(20000);

void BM_WriteFileAtomic(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray bytes = platform::json::stringify(sample_records(static_cast<int>(state.range(0))));
    // The sub folder does not exist before the first write; later iterations write to the same
    // path again.
    const QString path = dir.filePath("sub/file");
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::write_file_atomic(path, bytes));
    // Reports throughput from the serialised size, which makes the 1,000 and 20,000 record runs
    // comparable.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_WriteFileAtomic)->Arg(1000)->Arg(20000);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QCoreApplication>(argc, argv);
}
