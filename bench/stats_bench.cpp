// Speed of the track statistics on a track as long as the track store holds.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fixtures/track_generator.h"
#include "stats/track_stats.h"

namespace {

using namespace std::chrono;

// A ride of 32,768 points, one a second, with altitude, speed and heart rate.
std::vector<tramor::stats::TrackPoint> longRide() {
    tramor::sim::TrackRecipe recipe;
    recipe.activity = tramor::sim::Activity::Ride;
    recipe.points = 32768;
    recipe.intervalSeconds = 1;
    recipe.heartRate = true;
    recipe.start = sys_days(2026y / June / 14) + hours(6);
    std::vector<tramor::stats::TrackPoint> points;
    for (const auto& p : tramor::sim::generateTrack(recipe, 7).points) {
        tramor::stats::TrackPoint& point = points.emplace_back();
        point.time = p.time;
        point.latitude = p.latitude;
        point.longitude = p.longitude;
        point.elevation = p.altitude;
        point.speedKmh = p.speedKmh;
        point.heartRate = static_cast<double>(p.heartRate);
    }
    return points;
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
