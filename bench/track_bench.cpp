// Speed of the track workspace on the largest images and tracks the device gives.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "files/track_conversion.h"
#include "files/xml_time.h"
#include "fixtures/track_generator.h"
#include "fixtures/track_region_writer.h"
#include "form/number_text.h"
#include "testing/form_harness.h"
#include "tracks/cell_format.h"

namespace {

using namespace std::chrono;

using Form = tramor::testing::FormHarness;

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
    const auto image = tramor::sim::encodeTrackRegion(tracksOf(10, 2500)).bytes;
    std::copy(image.begin(), image.end(), form.fm.process.DeviceBuffer.begin());
    for (auto _ : state) {
        form.fm.decodeTrackImage();
    }
    state.counters["points"] = form.fm.trackWorkspace.storeRowCount;
}
BENCHMARK(BM_DecodeTrackImage)->Unit(benchmark::kMillisecond);

// One track filling the store's 32768 shown rows.
void fillOneLongTrack(Form& form) {
    auto& ws = form.fm.trackWorkspace;
    const auto track = tracksOf(1, 32768).front();
    ws.BeginTrackLoad();
    ws.AddTrack("Long", 0);
    for (const auto& point : track.points) {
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
        form.fm.trackWorkspace.ShowTrack(0);
    }
}
BENCHMARK(BM_ShowTrack)->Unit(benchmark::kMillisecond);

void BM_RebuildChartSeries(benchmark::State& state) {
    Form form;
    fillOneLongTrack(form);
    form.fm.trackWorkspace.ShowTrack(0);
    form.fm.rbImperial.setChecked(true);
    for (auto _ : state) {
        form.fm.RebuildChartSeries();
    }
}
BENCHMARK(BM_RebuildChartSeries)->Unit(benchmark::kMillisecond);

// A 32768-point track as a logger's GPX file: position, elevation, time,
// heart rate and speed for each point.
std::string longGpx() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
        "version=\"1.1\" creator=\"bench\">\n<trk><name>Long ride</name><trkseg>\n";
    const auto track = tracksOf(1, 32768).front();
    for (const auto& point : track.points) {
        text += "<trkpt lat=\"" + tramor::form::formatFixed(point.latitude, 6, ".") + "\" lon=\"" +
                tramor::form::formatFixed(point.longitude, 6, ".") + "\"><ele>" +
                tramor::form::formatFixed(point.altitude, 1, ".") + "</ele><time>" +
                tramor::files::xmlDateTimeText(point.time) +
                "</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>130</gpxtpx:hr>"
                "<gpxtpx:speed>" +
                tramor::form::formatFixed(point.speedKmh / 3.6, 2, ".") +
                "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions></trkpt>\n";
    }
    return text + "</trkseg></trk></gpx>\n";
}

// The files of the long track in each format the window opens.
struct LongTrackFiles {
    LongTrackFiles() {
        std::ofstream(folder / "long.gpx") << longGpx();
        for (const char* format : {"kml", "trk"}) {
            tramor::files::convertTracks((folder / "long.gpx").string(),
                                         (folder / ("long." + std::string(format))).string(), 0,
                                         "https://host");
        }
    }
    ~LongTrackFiles() { std::filesystem::remove_all(folder); }
    LongTrackFiles(const LongTrackFiles&) = delete;
    LongTrackFiles& operator=(const LongTrackFiles&) = delete;

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tramor-bench-" + std::to_string(::getpid()));
    bool made = std::filesystem::create_directories(folder);
};

// From the file chosen to the track shown: read, the grid, the summaries
// and the chart's series, as the window does after its open dialog.
void BM_OpenLongTrackFile(benchmark::State& state, const char* format) {
    static const LongTrackFiles files;
    const std::string path = (files.folder / ("long." + std::string(format))).string();
    Form form;
    for (auto _ : state) {
        form.fm.openTracksFrom(path);
    }
    state.counters["points"] = form.fm.trackWorkspace.storeRowCount;
}
BENCHMARK_CAPTURE(BM_OpenLongTrackFile, gpx, "gpx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenLongTrackFile, kml, "kml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenLongTrackFile, trk, "trk")->Unit(benchmark::kMillisecond);

}  // namespace
