// The GPX and KML files we write, checked by other programs: the schemas with
// their Garmin and Google extensions (xmllint), gpxpy, GPSBabel and GDAL's
// ogrinfo read back the points, times, elevations, heart rates and names of the
// device's files; and round trips through GPX and KML keep what the device holds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "files/native_files.h"
#include "fixtures/device_content.h"
#include "integration/gpx_summary.h"
#include "integration/track_count.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::gpxpySummary;
using testing_support::listedTracks;
using testing_support::run;
using testing_support::shellQuoted;
using testing_support::splitFields;
using testing_support::TempDir;

constexpr std::uint32_t kSeed = 6;

// Turns encoded bytes into a string for writing to a file.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// "2026/5/2  6:0:0" (the zone is 0 here) as "2026-05-02T06:00:00Z".
std::string utcText(const std::string& cell) {
    // Fields that sscanf cannot match stay 0. A malformed cell therefore prints as zeros instead
    // of leaving garbage.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(cell.c_str(), "%d/%d/%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour,
                  minute, second);
    return buffer;
}

class OurFilesTest : public ::testing::Test {
  protected:
    // Writes a track file, a plans file and a POI file from seeded content. The track file is read
    // back as `device`, the reference every test compares against.
    void SetUp() override {
        const auto content = sim::generateContent(kSeed, 2);
        trk = dir.write("device.trk", sim::trackFileOf(content.tracks, 0));
        rte = dir.write("device.rte", text(sim::encodeMultiPlanImage(content.plans)));
        wpt = dir.write("device.wpt", text(sim::encodePoiRecords(content.pois, true)));
        const auto read = files::readTrackFile(trk);
        ASSERT_TRUE(read.status.ok()) << read.status.detail;
        device = read.tracks;
    }

    void convert(const std::string& in, const std::string& out) const {
        const Command result = run(shellQuoted(TRAMOR_CLI) + " convert " + shellQuoted(in) + " " +
                                   shellQuoted(out) + " --tz 0");
        ASSERT_EQ(result.exitCode(), 0) << in << " -> " << out << ": " << result.output;
    }

    std::string converted(const std::string& in, const std::string& name) const {
        const std::string out = dir.file(name);
        convert(in, out);
        return out;
    }

    std::string trackName(int track) const { return device.infos[track].nameUtf8(); }

    TempDir dir;
    std::string trk, rte, wpt;
    files::TrackSet device;
};

TEST_F(OurFilesTest, OurGpxAndKmlValidateAgainstTheSchemasWithTheirExtensions) {
    const std::string schemas = TRAMOR_SCHEMA_DIR;
    const std::string gpxSchema = schemas + "/gpx11-with-trackpointextension.xsd";
    const std::string kmlSchema = schemas + "/kml22gx.xsd";
    // Each of the three inputs is converted to both GPX and KML, so xmllint checks six files.
    for (const auto& [in, kind] : {std::pair{trk, "tracks"}, {rte, "plans"}, {wpt, "pois"}}) {
        for (const auto& [extension, schema] :
             {std::pair{".gpx", gpxSchema}, std::pair{".kml", kmlSchema}}) {
            const std::string out = converted(in, std::string(kind) + extension);
            const Command valid =
                run("xmllint --noout --schema " + shellQuoted(schema) + " " + shellQuoted(out));
            EXPECT_EQ(valid.exitCode(), 0) << out << ":\n" << valid.output;
        }
    }
}

TEST_F(OurFilesTest, GpxpyReadsEveryPointOfOurGpxAsTheDeviceHoldsIt) {
    const std::string gpx = converted(trk, "tracks.gpx");
    const auto tracks = gpxpySummary(gpx, "trk");
    ASSERT_EQ(static_cast<int>(tracks.size()), listedTracks(device));
    for (int t = 0; t < listedTracks(device); ++t) {
        EXPECT_EQ(tracks[t].at(1), trackName(t));
    }
    // Each point row has latitude, longitude, elevation, time, heart rate and speed in columns 1
    // to 6. Device rows hold time, latitude, longitude, elevation, speed and heart rate in columns
    // 0 to 5.
    const auto points = gpxpySummary(gpx, "pt", true);
    ASSERT_EQ(points.size(), device.rows.size());
    bool anyHeartRate = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& row = device.rows[i];
        const auto& point = points[i];
        ASSERT_EQ(point.at(1), row[1]) << "point " << i;
        ASSERT_EQ(point.at(2), row[2]) << "point " << i;
        ASSERT_NEAR(std::stod(point.at(3)), std::stod(row[3]), 0.05) << "point " << i;
        ASSERT_EQ(point.at(4), utcText(row[0])) << "point " << i;
        // The device stores "0" for no heart rate. gpxpy reports an absent value as an empty
        // string.
        ASSERT_EQ(point.at(5), row[5] == "0" ? "" : row[5]) << "point " << i;
        ASSERT_NE(point.at(6), "") << "point " << i;
        // gpxpy gives speed in m/s and the device gives km/h, so multiplying by 3.6 converts it: 5
        // m/s becomes 18 km/h. The 1e-9 keeps a difference of exactly 0.05 inside the tolerance.
        ASSERT_NEAR(std::stod(point.at(6)) * 3.6, std::stod(row[4]), 0.05 + 1e-9) << "point " << i;
        anyHeartRate = anyHeartRate || row[5] != "0";
    }
    EXPECT_TRUE(anyHeartRate) << "the fixture should hold a heart-rate track";
}

