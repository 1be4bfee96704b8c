#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/memory_reuse.h"
#include "qt/web_page_host.h"

namespace tramor::bench {

// Runs the benchmarks of the window in an offscreen Qt application set up
// as the program sets itself up.
inline int runQtBenchmarks(int argc, char** argv) {
    platform::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qt::prepareWebEngine();
    QApplication app(argc, argv);
    qt::configureMapPages({});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tramor::bench
