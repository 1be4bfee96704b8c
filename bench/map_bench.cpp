// Drawing a 32768-point track on the Map page in the real web engine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>
#include <cmath>

#include "qt/web_page_host.h"
#include "qt_bench_main.h"

namespace {

void BM_DrawLongTrack(benchmark::State& state) {
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    // The host wraps the view and carries the page's calls to the map script.
    auto* host = new tramor::qt::WebPageHost(view);
    bool complete = false;
    host->onDocumentComplete = [&complete] { complete = true; };
    host->loadHtml(tramor::qt::mapPageText("trackV3"));
    QElapsedTimer waited;
    waited.start();
    // Pumps Qt events in 10 ms steps for up to 20 seconds until the page reports completion.
    while (!complete && waited.elapsed() < 20000) {
        QTest::qWait(10);
    }
    if (!complete) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        // Each pass clears the previous pass's track first, so every pass draws from an empty map.
        host->callFunction("removeTrackMap", {});
        for (int i = 0; i < 32768; ++i) {
            // Latitude follows a small sine wave while longitude steps steadily east.
            host->queueCall("addPoints", {47.0 + 0.1 * std::sin(i / 500.0), 8.5 + i * 0.00001});
        }
        host->callFunction("drawPoints", {std::string("#ff0000")});
    }
}
// Wall-clock time with exactly five passes.
BENCHMARK(BM_DrawLongTrack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return tramor::bench::runQtBenchmarks(argc, argv);
}
