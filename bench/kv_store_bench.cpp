#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include <optional>

#include "core/store/kv_store.h"
#include "platform/paths.h"

namespace {

constexpr int KEYS = 1000;

QString key(int i) {
    return QStringLiteral("key_%1").arg(i);
}

QJsonValue value(int i) {
    // The shapes in use: texts, booleans, whole numbers and lists of texts.
    switch (i % 4) {
        case 0:
            return QStringLiteral("asset://assets/images/Rachel%1.jpg").arg(i);
        case 1:
            return i % 3 == 0;
        case 2:
            return 1735500000 + i;
        default:
            return QJsonArray{QStringLiteral("asset://assets/images/a%1.jpg").arg(i), QStringLiteral("b")};
    }
}

// A fresh user data root holding a profile file with `keys` keys.
struct Fixture {
    QTemporaryDir root;
    explicit Fixture(int keys = KEYS) {
        platform::paths::set_user_data_root(root.path());
        KVStore store("virtualphone/rosedrop/profile_bench");
        for (int i = 0; i < keys; ++i)
            store.write(key(i), value(i));
    }
};

// Filling a store from nothing: every write saves the whole document.
void BM_KVStoreFill(benchmark::State& state) {
    QTemporaryDir root;
    platform::paths::set_user_data_root(root.path());
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KVStore store("save_info");
        store.delete_data();
        for (int i = 0; i < keys; ++i)
            store.write(key(i), value(i));
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_KVStoreFill)->Arg(100)->Arg(KEYS)->Unit(benchmark::kMillisecond);

// One write into a store that already holds that many keys (3 is the size of
// the real files).
void BM_KVStoreWriteOne(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    Fixture fixture(keys);
    KVStore store("virtualphone/rosedrop/profile_bench");
    int i = 0;
    for (auto _ : state) {
        store.write(key(i % keys), value(i));
        ++i;
    }
}
BENCHMARK(BM_KVStoreWriteOne)->Arg(3)->Arg(KEYS)->Unit(benchmark::kMicrosecond);

// Opening (and so loading) a file of that many keys.
void BM_KVStoreOpen(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KVStore store("virtualphone/rosedrop/profile_bench");
        benchmark::DoNotOptimize(store.exists(key(0)));
    }
}
BENCHMARK(BM_KVStoreOpen)->Arg(3)->Arg(KEYS)->Unit(benchmark::kMicrosecond);

// Reading every key once: alone on the file (0, lazy, in memory) or with a
// second store open on it (1, every read reloads the file).
void BM_KVStoreReadAllKeys(benchmark::State& state) {
    Fixture fixture;
    KVStore store("virtualphone/rosedrop/profile_bench");
    std::optional<KVStore> other;
    if (state.range(0) == 1)
        other.emplace("virtualphone/rosedrop/profile_bench");
    for (auto _ : state) {
        for (int i = 0; i < KEYS; ++i)
            benchmark::DoNotOptimize(store.read(key(i)));
    }
    state.SetItemsProcessed(state.iterations() * KEYS);
    state.SetLabel(state.range(0) == 1 ? "shared" : "lazy");
}
BENCHMARK(BM_KVStoreReadAllKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bookkeeping of open_stores: creating and dropping a second store on an
// open file (the file itself is missing, so no load is measured).
void BM_KVStoreOpenStoresCount(benchmark::State& state) {
    QTemporaryDir root;
    platform::paths::set_user_data_root(root.path());
    KVStore first("save_info");
    for (auto _ : state) {
        KVStore second("save_info");
        benchmark::DoNotOptimize(KVStore::open_stores().value("save_info"));
    }
}
BENCHMARK(BM_KVStoreOpenStoresCount)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QCoreApplication>(argc, argv);
}
