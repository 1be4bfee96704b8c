// Files of other devices and apps read whole: texts split by comments, CDATA
// and entities, points without a position left out with a warning, segments
// kept from reader to writer, and the channels of bike and foot sensors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "files/gpx.h"
#include "files/kml.h"
#include "files/track_conversion.h"
#include "files/xml_files.h"
#include "files/xml_time.h"
#include "stats/track_stats.h"
#include "support/collecting_sink.h"
#include "support/temp_dir.h"

namespace tramor::files {
namespace {

using namespace std::chrono;
using testing_support::TempDir;

using testing_support::CollectedTrack;
using testing_support::CollectingSink;

std::string gpxWith(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="x" xmlns="http://www.topografix.com/GPX/1/1"
 xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v1"
 xmlns:gpxpx="http://www.garmin.com/xmlschemas/PowerExtension/v1"
 xmlns:gpxdata="http://www.cluetrust.com/XML/GPXDATA/1/0">
)" + body + "\n</gpx>\n";
}

std::string kmlWith(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2"><Document>
)" + body + "\n</Document></kml>\n";
}

class OtherDevicesFilesTest : public ::testing::Test {
  protected:
    // Writes the text into the temporary directory and picks the KML or GPX reader by the path. It
    // keeps the status in the fixture so a test can check its warning after the read.
    CollectingSink read(const std::string& name, const std::string& text) {
        const std::string path = dir.write(name, text);
        CollectingSink sink;
        status = isKmlPath(path) ? readTrackKml(path, sink) : readTrackGpx(path, sink);
        EXPECT_TRUE(status.ok()) << status.detail;
        return sink;
    }
    // The points of `text` after a conversion to `output` and back.
    CollectingSink throughConversion(const std::string& name, const std::string& text,
                                     const std::string& output) {
        const std::string in = dir.write(name, text);
        // The same input file is rewritten on each call, so conversions of one case never mix with
        // an earlier case's output.
        const TrackConversion conversion =
            convertTracks(in, dir.file(output), 0, "https://maps.google.com");
        EXPECT_EQ(conversion.error, "");
        CollectingSink sink;
        const ReadStatus back = isKmlPath(output) ? readTrackKml(dir.file(output), sink)
                                                  : readTrackGpx(dir.file(output), sink);
        EXPECT_TRUE(back.ok()) << back.detail;
        return sink;
    }

    TempDir dir;
    // Each read overwrites this, so a warning check must come right after the read it belongs to.
    ReadStatus status;
};

// 12:00 UTC on 1 June 2024, the first time in the KML and GPX cases below.
const sys_seconds kNoon = sys_days(2024y / June / 1) + hours(12);

