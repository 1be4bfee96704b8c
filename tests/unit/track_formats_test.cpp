// The table of track formats: a file is read by the reader its extension
// names, or its first bytes show; TCX is read and written, KMZ read from its
// zip; a file of no format read gets one sentence naming those that are.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "files/tcx.h"
#include "files/track_conversion.h"
#include "files/track_formats.h"
#include "files/xml_time.h"
#include "support/collecting_sink.h"
#include "support/temp_dir.h"

namespace tramor::files {
namespace {

using namespace std::chrono;
using testing_support::CollectingSink;
using testing_support::TempDir;

std::string tcxWith(const std::string& activities) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"
 xmlns:ns3="http://www.garmin.com/xmlschemas/ActivityExtension/v2">
)" + activities +
           "\n</TrainingCenterDatabase>\n";
}

// The time goes first, then the caller's child elements as given.
std::string trackpoint(const std::string& time, const std::string& inside) {
    return "<Trackpoint><Time>" + time + "</Time>" + inside + "</Trackpoint>";
}

std::string placed(double latitude, double longitude) {
    // Ten significant digits keep values such as 46.50001 exact enough to compare after they are
    // read back.
    std::ostringstream text;
    text.precision(10);
    text << "<Position><LatitudeDegrees>" << latitude << "</LatitudeDegrees><LongitudeDegrees>"
         << longitude << "</LongitudeDegrees></Position>";
    return text.str();
}

// A ride of two laps; the second was paused once, so it has two Tracks.
const std::string kRide = tcxWith(
    R"(<Activities><Activity Sport="Biking">
<Id>2024-06-01T12:00:00Z</Id>
<Lap StartTime="2024-06-01T12:00:00Z"><TotalTimeSeconds>2</TotalTimeSeconds>
<Track>)" +
    trackpoint("2024-06-01T12:00:00Z", placed(46.5, 7.5) +
                                           "<AltitudeMeters>500.5</AltitudeMeters>"
                                           "<HeartRateBpm><Value>120</Value></HeartRateBpm>"
                                           "<Cadence>85</Cadence>"
                                           "<Extensions><ns3:TPX><ns3:Speed>5.5</ns3:Speed>"
                                           "<ns3:Watts>210</ns3:Watts></ns3:TPX></Extensions>") +
    trackpoint("2024-06-01T12:00:01.250Z", "<HeartRateBpm><Value>121</Value></HeartRateBpm>") +
    trackpoint("2024-06-01T12:00:02Z", placed(46.50001, 7.50001)) + R"(</Track>
</Lap>
<Lap StartTime="2024-06-01T12:00:03Z">
<Track>)" +
    trackpoint("2024-06-01T12:00:03Z", placed(46.50002, 7.50002)) + R"(</Track><Track>)" +
    trackpoint(
        "2024-06-01T12:10:00Z",
        placed(46.6, 7.6) +
            "<Extensions><TPX xmlns=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">"
            "<RunCadence>88</RunCadence></TPX></Extensions>") +
    R"(</Track></Lap></Activity></Activities>)");

