// GPX and KML files written by gpxpy, GPSBabel and GDAL (tests/data/foreign),
// read through the command line: each file's tracks, plans and POIs must come
// out as its manifest says, checked in the GPX we write (read back by gpxpy) and
// in the ".trk" file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "files/native_files.h"
#include "integration/gpx_summary.h"
#include "integration/track_count.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/test_names.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::gpxpySummary;
using testing_support::listedTracks;
using testing_support::run;
using testing_support::shellQuoted;
using testing_support::splitFields;
using testing_support::TempDir;

// Every corpus path is this directory joined with "/" and the manifest's relative name, so the
// manifest's first field may hold a subdirectory such as "gpxpy/clean.gpx".
const std::string kCorpus = TRAMOR_FOREIGN_DIR;

// One line of manifest.txt; an absent optional is "-", not checked.
struct Expected {
    // Relative to kCorpus; it also names the test instance through testNameOf and is all that
    // PrintTo shows.
    std::string file;
    // Totals over all tracks the file yields. A tracks value of 0 means the conversion to GPX must
    // be refused with exit code 1 and leave no file behind.
    int tracks = 0, points = 0, timed = 0, elevated = 0, heart = 0, speed = 0;
    // Checked only when present and non-zero; when routes is non-zero, routePoints is dereferenced
    // as well, so a manifest line giving a route count must also give its point count.
    std::optional<int> routes, routePoints, waypoints;
    // firstTime is compared with field 7 of the first track's summary line, firstTrack with its
    // field 1 and with the first track name in the ".trk" file.
    std::optional<std::string> firstTime, firstTrack;
};

// Lets gtest print a parameter as its file name rather than as raw bytes when a case fails.
void PrintTo(const Expected& expected, std::ostream* out) {
    *out << expected.file;
}

// Field "-" gives no value; anything else goes through std::stoi, which throws on text that is not
// a number, so a bad manifest fails while the parameters are being built.
std::optional<int> count(const std::string& field) {
    return field == "-" ? std::nullopt : std::optional<int>(std::stoi(field));
}

// Keeps the field's text verbatim, so a time or track name is compared exactly as the manifest
// writes it.
std::optional<std::string> value(const std::string& field) {
    return field == "-" ? std::nullopt : std::optional<std::string>(field);
}

// Runs when INSTANTIATE_TEST_SUITE_P evaluates ValuesIn, before any test. An unreadable manifest
// ends the loop at once and yields no entries; blank lines and lines starting with '#' are
// skipped.
std::vector<Expected> readManifest() {
    std::vector<Expected> entries;
    std::ifstream in(kCorpus + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto f = splitFields(line, '|');
        // A short or long line is reported as a failure but does not stop the others being read.
        if (f.size() != 12) {
            ADD_FAILURE() << "manifest line without 12 fields: " << line;
            continue;
        }
        // Aggregate order follows the member declarations: file, six counts that must be numbers,
        // three optional counts, then two optional texts.
        entries.push_back({f[0], std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                           std::stoi(f[5]), std::stoi(f[6]), count(f[7]), count(f[8]), count(f[9]),
                           value(f[10]), value(f[11])});
    }
    return entries;
}

class ForeignFileTest : public ::testing::TestWithParam<Expected> {
  protected:
    std::string source() const { return kCorpus + "/" + GetParam().file; }

    // "--tz 0" is passed on every conversion. The same input goes to .gpx, .trk, .rte or .wpt
    // output only by the name given as out.
    Command convert(const std::string& in, const std::string& out) const {
        return run(shellQuoted(TRAMOR_CLI) + " convert " + shellQuoted(in) + " " +
                   shellQuoted(out) + " --tz 0");
    }

    // gtest builds a new fixture for each test, so every test writes into its own empty directory.
    TempDir dir;
};

