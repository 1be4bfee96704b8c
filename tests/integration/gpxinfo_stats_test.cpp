// Our track statistics beside gpxinfo's (the command-line tool of gpxpy, from
// Debian) on the GPX files other programs wrote (tests/data/foreign) and on
// GPX files we write from the device's tracks. gpxinfo measures each track
// segment apart, so the figures are compared segment by segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/native_files.h"
#include "files/xml_time.h"
#include "fixtures/device_content.h"
#include "fixtures/track_generator.h"
#include "integration/gpx_summary.h"
#include "stats/track_stats.h"
#include "support/collecting_sink.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/test_names.h"
#include "support/workspace_harness.h"

namespace tramor {
namespace {

using testing_support::gpxpySummary;
using testing_support::run;
using testing_support::shellQuoted;
using testing_support::TempDir;
using tracks::TrackPoint;

const std::string kCorpus = TRAMOR_FOREIGN_DIR;

// The points of each "trkseg" of a GPX file, in file order; an empty "ele" is
// no altitude, as gpxpy reads it.
std::vector<std::vector<tracks::TrackPoint>> segmentsOf(const std::string& path) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(path.c_str())) << path;
    std::vector<std::vector<tracks::TrackPoint>> segments;
    for (pugi::xml_node trk : document.child("gpx").children("trk")) {
        for (pugi::xml_node segment : trk.children("trkseg")) {
            std::vector<tracks::TrackPoint>& points = segments.emplace_back();
            for (pugi::xml_node node : segment.children("trkpt")) {
                tracks::TrackPoint& point = points.emplace_back();
                point.latitude = node.attribute("lat").as_double();
                point.longitude = node.attribute("lon").as_double();
                if (const std::string_view ele = node.child_value("ele");
                    ele.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                    point.elevation = node.child("ele").text().as_double();
                }
                if (node.child("time")) {
                    point.time = files::xmlDateTime(node.child_value("time"));
                }
            }
        }
    }
    return segments;
}

// What gpxinfo prints for one segment.
struct GpxinfoSegment {
    double lengthM = 0;  // "Length 2D", printed in km to three places
    int movingSeconds = 0;
    double uphillM = 0;  // printed to two places
    double downhillM = 0;
};

// The text after "`name`: " when `line` gives that figure.
std::optional<std::string> figure(const std::string& line, const std::string& name) {
    const auto at = line.find(name + ": ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return line.substr(at + name.size() + 2);
}

std::vector<GpxinfoSegment> gpxinfoSegments(const std::string& path) {
    const auto result = run("gpxinfo -s " + shellQuoted(path));
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    std::vector<GpxinfoSegment> segments;
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("Track #") != std::string::npos) {
            segments.emplace_back();
            continue;
        }
        if (segments.empty()) {
            continue;  // the whole file's figures come first
        }
        GpxinfoSegment& segment = segments.back();
        if (const auto length = figure(line, "Length 2D")) {
            segment.lengthM = std::stod(*length) * 1000;
        } else if (const auto moving = figure(line, "Moving time")) {
            segment.movingSeconds = *moving == "n/a" ? 0 : std::stoi(*moving);
        } else if (const auto uphill = figure(line, "Total uphill")) {
            segment.uphillM = std::stod(*uphill);
        } else if (const auto downhill = figure(line, "Total downhill")) {
            segment.downhillM = std::stod(*downhill);
        }
    }
    return segments;
}

// The lowest and highest elevation of the file's track points as gpxpy reads them.
std::pair<std::optional<double>, std::optional<double>> gpxpyElevationExtremes(
    const std::string& path) {
    std::optional<double> low, high;
    for (const auto& point : gpxpySummary(path, "pt", true)) {
        if (!point[3].empty()) {
            const double elevation = std::stod(point[3]);
            low = std::min(low.value_or(elevation), elevation);
            high = std::max(high.value_or(elevation), elevation);
        }
    }
    return {low, high};
}

bool allElevated(const std::vector<tracks::TrackPoint>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const tracks::TrackPoint& point) { return point.elevation.has_value(); });
}