TEST(TcxFilesTest, ActivitiesAreReadWithTheirLapsPausesAndChannels) {
    TempDir dir;
    CollectingSink sink;
    const ReadStatus status = readTrackTcx(dir.write("ride.tcx", kRide), sink);
    ASSERT_TRUE(status.ok()) << status.detail;
    EXPECT_NE(status.warning.find("ride.tcx, line 7: a point without a position was left out"),
              std::string::npos)
        << status.warning;
    ASSERT_EQ(sink.tracks.size(), 1u);
    EXPECT_EQ(sink.tracks[0].name, "2024-06-01T12:00:00Z");
    const auto& points = sink.tracks[0].points;
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].time, tracks::PointTime(sys_days(2024y / June / 1) + hours(12)));
    EXPECT_DOUBLE_EQ(points[0].latitude, 46.5);
    EXPECT_EQ(points[0].elevation, 500.5);
    EXPECT_EQ(points[0].heartRate, 120);
    EXPECT_EQ(points[0].cadence, 85);
    EXPECT_EQ(points[0].power, 210);
    // TCX gives speed in metres per second and the point holds km/h: 5.5 m/s times 3.6 is 19.8
    // km/h.
    EXPECT_DOUBLE_EQ(*points[0].speedKmh, 5.5 * 3.6);
    EXPECT_DOUBLE_EQ(points[1].longitude, 7.50001);
    // This cadence comes from RunCadence in a TPX element using a default namespace rather than
    // the ns3 prefix, so the extension is matched by its namespace.
    EXPECT_EQ(points[3].cadence, 88);
    // The second lap goes on from the first; its second Track follows a pause.
    EXPECT_FALSE(points[2].startsSegment);
    EXPECT_TRUE(points[3].startsSegment);
}

// Each file must fail, with the given sentence inside the detail. The first has points but no
// positions and gives their count. The last names the file, line, track and point, counting from
// 1.
TEST(TcxFilesTest, FilesThatHoldNoTrackSayWhy) {
    struct Case {
        std::string text;
        std::string said;
    };
    const Case cases[] = {
        {tcxWith(
             "<Activities><Activity Sport=\"Other\"><Id>2024-06-01T12:00:00Z</Id><Lap><Track>" +
             trackpoint("2024-06-01T12:00:00Z", "<HeartRateBpm><Value>99</Value></HeartRateBpm>") +
             "</Track></Lap></Activity></Activities>"),
         "holds no track with positions: its 1 points have none (an indoor activity?)."},
        {tcxWith("<Workouts/>"), "holds no activity or course with points."},
        {"<gpx/>", "is not a TCX file."},
        {tcxWith("<Activities><Activity><Lap><Track>" + trackpoint("yesterday", placed(1, 2)) +
                 "</Track></Lap></Activity></Activities>"),
         "a.tcx, line 4: track 1, point 1: the time \"yesterday\" is not a valid time."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CollectingSink sink;
        const ReadStatus status = readTrackTcx(dir.write("a.tcx", c.text), sink);
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.detail.find(c.said), std::string::npos) << status.detail;
    }
}

// The longitude is fixed; the time is midnight on 1 June 2024 plus the given offset.
tracks::TrackPoint pointAt(double latitude, seconds after, bool startsSegment = false) {
    tracks::TrackPoint point;
    point.latitude = latitude;
    point.longitude = 8.25;
    point.time = tracks::PointTime(sys_days(2024y / June / 1) + after);
    point.startsSegment = startsSegment;
    return point;
}