// A phone app's flight log had a comment in the middle of its coordinates:
// the text after it is the rest of the line, not something to drop.
TEST_F(OtherDevicesFilesTest, KmlTextsSplitByCommentsCdataAndEntitiesAreReadWhole) {
    // Every split must be joined before parsing. The name pieces give "Flight & back". "12:" and
    // "00:00Z" give one time. The space inside the CDATA around 46.2 separates it from 410. &#44;
    // is a character reference for the comma between 8.5 and 47.5.
    const CollectingSink sink = read("split.kml", kmlWith(R"(
<Placemark><name>Fl<!-- x -->ight &amp; <![CDATA[back]]></name><LineString><coordinates>
8.1,47.1,400 8.2,47.2,410
<!-- logger paused -->
8.3,47.3,420 <![CDATA[8.4,47.4,430]]> 8.5&#44;47.5,440
</coordinates></LineString></Placemark>
<Placemark><name>Timed</name><gx:Track>
<when>2024-06-01T12:<!-- c -->00:00Z</when><when><![CDATA[2024-06-01T12:00:01Z]]></when>
<gx:coord>9.1 <!-- c -->46.1 400</gx:coord><gx:coord>9.2<![CDATA[ 46.2 ]]>410</gx:coord>
<ExtendedData><SchemaData><gx:SimpleArrayData name="heartrate">
<gx:value>1<!-- c -->20</gx:value><gx:value><![CDATA[121]]></gx:value>
</gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track></Placemark>)"));
    // Each Placemark becomes a track of its own: the plain line first, then the timed gx:Track.
    ASSERT_EQ(sink.tracks.size(), 2u);
    EXPECT_EQ(sink.tracks[0].name, "Flight & back");
    ASSERT_EQ(sink.tracks[0].points.size(), 5u);
    // Point 3 came entirely from a CDATA section, and point 4 needed the character reference to
    // split its longitude from its latitude.
    EXPECT_DOUBLE_EQ(sink.tracks[0].points[3].latitude, 47.4);
    EXPECT_DOUBLE_EQ(sink.tracks[0].points[4].longitude, 8.5);
    EXPECT_EQ(sink.tracks[0].points[4].elevation, 440);
    const auto& timed = sink.tracks[1].points;
    ASSERT_EQ(timed.size(), 2u);
    EXPECT_EQ(timed[0].time, kNoon);
    EXPECT_EQ(timed[1].time, kNoon + 1s);
    EXPECT_DOUBLE_EQ(timed[0].latitude, 46.1);
    EXPECT_DOUBLE_EQ(timed[1].latitude, 46.2);
    // "1<!-- c -->20" must give 120, not 1 or 20.
    EXPECT_EQ(timed[0].heartRate, 120);
    EXPECT_EQ(timed[1].heartRate, 121);
}

// A phone app writes an empty gx:coord at every pause, a handheld now and
// then a trkpt without its position: the point goes, its neighbours stay,
// and the warning names the file, the line of the first and the count.
TEST_F(OtherDevicesFilesTest, APointWithoutAPositionIsLeftOutWithAWarning) {
    const CollectingSink kml = read("pauses.kml", kmlWith(R"(<Placemark><gx:Track>
<when>2024-06-01T12:00:00Z</when><when>2024-06-01T12:00:01Z</when>
<when>2024-06-01T12:00:02Z</when><when>2024-06-01T12:00:03Z</when>
<gx:coord>8.1 47.1 400</gx:coord>
<gx:coord/>
<gx:coord>8.3 47.3 420</gx:coord>
<gx:coord> </gx:coord>
<ExtendedData><SchemaData><gx:SimpleArrayData name="cadence">
<gx:value>80</gx:value><gx:value>0</gx:value><gx:value>82</gx:value><gx:value>0</gx:value>
</gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track></Placemark>)"));
    ASSERT_EQ(kml.tracks.size(), 1u);
    const auto& points = kml.tracks[0].points;
    // The arrays stay aligned by index after dropping points: the second kept point is the third
    // entry, so it has the third time and the cadence 82.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].time, kNoon + 2s);
    EXPECT_EQ(points[1].cadence, 82);
    EXPECT_EQ(status.warning,
              dir.file("pauses.kml") +
                  ", line 7: 2 points without a position were left out, the first here.");

    const CollectingSink gpx = read("handheld.gpx", gpxWith(R"(<trk><trkseg>
<trkpt lat="47.1" lon="8.1"/>
<trkpt><ele>400</ele><time>2024-06-01T12:00:01Z</time></trkpt>
<trkpt lat="47.3" lon="8.3"/>
</trkseg></trk>)"));
    ASSERT_EQ(gpx.tracks.size(), 1u);
    EXPECT_EQ(gpx.tracks[0].points.size(), 2u);
    EXPECT_EQ(status.warning,
              dir.file("handheld.gpx") + ", line 8: a point without a position was left out.");

    // What is there and wrong still refuses the file.
    CollectingSink sink;
    // The coordinate order is longitude, latitude, altitude, so 97 is a latitude beyond 90. Unlike
    // an absent position, this refuses the file.
    const ReadStatus wrong = readTrackKml(
        dir.write("wrong.kml",
                  kmlWith("<Placemark><gx:Track><gx:coord>8.1 97 0</gx:coord></gx:Track>"
                          "</Placemark>")),
        sink);
    EXPECT_EQ(wrong.kind, ReadStatus::Kind::Damaged);
}

// Counts the points of each segment. A new count opens at the first point whatever its flag, and
// at every later point marked startsSegment, so 5 points with the flag on index 2 give {2, 3}.
std::vector<std::size_t> segmentLengths(const CollectedTrack& track) {
    std::vector<std::size_t> lengths;
    for (const tracks::TrackPoint& point : track.points) {
        if (lengths.empty() || point.startsSegment) {
            lengths.push_back(0);
        }
        ++lengths.back();
    }
    return lengths;
}

// The empty trkseg between the two filled ones must not produce a segment of length 0, so the
// expected lengths are {2, 3}.
const std::string kTwoSegmentGpx = gpxWith(R"(<trk><name>Hike</name>
<trkseg>
<trkpt lat="47.1" lon="8.1"><time>2024-06-01T12:00:00Z</time></trkpt>
<trkpt lat="47.1001" lon="8.1"><time>2024-06-01T12:00:10Z</time></trkpt>
</trkseg>
<trkseg></trkseg>
<trkseg>
<trkpt lat="47.2" lon="8.2"><time>2024-06-01T13:03:00Z</time></trkpt>
<trkpt lat="47.2001" lon="8.2"><time>2024-06-01T13:03:10Z</time></trkpt>
<trkpt lat="47.2002" lon="8.2"><time>2024-06-01T13:03:20Z</time></trkpt>
</trkseg></trk>)");

// Both the two LineStrings of a MultiGeometry and the two gx:Tracks of a gx:MultiTrack must come
// out as segments of one track each: {2, 3} and {1, 2}.
const std::string kTwoPartKml = kmlWith(R"(
<Placemark><name>Lines</name><MultiGeometry>
<LineString><coordinates>9.1,46.1 9.2,46.2</coordinates></LineString>
<LineString><coordinates>9.3,46.3 9.4,46.4 9.5,46.5</coordinates></LineString>
</MultiGeometry></Placemark>
<Placemark><name>Tracks</name><gx:MultiTrack>
<gx:Track><when>2024-06-01T12:00:00Z</when><gx:coord>8.1 47.1 1</gx:coord></gx:Track>
<gx:Track><when>2024-06-01T12:30:00Z</when><when>2024-06-01T12:30:01Z</when>
<gx:coord>8.2 47.2 1</gx:coord><gx:coord>8.3 47.3 1</gx:coord></gx:Track>
</gx:MultiTrack></Placemark>)");

TEST_F(OtherDevicesFilesTest, SegmentsAreKeptFromReaderToWriter) {
    // The references bind to the namespace-scope strings above, which outlive the loop.
    const struct {
        const char* name;
        const std::string& text;
        std::vector<std::vector<std::size_t>> lengths;  // of each track's segments
    } cases[] = {
        {"segments.gpx", kTwoSegmentGpx, {{2, 3}}},
        {"parts.kml", kTwoPartKml, {{2, 3}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lengthsOf = [](const CollectingSink& sink) {
            std::vector<std::vector<std::size_t>> all;
            for (const CollectedTrack& track : sink.tracks) {
                all.push_back(segmentLengths(track));
            }
            return all;
        };
        // Segments are checked after the plain read and again after each conversion, so both
        // writers and both readers must keep the startsSegment flags.
        EXPECT_EQ(lengthsOf(read(c.name, c.text)), c.lengths);
        for (const char* output : {"out.gpx", "out.kml"}) {
            SCOPED_TRACE(output);
            EXPECT_EQ(lengthsOf(throughConversion(c.name, c.text, output)), c.lengths);
        }
    }
}

// The window's store has no segment column: a segment after the first
// becomes a track of its own, as the device's log starts one where it resumed.
TEST_F(OtherDevicesFilesTest, EachSegmentIsATrackOfItsOwnInTheStore) {
    TrackSet set;
    TrackSetSink sink(set, 0);
    // The sink writes into the store, where the second segment starts a new track row block under
    // the same name.
    ASSERT_TRUE(readTrackGpx(dir.write("segments.gpx", kTwoSegmentGpx), sink).ok());
    ASSERT_EQ(set.trackCount, 2);
    EXPECT_EQ(set.infos[0].nameUtf8(), "Hike");
    EXPECT_EQ(set.infos[1].nameUtf8(), "Hike");
    EXPECT_EQ(set.infos[0].pointCount, 2);
    EXPECT_EQ(set.infos[1].pointCount, 3);
    // The first track holds rows 0 and 1, so the second starts at row 2. Its duration is 13:03:00
    // to 13:03:20, which is 20 seconds.
    EXPECT_EQ(set.infos[1].firstRow, 2);
    EXPECT_EQ(set.infos[1].durationSeconds, 20u);

    // A track of the library keeps its colour in each of its segments.
    TrackSet coloured;
    TrackSetSink store(coloured, 0);
    store.beginTrack("Ride");
    // The colour is given once, before any point, so the split at the second point must copy it
    // into the new track's info.
    store.trackColour(0x0080FF);
    tracks::TrackPoint point;
    point.latitude = 47;
    store.point(point);
    point.startsSegment = true;
    store.point(point);
    store.endTrack();
    ASSERT_EQ(coloured.trackCount, 2);
    EXPECT_EQ(coloured.infos[1].colour, 0x0080FF);
}

// A walk of 1 Hz fixes that wander by a metre or two, as a phone records it
// or GPSBabel writes it (positions to 9 decimals, elevations to the centimetre):
// GPX to GPX to GPX keeps every figure to 0.01 % (it moved the distance by
// 0.5 % and the highest speed by 5 % when positions were cut to 1e-5 degrees).
TEST_F(OtherDevicesFilesTest, AGpxRoundTripKeepsTheStatistics) {
    std::string points;
    // 600 fixes one second apart, each moved by a sine wobble of about a metre so that speed and
    // distance depend on the last decimals.
    for (int i = 0; i < 600; ++i) {
        const double wobble = 0.0000113 * std::sin(i * 1.7);
        std::ostringstream point;
        // std::fixed stays set, so setprecision(2) after the longitude writes the elevation to two
        // decimals while the positions keep nine.
        point << std::fixed << std::setprecision(9) << "<trkpt lat=\""
              << 46.5 + 0.0000127 * i + wobble << "\" lon=\"" << 7.9 + 0.0000093 * i - wobble
              << "\"><ele>" << std::setprecision(2) << 500 + 0.013 * i << "</ele><time>"
              << xmlDateTimeText(kNoon + seconds(i)) << "</time></trkpt>\n";
        points += point.str();
    }
    const std::string walk =
        dir.write("walk.gpx", gpxWith("<trk><trkseg>" + points + "</trkseg></trk>"));
    // Two conversions, so anything the writer rounds away would show in the second reading.
    ASSERT_EQ(convertTracks(walk, dir.file("once.gpx"), 0, "").error, "");
    ASSERT_EQ(convertTracks(dir.file("once.gpx"), dir.file("twice.gpx"), 0, "").error, "");
    const auto statsOf = [](const std::string& path) {
        CollectingSink sink;
        EXPECT_TRUE(readTrackGpx(path, sink).ok());
        return stats::trackStats(sink.tracks.at(0).points);
    };
    const stats::TrackStats before = statsOf(walk);
    const stats::TrackStats after = statsOf(dir.file("twice.gpx"));
    // The tolerance is relative: 1e-4 of the expected value, that is 0.01 %.
    const auto near = [](double a, double b) { EXPECT_NEAR(a, b, 1e-4 * std::abs(b)); };
    near(after.motion.distanceM, before.motion.distanceM);
    near(*after.motion.maxSpeedKmh, *before.motion.maxSpeedKmh);
    // Moving time is compared exactly; it must not change by even one second.
    EXPECT_EQ(after.motion.movingTime, before.motion.movingTime);
    near(after.climb.ascentM, before.climb.ascentM);
}

// One point's channels as they should be read. Speed is compared in km/h after conversion, so a
// file speed of 5 m/s is expected as 18 and 2.5 as 9.
struct ChannelCase {
    const char* extensions;  // of one GPX point, or the arrays of a gx:Track
    std::optional<double> heartRate;
    std::optional<double> cadence;
    std::optional<double> power;
    std::optional<double> temperature;
    std::optional<double> speedKmh;
};

// Speed comes from multiplying by 3.6, so it is compared with a tolerance; the other channels must
// match exactly. The ASSERT on speed only leaves this function, and the caller's test goes on.
void expectChannels(const tracks::TrackPoint& point, const ChannelCase& c) {
    EXPECT_EQ(point.heartRate, c.heartRate);
    EXPECT_EQ(point.cadence, c.cadence);
    EXPECT_EQ(point.power, c.power);
    EXPECT_EQ(point.temperature, c.temperature);
    ASSERT_EQ(point.speedKmh.has_value(), c.speedKmh.has_value());
    if (c.speedKmh) {
        EXPECT_NEAR(*point.speedKmh, *c.speedKmh, 1e-9);
    }
}

TEST_F(OtherDevicesFilesTest, GpxSensorChannelsAreReadUnderEveryNameAndWrittenBack) {
    const std::optional<double> none;
    // The four cases cover the Garmin extension namespaces, the gpxdata names, unprefixed names in
    // mixed case with a speed, and zero power and cadence, which must be kept as 0 and not
    // dropped.
    const ChannelCase cases[] = {
        {"<gpxtpx:TrackPointExtension><gpxtpx:atemp>21.5</gpxtpx:atemp><gpxtpx:hr>140</gpxtpx:hr>"
         "<gpxtpx:cad>88</gpxtpx:cad></gpxtpx:TrackPointExtension>"
         "<gpxpx:PowerExtension><gpxpx:PowerInWatts>251</gpxpx:PowerInWatts>"
         "</gpxpx:PowerExtension>",
         140, 88, 251, 21.5, none},
        {"<gpxdata:hr>130</gpxdata:hr><gpxdata:cadence>90</gpxdata:cadence>"
         "<gpxdata:temp>-3</gpxdata:temp>",
         130, 90, none, -3, none},
        {"<power>300</power><heartrate>150</heartrate><Cadence>70</Cadence>"
         "<Temperature>30</Temperature><speed>5</speed>",
         150, 70, 300, 30, 18},
        {"<HR>99</HR><watts>0</watts><cad>0</cad>", 99, 0, 0, none, none},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.extensions);
        // KML keeps the channels in the timed twin: the point has a time.
        const std::string gpx = gpxWith(
            std::string("<trk><trkseg><trkpt lat=\"47\" lon=\"8\"><time>2024-06-01T12:00:00Z"
                        "</time><extensions>") +
            c.extensions + "</extensions></trkpt></trkseg></trk>");
        const CollectingSink sink = read("sensors.gpx", gpx);
        ASSERT_EQ(sink.tracks.size(), 1u);
        expectChannels(sink.tracks[0].points.at(0), c);
        // Each channel must survive a write to GPX and to KML as well as the plain read.
        for (const char* output : {"out.gpx", "out.kml"}) {
            SCOPED_TRACE(output);
            const CollectingSink back = throughConversion("sensors.gpx", gpx, output);
            ASSERT_EQ(back.tracks.size(), 1u);
            expectChannels(back.tracks[0].points.at(0), c);
        }
    }
}

// Suunto names its arrays "Heartrate" and "Speed"; others "hr", "cad", "watts", "temp".
TEST_F(OtherDevicesFilesTest, KmlArraysAreMatchedWithoutRegardToCase) {
    const std::optional<double> none;
    // The second case has both "hr" and "heart_rate" and expects 121, the heart_rate value. In the
    // third, "distance" is no channel and "ATEMP" is read as temperature.
    const ChannelCase cases[] = {
        {"Heartrate:131 Speed:2.5 Cadence:77 Power:201 Temperature:19.5", 131, 77, 201, 19.5, 9},
        {"hr:120 cad:60 watts:180 temp:-2 heart_rate:121", 121, 60, 180, -2, none},
        {"HEARTRATE:110 ATEMP:5 distance:3", 110, none, none, 5, none},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.extensions);
        std::string arrays;
        std::istringstream pairs(c.extensions);
        // Each "name:value" pair becomes one SimpleArrayData with a single value, split at its
        // first colon.
        for (std::string pair; pairs >> pair;) {
            const std::size_t colon = pair.find(':');
            arrays += "<gx:SimpleArrayData name=\"" + pair.substr(0, colon) + "\"><gx:value>" +
                      pair.substr(colon + 1) + "</gx:value></gx:SimpleArrayData>";
        }
        const CollectingSink sink =
            read("arrays.kml",
                 kmlWith("<Placemark><gx:Track><when>2024-06-01T12:00:00Z</when>"
                         "<gx:coord>8 47 1</gx:coord><ExtendedData><SchemaData schemaUrl=\"#s\">" +
                         arrays + "</SchemaData></ExtendedData></gx:Track></Placemark>"));
        ASSERT_EQ(sink.tracks.size(), 1u);
        expectChannels(sink.tracks[0].points.at(0), c);
    }
}

}  // namespace
}  // namespace tramor::files