// Compares the figures of each segment of `path` with gpxinfo's; with
// `noisyAltitudes` also checks that the filter left the altitude noise out.
void compareWithGpxinfo(const std::string& path, bool noisyAltitudes) {
    const auto ours = segmentsOf(path);
    const auto theirs = gpxinfoSegments(path);
    ASSERT_EQ(ours.size(), theirs.size()) << path;
    std::optional<double> low, high;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(path + ", segment " + std::to_string(i + 1));
        const stats::TrackStats s = stats::trackStats(ours[i]);
        const GpxinfoSegment& g = theirs[i];
        // gpxinfo prints kilometres to three places (0.5 m) and measures short
        // steps on a flat earth of the same radius (well under 1e-5 of a step).
        EXPECT_NEAR(s.motion.distanceM, g.lengthM, 0.5 + 1e-5 * g.lengthM);
        // Both call a step slower than 1 km/h a pause. gpxinfo drops the
        // fraction of the moving time it prints.
        EXPECT_NEAR(std::chrono::duration<double>(s.motion.movingTime).count(), g.movingSeconds, 1);
        // gpxpy smooths each altitude with its neighbours (0.3, 0.4, 0.3) and
        // then sums every rise and fall, so its total climb minus its total
        // descent is the last altitude minus the first. Ours ends at the last
        // turning point, which lies less than the threshold from the last
        // altitude. gpxpy takes a missing altitude for 0 m (a fall and a climb
        // of the whole altitude), where we pass over it: no comparison then.
        if (allElevated(ours[i])) {
            EXPECT_NEAR(s.climb.ascentM - s.climb.descentM, g.uphillM - g.downhillM,
                        stats::kDefaultClimbThresholdM + 0.01);
        }
        if (noisyAltitudes) {
            EXPECT_LE(s.climb.ascentM, g.uphillM);
            EXPECT_LE(s.climb.descentM, g.downhillM);
        }
        if (s.climb.minElevationM) {
            low = std::min(low.value_or(*s.climb.minElevationM), *s.climb.minElevationM);
            high = std::max(high.value_or(*s.climb.maxElevationM), *s.climb.maxElevationM);
        }
    }
    // Neither filters the recorded altitudes for their extremes.
    const auto [gpxpyLow, gpxpyHigh] = gpxpyElevationExtremes(path);
    EXPECT_EQ(low, gpxpyLow) << path;
    EXPECT_EQ(high, gpxpyHigh) << path;
}