// Calls go beginTrack, then point for each point, then endTrack and finish; anything TCX cannot
// hold is reported through notices. The untimed point carried the segment start, yet the 600 s
// point is read back with startsSegment set, so the start moves to the next kept point. The lap
// time is 0.3 s to 10 s, which is 9.7 s, plus 600 s to 610 s, which is 10 s, giving 19.7; the 590
// s pause is left out.
TEST(TcxFilesTest, WrittenTracksReadBackWithTheirSegmentsChannelsAndLapTotals) {
    std::ostringstream out;
    TcxTrackWriter writer(out);
    writer.beginTrack("Evening <ride>");
    tracks::TrackPoint first = pointAt(47.1234567, seconds(0));
    first.heartRate = 130.4;
    first.cadence = 90;
    first.power = 250;
    first.speedKmh = 18;
    first.elevation = 410.25;
    first.temperature = 21;
    // The extra 300 ms checks that fractions of a second survive writing and reading back.
    first.time = *first.time + milliseconds(300);
    writer.point(first);
    writer.point(pointAt(47.1244567, seconds(10)));
    tracks::TrackPoint untimed = pointAt(47.2, seconds(0), true);
    untimed.time.reset();
    writer.point(untimed);
    writer.point(pointAt(47.1254567, seconds(600)));
    writer.point(pointAt(47.1264567, seconds(610)));
    writer.endTrack();
    writer.finish();
    const std::string text = out.str();
    // The lap's totals leave out the pause between the segments.
    EXPECT_NE(text.find("<TotalTimeSeconds>19.700</TotalTimeSeconds>"), std::string::npos) << text;
    // The track's name is written as Notes, with < and > escaped.
    EXPECT_NE(text.find("<Notes>Evening &lt;ride&gt;</Notes>"), std::string::npos);
    EXPECT_EQ(writer.notices(),
              (std::vector<std::string>{
                  "1 point(s) without a time were left out: TCX holds only timed points.",
                  "1 temperature reading(s) were left out: TCX holds no temperature."}));

    CollectingSink sink;
    const ReadStatus status = readTrackTcxText("back.tcx", text, sink);
    ASSERT_TRUE(status.ok()) << status.detail;
    ASSERT_EQ(sink.tracks.size(), 1u);
    const auto& points = sink.tracks[0].points;
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].time, first.time);
    EXPECT_DOUBLE_EQ(points[0].latitude, 47.1234567);
    EXPECT_EQ(points[0].elevation, 410.25);
    // 130.4 reads back as 130, since TCX holds whole beats per minute.
    EXPECT_EQ(points[0].heartRate, 130);
    EXPECT_EQ(points[0].cadence, 90);
    EXPECT_EQ(points[0].power, 250);
    EXPECT_DOUBLE_EQ(*points[0].speedKmh, 18);
    EXPECT_FALSE(points[1].startsSegment);
    EXPECT_TRUE(points[2].startsSegment);
    EXPECT_FALSE(points[3].startsSegment);
}

