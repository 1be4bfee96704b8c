// Opening a 32768-point track file in the window, from the file chosen to
// the window painted: the Track page with its grid and summaries, then the
// Data page with the chart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "form/doubles/memory_settings.h"
#include "long_track_files.h"
#include "qt/main_window.h"
#include "qt/web_page_host.h"
#include "qt_bench_main.h"
#include "testing/form_harness.h"

namespace {

void BM_OpenInWindow(benchmark::State& state, const char* format) {
    static const tramor::bench::LongTrackFiles files;
    tramor::testing::FormHarness harness;
    tramor::form::MemorySettings settings;
    harness.fm.settings = &settings;
    tramor::qt::MainWindow window(harness.fm);
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window did not show");
        return;
    }
    auto* pages = window.findChild<QTabWidget*>();
    const QString path = QString::fromStdString(files.path(format));
    for (auto _ : state) {
        window.openFiles({path});
        window.grab();
        pages->setCurrentIndex(1);
        window.grab();
        state.PauseTiming();
        pages->setCurrentIndex(4);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["points"] = harness.fm.trackWorkspace.storeRowCount;
}
BENCHMARK_CAPTURE(BM_OpenInWindow, gpx, "gpx")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenInWindow, kml, "kml")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenInWindow, trk, "trk")->Unit(benchmark::kMillisecond)->UseRealTime();
// The first file opened in a new window, its memory taken afresh (run alone:
// --benchmark_filter=first).
BENCHMARK_CAPTURE(BM_OpenInWindow, first_gpx, "gpx")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return tramor::bench::runQtBenchmarks(argc, argv);
}
