#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace bench {

// Runs a program's benchmarks inside a Qt application of kind `App`
// (QCoreApplication for model code, QApplication for widgets, offscreen).
// `setup` runs once the application exists.
template <typename App, typename Setup>
int run(int argc, char** argv, Setup&& setup) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    setup(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The 99th percentile of `sorted` (ascending, not empty), the nearest rank
// below, as the frame-time counters report it.
inline double p99(const std::vector<double>& sorted) {
    return sorted[static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
}

template <typename App>
int run(int argc, char** argv) {
    return run<App>(argc, argv, [](App&) {});
}

}  // namespace bench