// Points as GPSBabel reads them: one map of column name to value per point.
std::vector<std::map<std::string, std::string>> gpsbabelPoints(const std::string& format,
                                                               const std::string& path) {
    // `-t` makes GPSBabel read tracks, and `unicsv` writes one header line and then one point per
    // line.
    const Command result =
        run("gpsbabel -t -i " + format + " -f " + shellQuoted(path) + " -o unicsv -F -");
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    std::istringstream in(result.output);
    std::string line;
    std::getline(in, line);
    // GPSBabel ends its lines with CR LF.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const auto header = splitFields(line, ',');
    std::vector<std::map<std::string, std::string>> points;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto fields = splitFields(line, ',');
        auto& point = points.emplace_back();
        // Columns past either the header or the row are ignored. A short row simply lacks those
        // keys.
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) {
            point[header[i]] = fields[i];
        }
    }
    return points;
}

TEST_F(OurFilesTest, GpsbabelReadsOurGpxAndKmlPointForPoint) {
    const std::string gpx = converted(trk, "tracks.gpx");
    const std::string kml = converted(trk, "tracks.kml");
    for (const auto& [format, path] : {std::pair{"gpx", gpx}, std::pair{"kml", kml}}) {
        auto points = gpsbabelPoints(format, path);
        if (std::string_view(format) == "kml") {
            // GPSBabel reads each track of our KML twice: the line every viewer
            // draws (no times) and its timed twin, which must match point for point.
            ASSERT_EQ(points.size(), 2 * device.rows.size());
            std::erase_if(points, [](auto& point) { return point["Time"].empty(); });
        }
        ASSERT_EQ(points.size(), device.rows.size()) << format;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& row = device.rows[i];
            auto point = points[i];
            // 0.000006 degrees is just above the device's 1e-5 resolution halved.
            ASSERT_NEAR(std::stod(point["Latitude"]), std::stod(row[1]), 0.000006) << format << i;
            ASSERT_NEAR(std::stod(point["Longitude"]), std::stod(row[2]), 0.000006) << format << i;
            ASSERT_NEAR(std::stod(point["Altitude"]), std::stod(row[3]), 0.05) << format << i;
            // GPSBabel writes "2026/05/02" and "06:00:00".
            const std::string time = utcText(row[0]);
            // The date is rebuilt from the UTC text's characters 0 to 3, 5 to 6 and 8 to 9, and
            // the time from characters 11 to 18.
            ASSERT_EQ(point["Date"],
                      time.substr(0, 4) + "/" + time.substr(5, 2) + "/" + time.substr(8, 2))
                << format << i;
            ASSERT_EQ(point["Time"], time.substr(11, 8)) << format << i;
            // GPSBabel 1.8.0 reads no heart rate from any gx:Track, its own included.
            if (std::string_view(format) == "gpx" && row[5] != "0") {
                ASSERT_EQ(point["Heartrate"], row[5]) << format << i;
            }
        }
    }
}