TEST_P(ForeignFileTest, TracksComeOutWithTheirPointsTimesElevationsHeartRatesAndSpeeds) {
    const Expected& expected = GetParam();
    const std::string out = dir.file("tracks.gpx");
    const Command result = convert(source(), out);
    // A file without tracks must make the CLI fail with exit code 1 and write nothing.
    if (expected.tracks == 0) {
        EXPECT_EQ(result.exitCode(), 1) << result.output;
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    ASSERT_EQ(result.exitCode(), 0) << result.output;
    // Each track is one line of fields; fields 2 to 6 hold that track's counts in the order of
    // totals.
    const auto tracks = gpxpySummary(out, "trk");
    ASSERT_EQ(static_cast<int>(tracks.size()), expected.tracks);
    int totals[5] = {};  // points, timed, elevated, heart, speed
    for (const auto& track : tracks) {
        for (int i = 0; i < 5; ++i) {
            totals[i] += std::stoi(track.at(2 + i));
        }
    }
    EXPECT_EQ(totals[0], expected.points);
    EXPECT_EQ(totals[1], expected.timed);
    EXPECT_EQ(totals[2], expected.elevated);
    EXPECT_EQ(totals[3], expected.heart);
    EXPECT_EQ(totals[4], expected.speed);
    // Only the first track's time and name are checked; later tracks are covered by the summed
    // counts.
    if (expected.firstTime) {
        EXPECT_EQ(tracks[0].at(7), *expected.firstTime);
    }
    if (expected.firstTrack) {
        EXPECT_EQ(tracks[0].at(1), *expected.firstTrack);
    }
}

// A track file has no segments: each segment is a track there, as the GPX
// we write has a "trkseg".
TEST_P(ForeignFileTest, TracksComeOutInTheTrackFile) {
    const Expected& expected = GetParam();
    if (expected.tracks == 0) {
        GTEST_SKIP() << "no tracks in the file; the GPX case checks the refusal";
    }
    // The GPX is written only to learn the segment count, which is field 8 of each track line.
    ASSERT_EQ(convert(source(), dir.file("tracks.gpx")).exitCode(), 0);
    int segments = 0;
    for (const auto& track : gpxpySummary(dir.file("tracks.gpx"), "trk")) {
        segments += std::stoi(track.at(8));
    }
    const std::string out = dir.file("tracks.trk");
    const Command result = convert(source(), out);
    ASSERT_EQ(result.exitCode(), 0) << result.output;
    // The ".trk" file is read back in-process, not by an outside tool.
    const auto read = files::readTrackFile(out);
    ASSERT_TRUE(read.status.ok()) << read.status.detail;
    // Each GPX segment must become one listed track; the file keeps one row per point, so the row
    // count equals the manifest's point total.
    EXPECT_EQ(listedTracks(read.tracks), segments);
    EXPECT_EQ(static_cast<int>(read.tracks.rows.size()), expected.points);
    if (expected.firstTrack) {
        EXPECT_EQ(read.tracks.infos[0].nameUtf8(), *expected.firstTrack);
    }
}

TEST_P(ForeignFileTest, RoutesComeOutAsPlans) {
    const Expected& expected = GetParam();
    if (!expected.routes || *expected.routes == 0) {
        GTEST_SKIP() << "no routes in the file, or not counted";
    }
    // Two hops: the source becomes plans in ".rte", and those plans become GPX so gpxpy can count
    // the "rte" elements; a route lost in either hop shows up here.
    const std::string plans = dir.file("plans.rte");
    const Command read = convert(source(), plans);
    ASSERT_EQ(read.exitCode(), 0) << read.output;
    const Command written = convert(plans, dir.file("plans.gpx"));
    ASSERT_EQ(written.exitCode(), 0) << written.output;
    const auto routes = gpxpySummary(dir.file("plans.gpx"), "rte");
    ASSERT_EQ(static_cast<int>(routes.size()), *expected.routes);
    int points = 0;
    for (const auto& route : routes) {
        // Field 2 of each route line is that route's point count.
        points += std::stoi(route.at(2));
    }
    EXPECT_EQ(points, *expected.routePoints);
}

TEST_P(ForeignFileTest, WaypointsComeOutAsPois) {
    const Expected& expected = GetParam();
    if (!expected.waypoints || *expected.waypoints == 0) {
        GTEST_SKIP() << "no waypoints in the file, or not counted";
    }
    // As with routes, waypoints go through ".wpt" and back to GPX so that what survives the POI
    // file is counted.
    const std::string pois = dir.file("pois.wpt");
    const Command read = convert(source(), pois);
    ASSERT_EQ(read.exitCode(), 0) << read.output;
    const Command written = convert(pois, dir.file("pois.gpx"));
    ASSERT_EQ(written.exitCode(), 0) << written.output;
    EXPECT_EQ(static_cast<int>(gpxpySummary(dir.file("pois.gpx"), "wpt").size()),
              *expected.waypoints);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ForeignFileTest, ::testing::ValuesIn(readManifest()),
                         [](const ::testing::TestParamInfo<Expected>& info) {
                             return testing_support::testNameOf(info.param.file);
                         });

// Checks single values of chosen points rather than a whole file's totals.
class ForeignValuesTest : public ::testing::Test {
  protected:
    Command convert(const std::string& in, const std::string& out) const {
        return run(shellQuoted(TRAMOR_CLI) + " convert " + shellQuoted(in) + " " +
                   shellQuoted(out) + " --tz 0");
    }

    // The track points of a corpus file as gpxpy reads them from the GPX we write.
    std::vector<std::vector<std::string>> pointsOf(const std::string& file) {
        // Each call writes the same points.gpx, replacing the previous one; a failed conversion is
        // only recorded, and the caller's size check then stops the case.
        const std::string out = dir.file("points.gpx");
        const Command result = convert(kCorpus + "/" + file, out);
        EXPECT_EQ(result.exitCode(), 0) << result.output;
        return gpxpySummary(out, "pt", true);
    }

    TempDir dir;
};

// Fields of a "pt" line: latitude, longitude, elevation, time, heart rate, speed.
TEST_F(ForeignValuesTest, TimesWithOffsetsFractionsOrNoZoneAreReadAsUtc) {
    // point is a zero-based index over all track points of the file, in order; the offset in the
    // comment is taken off, so 09:00:00+0200 reads as 07:00:00Z.
    const struct {
        std::string file;
        std::size_t point;
        std::string time;
    } cases[] = {
        {"gpxpy/mixed-times.gpx", 0, "2024-06-01T07:00:00Z"},  // 09:00:00+0200
        {"gpxpy/mixed-times.gpx", 5, "2024-06-01T07:00:25Z"},  // 09:00:25+0200
        {"gpxpy/mixed-times.gpx", 6, "2024-06-01T07:01:00.400Z"},
        {"gpxpy/mixed-times.gpx", 7, "2024-06-01T07:01:01.600Z"},
        {"gdal/zones.gpx", 2, "2024-06-01T07:00:10Z"},          // 09:00:10+02:00
        {"gdal/zones.gpx", 3, "2024-06-01T07:01:00Z"},          // no zone
        {"gpsbabel/gx-track.kml", 21, "2024-06-01T07:01:45Z"},  // last <when> of the walk
        {"hand/multitrack.kml", 4, "2024-06-04T06:05:00Z"},     // the second lap's first
    };
    for (const auto& c : cases) {
        const auto points = pointsOf(c.file);
        ASSERT_GT(points.size(), c.point) << c.file;
        // Field 4 of a point line is its time as UTC text; fractions of a second are kept to
        // milliseconds.
        EXPECT_EQ(points[c.point].at(4), c.time) << c.file << " point " << c.point;
    }
}

TEST_F(ForeignValuesTest, HeartRatesAndSpeedsKeepTheirValues) {
    const struct {
        std::string file;
        std::size_t point;
        std::string heart;
        // A negative speed marks that field 6 must be empty.
        double speed;  // m/s; negative when the point has none
    } cases[] = {
        {"gpxpy/clean.gpx", 0, "90", 1.2},              // TrackPointExtension v2
        {"gpxpy/clean.gpx", 41, "158", 6.9},            // the ride's last point
        {"gpxpy/mixed-times.gpx", 22, "", -1},          // v1, the strap's gap
        {"gpxpy/mixed-times.gpx", 23, "145", -1},       // v1
        {"gpsbabel/garmin-ext.gpx", 1, "93", -1},       // GPSBabel's v1
        {"gpsbabel/ride-gpx10.gpx", 3, "", 5.3},        // GPX 1.0 <speed>
        {"gpsbabel/ride-gx-track.kml", 19, "158", -1},  // gx:SimpleArrayData
        {"hand/multitrack.kml", 7, "135", -1},          // gx:MultiTrack
    };
    for (const auto& c : cases) {
        const auto points = pointsOf(c.file);
        ASSERT_GT(points.size(), c.point) << c.file;
        const auto& point = points[c.point];
        EXPECT_EQ(point.at(5), c.heart) << c.file << " point " << c.point;
        if (c.speed < 0) {
            EXPECT_EQ(point.at(6), "") << c.file << " point " << c.point;
        } else {
            ASSERT_NE(point.at(6), "") << c.file << " point " << c.point;
            // The device keeps 0.1 km/h.
            EXPECT_NEAR(std::stod(point.at(6)), c.speed, 0.05 / 3.6 + 1e-9) << c.file;
        }
    }
}

TEST_F(ForeignValuesTest, PointsOnTheEquatorAndThePrimeMeridianAreKeptExactly) {
    // The GPX and KML versions of the same points must give the same ".trk" rows; the output name
    // is reused, so the second file's result replaces the first's.
    for (const std::string file : {"hand/zero-lines.gpx", "hand/zero-lines.kml"}) {
        const std::string out = dir.file("zero.trk");
        const Command result = convert(kCorpus + "/" + file, out);
        ASSERT_EQ(result.exitCode(), 0) << result.output;
        const auto read = files::readTrackFile(out);
        ASSERT_TRUE(read.status.ok()) << read.status.detail;
        // One row per point across both tracks; column 1 is latitude and column 2 longitude, at
        // five decimals.
        ASSERT_EQ(read.tracks.rows.size(), 14u) << file;
        // Greenwich's fifth point lies on longitude 0, Equator's third on latitude 0.
        EXPECT_EQ(read.tracks.rows[4][1], "51.47780") << file;
        EXPECT_EQ(read.tracks.rows[4][2], "0.00000") << file;
        // The neighbouring point just west of the meridian must keep its minus sign at five
        // decimals, as must the point just south of the equator checked last.
        EXPECT_EQ(read.tracks.rows[3][2], "-0.00010") << file;
        EXPECT_EQ(read.tracks.rows[11][1], "0.00000") << file;
        EXPECT_EQ(read.tracks.rows[11][2], "8.03000") << file;
        EXPECT_EQ(read.tracks.rows[9][1], "-0.00020") << file;
    }
}

// The line (from 1) on which `needle` first occurs in `text`.
int lineOf(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST_F(ForeignValuesTest, OneBadValueFailsTheFileNamingTheLineAndTheValueAndWritesNothing) {
    const struct {
        std::string file;
        std::string good;  // its first occurrence is replaced by `bad`; may start a line
        std::string bad;
        std::string value;  // what the message quotes
        std::string out;
    } cases[] = {
        {"gpxpy/clean.gpx", "lat=\"47.3502\"", "lat=\"abc\"", "abc", "x.trk"},
        {"gpxpy/clean.gpx", "<time>2024-06-02T16:30:04Z", "<time>yesterday", "yesterday", "x.kml"},
        {"gpsbabel/gx-track.kml", "<when>2024-06-01T07:00:10Z", "<when>yesterday", "yesterday",
         "x.gpx"},
        // The walk's "Path" line, not the point placemark of the same point.
        {"gpsbabel/default.kml", "\n8.490300,47.350200,501.50", "\n8.490300,abc,501.50", "abc",
         "x.gpx"},
        {"gpsbabel/gx-track.kml", "<gx:coord>8.490300 47.350200", "<gx:coord>8.490300 abc", "abc",
         "x.trk"},
    };
    for (const auto& c : cases) {
        std::string text = TempDir::read(kCorpus + "/" + c.file);
        // A needle starting with '\n' is found at the newline ending the line before, so its value
        // sits one line further.
        const int line = lineOf(text, c.good) + (c.good.front() == '\n' ? 1 : 0);
        // Replaces the same first occurrence that lineOf found, so the line expected in the
        // message is the line changed.
        text.replace(text.find(c.good), c.good.size(), c.bad);
        // The message must name this "bad-" file, not the corpus file it was copied from.
        const std::string name = "bad-" + std::filesystem::path(c.file).filename().string();
        const std::string in = dir.write(name, text);
        // The outputs differ among the cases, so writers of several formats are each shown to
        // leave no file after a failed read.
        const std::string out = dir.file(c.out);
        const Command result = convert(in, out);
        EXPECT_EQ(result.exitCode(), 1) << c.file << ": " << result.output;
        EXPECT_NE(result.output.find(name + ", line " + std::to_string(line)), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("\"" + c.value + "\""), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.file;
    }
}

}  // namespace
}  // namespace tramor
