// Speed of the track statistics on a track as long as the track store holds.
#include <benchmark/benchmark.h>

#include <chrono>

#include "generated_rides.h"
#include "stats/track_stats.h"

namespace {

using namespace std::chrono;

// A ride of 32,768 points, one a second, with altitude, speed and heart rate.
std::vector<tramor::tracks::TrackPoint> longRide() {
    return tramor::bench::generatedRide(sys_days(2026y / June / 14) + hours(6), 32768, 7);
}

void BM_TrackStats(benchmark::State& state) {
    const auto points = longRide();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tramor::stats::trackStats(points));
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_TrackStats)->Unit(benchmark::kMillisecond);

}  // namespace