TEST_F(OurFilesTest, OgrinfoReadsOurGpxPointsAndOurKmlNames) {
    const std::string gpx = converted(trk, "tracks.gpx");
    const Command points = run("ogrinfo -ro -q " + shellQuoted(gpx) + " track_points");
    ASSERT_EQ(points.exitCode(), 0) << points.output;
    std::size_t features = 0;
    // Counts every occurrence of the feature header. Searching again from `at + 1` moves past each
    // match.
    for (std::size_t at = points.output.find("OGRFeature(track_points)"); at != std::string::npos;
         at = points.output.find("OGRFeature(track_points)", at + 1)) {
        ++features;
    }
    EXPECT_EQ(features, device.rows.size());
    // The first point: "2026/5/2  6:0:0" at 410 m in the fixture.
    const std::string first = utcText(device.rows[0][0]);
    EXPECT_NE(
        points.output.find("time (DateTime) = " + first.substr(0, 4) + "/" + first.substr(5, 2) +
                           "/" + first.substr(8, 2) + " " + first.substr(11, 8) + "+00"),
        std::string::npos);
    // ogrinfo prints the elevation as a whole number, so the fixture's elevation is rounded the
    // same way.
    EXPECT_NE(points.output.find("ele (Real) = " +
                                 std::to_string(std::lround(std::stod(device.rows[0][3])))),
              std::string::npos);

    const std::string kml = converted(trk, "tracks.kml");
    const Command names = run("ogrinfo -ro -q -al " + shellQuoted(kml));
    ASSERT_EQ(names.exitCode(), 0) << names.output;
    for (int t = 0; t < listedTracks(device); ++t) {
        // The trailing newline keeps a name from matching as the prefix of a longer one.
        EXPECT_NE(names.output.find("Name (String) = " + trackName(t) + "\n"), std::string::npos)
            << trackName(t);
    }
}

// Rows equal within what the device keeps: 1e-5 degrees, 0.1 m, 0.1 km/h.
void expectSameTracks(const files::TrackSet& expected, const files::TrackSet& actual,
                      const std::string& via) {
    ASSERT_EQ(listedTracks(actual), listedTracks(expected)) << via;
    for (int t = 0; t < listedTracks(expected); ++t) {
        EXPECT_EQ(actual.infos[t].nameUtf8(), expected.infos[t].nameUtf8()) << via;
        EXPECT_EQ(actual.infos[t].pointCount, expected.infos[t].pointCount) << via;
    }
    ASSERT_EQ(actual.rows.size(), expected.rows.size()) << via;
    for (std::size_t i = 0; i < expected.rows.size(); ++i) {
        const auto& want = expected.rows[i];
        const auto& got = actual.rows[i];
        // Both times go through utcText, so cells that differ only in padding compare equal.
        ASSERT_EQ(utcText(got[0]), utcText(want[0])) << via << " row " << i;
        ASSERT_EQ(got[1], want[1]) << via << " row " << i;
        ASSERT_EQ(got[2], want[2]) << via << " row " << i;
        ASSERT_NEAR(std::stod(got[3]), std::stod(want[3]), 0.05) << via << " row " << i;
        ASSERT_NEAR(std::stod(got[4]), std::stod(want[4]), 0.05 + 1e-9) << via << " row " << i;
        ASSERT_EQ(got[5], want[5]) << via << " row " << i;
    }
}

TEST_F(OurFilesTest, TracksComeBackFromGpxAndKmlAsTheDeviceWroteThem) {
    // The round trip converts native to GPX or KML and back to native. The result must match the
    // device within its resolution.
    for (const std::string via : {"gpx", "kml"}) {
        const std::string middle = converted(trk, "tracks." + via);
        const std::string back = converted(middle, "back-from-" + via + ".trk");
        const auto read = files::readTrackFile(back);
        ASSERT_TRUE(read.status.ok()) << read.status.detail;
        expectSameTracks(device, read.tracks, via);
    }
}

// Plans and POIs as gpxpy reads them from the GPX we write of them, every line.
std::vector<std::vector<std::string>> plansAndPois(const std::string& gpx) {
    // Concatenates route, route-point and waypoint lines, so a plans file and a POI file are
    // compared in the same form.
    auto lines = gpxpySummary(gpx, "rte", true);
    for (const char* kind : {"rpt", "wpt"}) {
        const auto more = gpxpySummary(gpx, kind, true);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

TEST_F(OurFilesTest, PlansAndPoisComeBackFromGpxAndKmlWithTheirNamesPlacesAndTypes) {
    for (const auto& [in, kind] : {std::pair{rte, "rte"}, std::pair{wpt, "wpt"}}) {
        // The reference is the input converted straight to GPX.
        const auto original = plansAndPois(converted(in, std::string("original-") + kind + ".gpx"));
        ASSERT_FALSE(original.empty()) << kind;
        for (const std::string via : {"gpx", "kml"}) {
            const std::string middle = converted(in, std::string("middle-") + kind + "." + via);
            // Each input goes through GPX or KML and back to its own native format. It is then
            // converted to GPX again and must match the reference line for line.
            const std::string back = converted(middle, "back-" + via + "." + kind);
            EXPECT_EQ(plansAndPois(converted(back, "back-" + via + "-" + kind + ".gpx")), original)
                << kind << " through " << via;
        }
    }
}

}  // namespace
}  // namespace tramor