std::vector<std::string> foreignGpxFiles() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
        if (entry.path().extension() == ".gpx") {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class ForeignGpxStatsTest : public testing::TestWithParam<std::string> {};

// Their altitudes run smoothly up or stay level, so the climb differs from
// gpxinfo's only where a whole segment climbs less than the threshold.
TEST_P(ForeignGpxStatsTest, AgreeWithGpxinfo) {
    compareWithGpxinfo(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ForeignGpxStatsTest, testing::ValuesIn(foreignGpxFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return testing_support::testNameOf(
                                 std::filesystem::relative(info.param, kCorpus));
                         });

// Makes the walker stand still from point `from` for `count` points, the
// position drifting by one unit of the store (1e-5 degree, about 1.1 m) now
// and then, and walk on from there afterwards. The altitude holds still too:
// gpxpy measures a step with its change of altitude, so altitude noise at a
// stop would be moving time to gpxinfo (a 1.5 m change in 5 s is 1.1 km/h).
void stand(sim::FixtureTrack& track, std::size_t from, std::size_t count) {
    auto& points = track.points;
    const sim::FixturePoint stop = points[from];
    const sim::FixturePoint resume = points[from + count];
    for (std::size_t i = from + 1; i < points.size(); ++i) {
        sim::FixturePoint& point = points[i];
        if (i < from + count) {
            point.latitude = stop.latitude + (i % 3 == 0 ? 1e-5 : 0);
            point.longitude = stop.longitude;
            point.altitude = stop.altitude;
        } else {
            point.latitude -= resume.latitude - stop.latitude;
            point.longitude -= resume.longitude - stop.longitude;
            point.altitude -= resume.altitude - stop.altitude;
        }
    }
}

// The device's tracks (a walk with a 10-minute stop, a run and a ride),
// downloaded into the track store and saved as GPX.
std::string ourGpx(const TempDir& dir) {
    const auto start =
        std::chrono::sys_days{std::chrono::year{2024} / 6 / 8} + std::chrono::hours(6);
    std::vector<sim::FixtureTrack> tracks;
    for (const auto& [activity, heartRate, seed] :
         {std::tuple{sim::Activity::Walk, true, 11u}, std::tuple{sim::Activity::Run, true, 12u},
          std::tuple{sim::Activity::Ride, false, 13u}}) {
        sim::TrackRecipe recipe;
        recipe.activity = activity;
        recipe.heartRate = heartRate;
        recipe.points = 720;
        recipe.start = start + std::chrono::hours(tracks.size() * 3);
        tracks.push_back(sim::generateTrack(recipe, seed));
    }
    stand(tracks[0], 300, 120);
    auto read = files::readTrackFile(dir.write("device.trk", sim::trackFileOf(tracks, 0)));
    EXPECT_TRUE(read.status.ok()) << read.status.detail;
    testing_support::WorkspaceHarness harness;
    harness.ws.ReplaceStore(read.tracks.infos, std::move(read.tracks.rows));
    std::ostringstream gpx;
    files::GpxTrackWriter writer(gpx);
    EXPECT_EQ(files::writeHeldTracks(harness.ws, harness.gridTrackName, ".", 0, {}, writer), "");
    writer.finish();
    return dir.write("device.gpx", gpx.str());
}

// The device's altitudes wander by up to 1.5 m from fix to fix: gpxpy's
// smoothing counts most of that wander as climb and descent, the filter none.
// A track of several segments read whole, as the readers hand it over: its
// distance and moving time are gpxinfo's segments summed (within 1 %), the
// gaps between the segments counting for nothing.
TEST(SegmentedGpxStatsTest, AWholeTrackAgreesWithGpxinfosSegmentsSummed) {
    for (const std::string file : {"gpxpy/clean.gpx", "gpsbabel/gpx11.gpx"}) {
        SCOPED_TRACE(file);
        const std::string path = kCorpus + "/" + file;
        testing_support::CollectingSink sink;
        ASSERT_TRUE(files::readTrackGpx(path, sink).ok());
        const std::vector<tracks::TrackPoint>& track = sink.tracks.at(0).points;
        const auto theirs = gpxinfoSegments(path);
        std::size_t segments = 0;
        for (const tracks::TrackPoint& point : track) {
            segments += point.startsSegment ? 1 : 0;
        }
        ASSERT_GE(segments + 1, 2u) << "a track of one segment shows nothing here";
        double length = 0;
        int moving = 0;
        for (std::size_t i = 0; i <= segments; ++i) {
            length += theirs.at(i).lengthM;
            moving += theirs.at(i).movingSeconds;
        }
        const stats::Motion motion = stats::trackStats(track).motion;
        EXPECT_NEAR(motion.distanceM, length, 0.01 * length);
        EXPECT_NEAR(std::chrono::duration<double>(motion.movingTime).count(), moving,
                    0.01 * moving);
    }
}

// A sprint logged five times a second, with a stop: read by our reader, its
// figures keep the milliseconds and agree with gpxinfo's.
TEST(OurGpxStatsTest, AFiveHertzLogAgreesWithGpxinfo) {
    TempDir dir;
    std::ostringstream gpx;
    files::GpxTrackWriter writer(gpx);
    writer.beginTrack("Sprints");
    const auto start = std::chrono::sys_days{std::chrono::year{2024} / 6 / 1};
    double north = 0;
    for (int i = 0; i < 600; ++i) {
        const bool standing = i > 200 && i <= 260;
        north += standing ? 0 : 1.5 + std::sin(i / 40.0);
        tracks::TrackPoint point;
        point.time = start + std::chrono::milliseconds(200 * i);
        point.latitude = 47 + north / 111195.0;
        point.longitude = 8;
        // Climbing with the distance: gpxpy would take a rise at the stop for moving.
        point.elevation = 400 + north / 20;
        writer.point(point);
    }
    writer.endTrack();
    writer.finish();
    const std::string path = dir.write("fast.gpx", gpx.str());
    compareWithGpxinfo(path, false);

    testing_support::CollectingSink sink;
    ASSERT_TRUE(files::readTrackGpx(path, sink).ok());
    const stats::Motion read = stats::trackStats(sink.tracks.at(0).points).motion;
    const stats::Motion independent = stats::trackStats(segmentsOf(path).at(0)).motion;
    EXPECT_EQ(read.movingTime, independent.movingTime);
    EXPECT_EQ(read.totalTime, std::chrono::milliseconds(599 * 200));
    EXPECT_NEAR(read.distanceM, independent.distanceM, 0.01);
}

TEST(OurGpxStatsTest, AgreeWithGpxinfoAndLeaveTheAltitudeNoiseOut) {
    TempDir dir;
    compareWithGpxinfo(ourGpx(dir), true);
}

}  // namespace
}  // namespace tramor
