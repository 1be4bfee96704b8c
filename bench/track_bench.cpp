// Speed of the track workspace on the largest images and tracks the device gives.
#include <benchmark/benchmark.h>

#include <chrono>

#include "fixtures/track_generator.h"
#include "fixtures/track_region_writer.h"
#include "form/number_text.h"
#include "long_track_files.h"
#include "testing/form_harness.h"
#include "tracks/cell_format.h"

namespace {

using namespace std::chrono;

using Form = tramor::testing::FormHarness;

// Track i starts i days after the first, uses seed i, and carries heart rate only when i is odd.
std::vector<tramor::sim::FixtureTrack> tracksOf(std::size_t count, std::size_t points) {
    std::vector<tramor::sim::FixtureTrack> tracks;
    for (std::size_t i = 0; i < count; ++i) {
        tramor::sim::TrackRecipe recipe;
        recipe.points = points;
        recipe.start = sys_days(2026y / June / 14) + hours(24 * i);
        recipe.heartRate = i % 2 == 1;
        tracks.push_back(tramor::sim::generateTrack(recipe, static_cast<std::uint32_t>(i)));
    }
    return tracks;
}

// A full 0x80000-byte track region: 10 tracks of 2500 points.
void BM_DecodeTrackImage(benchmark::State& state) {
    Form form;
    // Ten tracks of 2500 points are encoded into the region image once, outside the loop.
    const auto image = tramor::sim::encodeTrackRegion(tracksOf(10, 2500)).bytes;
    // The image is copied into the start of the device buffer, where decodeTrackImage reads it.
    std::copy(image.begin(), image.end(), form.fm.process.DeviceBuffer.begin());
    for (auto _ : state) {
        // Each pass decodes the same unchanged buffer again.
        form.fm.decodeTrackImage();
    }
    // The number of store rows after the last decode.
    state.counters["points"] = form.fm.trackWorkspace.storeRowCount;
}
BENCHMARK(BM_DecodeTrackImage)->Unit(benchmark::kMillisecond);

// One track filling the store's 32768 shown rows.
void fillOneLongTrack(Form& form) {
    auto& ws = form.fm.trackWorkspace;
    const auto track = tracksOf(1, 32768).front();
    // The load must run BeginTrackLoad, AddTrack, AppendPoint for each point, then EndTrack, in
    // that order.
    ws.BeginTrackLoad();
    ws.AddTrack("Long", 0);
    for (const auto& point : track.points) {
        // Cells are passed as text: time, then latitude and longitude with five decimals, altitude
        // with one, and speed in general format. The sixth cell is empty.
        ws.AppendPoint({tramor::tracks::formatPointTime(point.time),
                        tramor::form::formatFixed(point.latitude, 5, "."),
                        tramor::form::formatFixed(point.longitude, 5, "."),
                        tramor::form::formatFixed(point.altitude, 1, "."),
                        tramor::form::formatGeneral(point.speedKmh, "."), ""});
    }
    ws.EndTrack();
}

void BM_ShowTrack(benchmark::State& state) {
    Form form;
    fillOneLongTrack(form);
    for (auto _ : state) {
        // Each pass shows the same loaded track again.
        form.fm.trackWorkspace.ShowTrack(0);
    }
}
BENCHMARK(BM_ShowTrack)->Unit(benchmark::kMillisecond);

void BM_RebuildChartSeries(benchmark::State& state) {
    Form form;
    fillOneLongTrack(form);
    // The track is shown and the imperial option set before timing, so each pass rebuilds the
    // series in that state.
    form.fm.trackWorkspace.ShowTrack(0);
    form.fm.rbImperial.setChecked(true);
    for (auto _ : state) {
        form.fm.RebuildChartSeries();
    }
}
BENCHMARK(BM_RebuildChartSeries)->Unit(benchmark::kMillisecond);

// From the file chosen to the track shown: read, the grid, the summaries
// and the chart's series, as the window does after its open dialog.
void BM_OpenLongTrackFile(benchmark::State& state, const char* format) {
    // Static, so the three files are built once for all three formats and removed at exit.
    static const tramor::bench::LongTrackFiles files;
    const std::string path = files.path(format);
    Form form;
    for (auto _ : state) {
        // Each pass opens the same file again into the same form.
        form.fm.openTracksFrom(path);
    }
    state.counters["points"] = form.fm.trackWorkspace.storeRowCount;
}
BENCHMARK_CAPTURE(BM_OpenLongTrackFile, gpx, "gpx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenLongTrackFile, kml, "kml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenLongTrackFile, trk, "trk")->Unit(benchmark::kMillisecond);

}  // namespace