// A zip archive of the entries given as (name, content).
std::string zipOf(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        // With freep 0, libzip does not free the buffer and reads it only at zip_close, so the
        // entry strings must outlive that call; here they belong to the caller.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

// A zip archive whose one entry's compressed bytes were changed after it was
// written: its checksum no longer matches.
std::string damagedZip(const std::string& path, const std::string& content) {
    // The archive holds one entry, doc.kml. The loop flips 20 bytes inside its compressed data,
    // and the 4000-character content makes sure the data reaches past byte 60.
    std::string bytes = TempDir::read(zipOf(path, {{"doc.kml", content}}));
    // The local header is 30 bytes and the name 7: the compressed data follows.
    for (std::size_t i = 40; i < 60; ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string kmlLine(const std::string& name) {
    // One Placemark with a two-point LineString, given as longitude,latitude,elevation.
    return R"(<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Placemark><name>)" + name +
           "</name><LineString><coordinates>7.1,46.1,400 7.2,46.2,410</coordinates>"
           "</LineString></Placemark></Document></kml>";
}

TEST(KmzFilesTest, TheDocumentInsideIsReadAndWhatIsNotOneIsNamed) {
    TempDir dir;
    struct Case {
        std::string path;
        std::string track;  // the track read; empty when the file is refused
        std::string said;
    };
    // doc.kml is chosen over another KML entry even when that entry comes first. Without a
    // doc.kml, an entry ending in capital .KML is still read. Other cases cover an archive with no
    // KML, plain KML under a .kmz name, an XML error cited as archive/entry and line, a missing
    // file, and a checksum mismatch reported as damaged.
    const Case cases[] = {
        {zipOf(dir.file("both.kmz"), {{"files/other.kml", kmlLine("other")},
                                      {"doc.kml", kmlLine("doc")},
                                      {"files/photo.jpg", "JPEG"}}),
         "doc", ""},
        {zipOf(dir.file("first.kmz"), {{"a.txt", "x"}, {"trip.KML", kmlLine("trip")}}), "trip", ""},
        {zipOf(dir.file("none.kmz"), {{"a.txt", "x"}}), "", "is a zip archive without a KML"},
        {dir.write("text.kmz", kmlLine("plain")), "", "is not a KMZ file"},
        {zipOf(dir.file("broken.kmz"), {{"doc.kml", "<kml><Document>"}}), "",
         "broken.kmz/doc.kml, line 1"},
        {dir.file("missing.kmz"), "", "does not exist"},
        {damagedZip(dir.file("damaged.kmz"), kmlLine(std::string(4000, 'x'))), "",
         "damaged.kmz/doc.kml is damaged: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CollectingSink sink;
        std::vector<std::string> notices;
        const ReadStatus status = readTrackFormat(c.path, 0, sink, notices);
        // An empty track marks a case that must fail, with its sentence inside the detail.
        if (c.track.empty()) {
            EXPECT_FALSE(status.ok());
            EXPECT_NE(status.detail.find(c.said), std::string::npos) << status.detail;
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.detail;
        ASSERT_EQ(sink.tracks.size(), 1u);
        EXPECT_EQ(sink.tracks[0].name, c.track);
        EXPECT_EQ(sink.tracks[0].points.size(), 2u);
    }
}

// Extensions match whatever their case, as RIDE.TCX shows. A name with no extension, or one that
// names no track format (.xml, .zip, .txt, .bin), is judged by its first bytes instead: a GPX or
// TCX root, a zip archive as kmz, a KML root, or a FIT header. Text matching none of these gives
// no format.
TEST(TrackFormatsTest, AFileIsReadByItsExtensionOrElseByWhatItsFirstBytesShow) {
    TempDir dir;
    const std::string gpx =
        R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">)"
        R"(<trk><trkseg><trkpt lat="1" lon="2"/></trkseg></trk></gpx>)";
    struct Case {
        std::string path;
        const char* format;  // null: no format is read
    };
    const Case cases[] = {
        {dir.write("RIDE.TCX", kRide), "tcx"},
        {dir.write("export.xml", gpx), "gpx"},
        {dir.write("ride", kRide), "tcx"},
        {zipOf(dir.file("trip.zip"), {{"doc.kml", kmlLine("x")}}), "kmz"},
        {dir.write("line.txt", kmlLine("x")), "kml"},
        {dir.write("activity.bin", std::string("\x0e\x10\x2b\x08\0\0\0\0.FIT\0\0", 14)), "fit"},
        {dir.write("notes.txt", "shopping list"), nullptr},
    };
    for (const Case& c : cases) {
        const TrackFormat* format = trackFormatToRead(c.path);
        EXPECT_EQ(format == nullptr ? "none" : std::string(format->extension),
                  c.format == nullptr ? "none" : c.format)
            << c.path;
    }
    CollectingSink sink;
    std::vector<std::string> notices;
    // readTracksOf returns the refusal as one sentence that lists every extension read.
    EXPECT_EQ(readTracksOf(dir.file("notes.txt"), 0, sink, notices),
              dir.file("notes.txt") +
                  " is not a track file: tracks are read from .kml, .trk, .gpx, .kmz, .tcx and "
                  ".fit files.");
    // KMZ and FIT are read only, so trackFormatToWrite returns null for them. convertTracks
    // refuses such an output even when the input, read as TCX by its content, is fine, and lists
    // the extensions it can write.
    EXPECT_EQ(trackFormatToWrite("a.kmz"), nullptr);
    EXPECT_EQ(trackFormatToWrite("a.fit"), nullptr);
    EXPECT_NE(trackFormatToWrite("a.TCX"), nullptr);
    EXPECT_EQ(convertTracks(dir.file("ride"), dir.file("out.kmz"), 0, "").error,
              "cannot write tracks to " + dir.file("out.kmz") +
                  ": they are written to .kml, .trk, .gpx and .tcx files.");
}

}  // namespace
}  // namespace tramor::files
