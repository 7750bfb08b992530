#pragma once
// The main of a benchmark program that draws widgets.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

namespace korvix::bench {

// Runs the selected benchmarks inside a QApplication, offscreen unless QT_QPA_PLATFORM names a
// platform; `prepare` runs once the application exists.
inline int run_qt_benchmarks(int argc, char** argv, const std::function<void()>& prepare = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (prepare) prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace korvix::bench
