// GPX read as it streams by and tracks converted point by point: files far
// larger than what is parsed at once, every shape of markup around the
// points, other encodings, and the bad input a converter meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "files/gpx.h"
#include "files/kml.h"
#include "files/native_files.h"
#include "files/track_conversion.h"
#include "files/xml_files.h"
#include "files/xml_stream.h"
#include "files/xml_time.h"
#include "support/collecting_sink.h"
#include "support/temp_dir.h"

namespace tramor::files {
namespace {

using namespace std::chrono;
using testing_support::TempDir;

using testing_support::CollectedTrack;
using testing_support::CollectingSink;

const sys_seconds kStart = sys_days(2024y / May / 1) + hours(6);

std::string pointText(std::size_t i, const std::string& extra = {}) {
    std::ostringstream text;
    text << "<trkpt lat=\"" << 47 + static_cast<double>(i % 1000) / 10000 << "\" lon=\"8.5\">"
         << "<ele>" << i % 500 << "</ele><time>"
         << xmlDateTimeText(kStart + seconds(static_cast<long long>(i))) << "</time>" << extra
         << "</trkpt>\n";
    return text.str();
}

// A GPX file of `tracks` tracks of `points` points each, every point
// carrying `extra` after its time.
std::string gpxText(int tracks, std::size_t points, const std::string& extra = {}) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"test\">\n";
    std::size_t number = 0;
    for (int t = 0; t < tracks; ++t) {
        text += "<trk><name>Track " + std::to_string(t + 1) + "</name><trkseg>\n";
        for (std::size_t i = 0; i < points; ++i) {
            text += pointText(number++, extra);
        }
        text += "</trkseg></trk>\n";
    }
    return text + "</gpx>\n";
}

ReadStatus readText(const std::string& text, CollectingSink& sink) {
    return readTrackGpxText("t.gpx", text, sink);
}

void expectPointsInOrder(const CollectingSink& sink, std::size_t count) {
    std::size_t number = 0;
    for (const CollectedTrack& track : sink.tracks) {
        for (const tracks::TrackPoint& point : track.points) {
            ASSERT_EQ(point.time, kStart + seconds(static_cast<long long>(number)));
            ASSERT_EQ(point.elevation, static_cast<double>(number % 500));
            ++number;
        }
    }
    EXPECT_EQ(number, count);
}

// Points far beyond what is parsed at once, with markup that a cut between
// elements must not split: comments and CDATA holding end tags, nested
// extensions, an end tag with a blank before its ">".
TEST(StreamingGpxTest, ReadsEveryPointWhateverTheMarkupAroundIt) {
    const std::string extras[] = {
        "",
        "<!-- </trkpt> inside a comment -->",
        "<desc><![CDATA[</trkpt></trkseg> in CDATA]]></desc>",
        "<extensions><x:a xmlns:x=\"urn:x\"><x:b>1</x:b></x:a></extensions>",
    };
    for (const std::string& extra : extras) {
        SCOPED_TRACE(extra);
        CollectingSink sink;
        ASSERT_TRUE(readText(gpxText(3, 6000, extra), sink).ok());
        ASSERT_EQ(sink.tracks.size(), 3u);
        EXPECT_EQ(sink.ended, 3);
        EXPECT_EQ(sink.tracks[2].name, "Track 3");
        expectPointsInOrder(sink, 18000);
    }
    std::string blankEnd = gpxText(1, 5000);
    for (std::size_t at = blankEnd.find("</trkpt>"); at != std::string::npos;
         at = blankEnd.find("</trkpt>", at)) {
        blankEnd.replace(at, 8, "</trkpt >");
    }
    CollectingSink sink;
    ASSERT_TRUE(readText(blankEnd, sink).ok());
    expectPointsInOrder(sink, 5000);
}

// An element too long to be parsed whole is followed around its children:
// a segment of 3 MiB, and a point whose extension text alone is 900 KiB.
TEST(StreamingGpxTest, ReadsElementsLongerThanWhatIsParsedAtOnce) {
    CollectingSink sink;
    ASSERT_TRUE(readText(gpxText(1, 30000), sink).ok());
    expectPointsInOrder(sink, 30000);

    std::string text = gpxText(1, 2);
    text.insert(text.find("</time>") + 7,
                "<extensions><note>" + std::string(900 * 1024, 'x') + "</note></extensions>");
    CollectingSink longPoint;
    ASSERT_TRUE(readText(text, longPoint).ok());
    expectPointsInOrder(longPoint, 2);
}

struct BadInput {
    const char* what;
    std::string text;
    std::string expected;  // in the message
};

// Bad input is refused with the file and the line, told nothing of the
// track it broke off, and read in bounded memory.
TEST(StreamingGpxTest, RefusesBadInputNamingThePlace) {
    std::string deep = "<gpx>";
    for (int i = 0; i < 400000; ++i) {
        deep += "<a>";
    }
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "]>\n<gpx><trk><name>&c;</name><trkseg>" +
        pointText(0) + "</trkseg></trk></gpx>";
    std::string badTime = gpxText(1, 40000);
    const std::size_t at = badTime.find("<time>", badTime.size() / 2) + 6;
    badTime.replace(at, 20, "yesterday");
    const auto lineOfBadTime = 1 + std::count(badTime.begin(), badTime.begin() + at, '\n');
    const BadInput cases[] = {
        {"truncated", gpxText(1, 20000).substr(0, 500000), "t.gpx, line "},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(5000, '\xff'),
         "t.gpx, line "},
        {"deeply nested", deep, "nested deeper than 256"},
        {"mismatched", "<gpx><trk><trkseg>" + pointText(0) + "</trk></trkseg></gpx>",
         "t.gpx, line 2: Start-end tags mismatch."},
        {"endless text", "<gpx><trk><name>" + std::string(3 << 20, 'n'),
         "t.gpx, line 1: a text longer than 1 MiB."},
        {"bad time far down", badTime,
         ", line " + std::to_string(lineOfBadTime) + ": track 1, point "},
        {"not GPX", "<kml><Document/></kml>", "t.gpx is not a GPX file."},
        {"empty", "", "holds no element"},
    };
    for (const BadInput& input : cases) {
        SCOPED_TRACE(input.what);
        CollectingSink sink;
        const ReadStatus status = readText(input.text, sink);
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.detail.find(input.expected), std::string::npos) << status.detail;
        EXPECT_EQ(status.detail.find('\n'), std::string::npos) << status.detail;
    }
    // Entities other than XML's own are not expanded: the name keeps the reference.
    CollectingSink sink;
    EXPECT_TRUE(readText(bomb, sink).ok());
    ASSERT_EQ(sink.tracks.size(), 1u);
    EXPECT_LT(sink.tracks[0].name.size(), 100u);
}

TEST(StreamingGpxTest, ReadsOtherEncodingsAndAByteOrderMark) {
    const std::string name = "Z\xC3\xBCrich \xE2\x86\x92 Chur";  // Zürich → Chur
    const std::string body =
        "<gpx><trk><name>" + name + "</name><trkseg>" + pointText(0) + "</trkseg></trk></gpx>";
    struct Encoded {
        const char* what;
        std::string text;
        std::string name;
    };
    std::u16string wide = u"<gpx><trk><name>Z\u00FCrich \u2192 Chur</name><trkseg>";
    for (const char c : pointText(0) + "</trkseg></trk></gpx>") {
        wide += static_cast<char16_t>(c);
    }
    std::string utf16le = "\xFF\xFE";
    for (const char16_t unit : wide) {
        utf16le += static_cast<char>(unit & 0xFF);
        utf16le += static_cast<char>(unit >> 8);
    }
    const Encoded cases[] = {
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + body, name},
        {"UTF-16 little-endian", utf16le, name},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx><trk><name>Z\xFCrich</name>"
         "<trkseg>" +
             pointText(0) + "</trkseg></trk></gpx>",
         "Z\xC3\xBCrich"},
    };
    for (const Encoded& encoded : cases) {
        SCOPED_TRACE(encoded.what);
        CollectingSink sink;
        const ReadStatus status = readText(encoded.text, sink);
        ASSERT_TRUE(status.ok()) << status.detail;
        ASSERT_EQ(sink.tracks.size(), 1u);
        EXPECT_EQ(sink.tracks[0].name, encoded.name);
        EXPECT_EQ(sink.tracks[0].points.at(0).time, kStart);
    }
    // A character cut off at the end of a UTF-16 file is not taken as text.
    CollectingSink cut;
    const ReadStatus broken = readText(utf16le + "<", cut);
    EXPECT_EQ(broken.kind, ReadStatus::Kind::Damaged);
    EXPECT_NE(broken.detail.find("the text holds bytes that are not UTF-16"), std::string::npos)
        << broken.detail;
    CollectingSink sink;
    const ReadStatus unknown =
        readText("<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?><gpx/>", sink);
    EXPECT_NE(unknown.detail.find("\"x-no-such\", which is not known"), std::string::npos)
        << unknown.detail;
}

class TrackConversionTest : public ::testing::Test {
  protected:
    TempDir dir;
};

// The converter keeps every point of a file larger than the window holds,
// in GPX and KML; a .trk file keeps what it can and says what it left out.
TEST_F(TrackConversionTest, ConvertsEveryPointAndTellsWhatATrackFileLeavesOut) {
    const std::string in = dir.write("long.gpx", gpxText(2, 20000));
    for (const char* out : {"long-out.gpx", "long-out.kml"}) {
        SCOPED_TRACE(out);
        const TrackConversion conversion = convertTracks(in, dir.file(out), 0, "https://host");
        ASSERT_EQ(conversion.error, "");
        EXPECT_EQ(conversion.points, 40000);
        EXPECT_TRUE(conversion.notices.empty());
        CollectingSink sink;
        const std::string written = dir.file(out);
        const ReadStatus back =
            isGpxPath(written) ? readTrackGpx(written, sink) : readTrackKml(written, sink);
        ASSERT_TRUE(back.ok()) << back.detail;
        expectPointsInOrder(sink, 40000);
    }
    const TrackConversion trk = convertTracks(in, dir.file("long.trk"), 0, "https://host");
    ASSERT_EQ(trk.error, "");
    ASSERT_EQ(trk.notices.size(), 1u);
    EXPECT_NE(trk.notices[0].find("Left out: 7231 point(s)"), std::string::npos) << trk.notices[0];
}

// A .trk file converted to another .trk file keeps the colours of its tracks.
TEST_F(TrackConversionTest, ATrackFileToATrackFileKeepsTheColours) {
    TrackSet set;
    for (const std::int32_t colour : {0x00FF8000, 0x0000FF00}) {
        set.startTrack("Colour " + std::to_string(colour)).colour = colour;
        for (int i = 0; i < 3; ++i) {
            tracks::TrackPoint point;
            point.time = kStart + hours(set.trackCount) + seconds(i);
            point.latitude = 47 + i * 0.001;
            point.longitude = 8;
            set.addPoint(point, 0);
        }
        set.endTrack();
    }
    const std::string in = dir.write("coloured.trk", trackFileContent(set));
    ASSERT_EQ(convertTracks(in, dir.file("copy.trk"), 0, "https://host").error, "");
    const TrackFileRead copy = readTrackFile(dir.file("copy.trk"));
    ASSERT_TRUE(copy.status.ok()) << copy.status.detail;
    ASSERT_EQ(copy.tracks.infos[1].nameUtf8(), "Colour 65280");
    EXPECT_EQ(copy.tracks.infos[0].colour, 0x00FF8000);
    EXPECT_EQ(copy.tracks.infos[1].colour, 0x0000FF00);
}

// A conversion that fails writes nothing under the output's name: an
// existing file stays as it was, and no temporary file is left.
TEST_F(TrackConversionTest, FailureLeavesTheOutputAsItWas) {
    std::string text = gpxText(1, 30000);
    text.replace(text.rfind("<time>") + 6, 4, "yyyy");
    const std::string in = dir.write("bad.gpx", text);
    const std::string out = dir.write("kept.kml", "what was there");
    const TrackConversion conversion = convertTracks(in, out, 0, "https://host");
    EXPECT_NE(conversion.error.find("bad.gpx, line "), std::string::npos) << conversion.error;
    EXPECT_EQ(TempDir::read(out), "what was there");
    EXPECT_FALSE(convertTracks(in, dir.file("new.gpx"), 0, "h").error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.gpx")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")),
                            std::filesystem::directory_iterator()),
              2);
}

// Names of any length pass through: 10,000 characters, escaped as needed.
TEST_F(TrackConversionTest, LongNamesPassThrough) {
    const std::string name = std::string(9998, 'n') + "<&";
    const std::string in = dir.write("named.gpx", "<gpx><trk><name>" + std::string(9998, 'n') +
                                                      "&lt;&amp;</name><trkseg>" + pointText(0) +
                                                      "</trkseg></trk></gpx>");
    for (const char* out : {"named-out.gpx", "named-out.kml"}) {
        ASSERT_EQ(convertTracks(in, dir.file(out), 0, "h").error, "");
        CollectingSink sink;
        const std::string written = dir.file(out);
        ASSERT_TRUE(
            (isGpxPath(written) ? readTrackGpx(written, sink) : readTrackKml(written, sink)).ok());
        EXPECT_EQ(sink.tracks.at(0).name, name);
    }
}

// Waypoints and a route between two tracks, out of the order GPX asks (as
// some programs write them), and a waypoint without a position.
const char* const kPlacesGpx = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<trk><name>Ridge</name><trkseg>
<trkpt lat="46.5512" lon="7.9821"><ele>2061.5</ele><time>2023-07-14T08:00:00Z</time></trkpt>
<trkpt lat="46.5533" lon="7.9852"><ele>2082.4</ele><time>2023-07-14T08:02:00Z</time></trkpt>
</trkseg></trk>
<wpt lat="46.5533" lon="7.9852"><ele>2082.4</ele><time>2023-07-14T08:02:10Z</time>
<name>LOOKOUT</name><desc>Bench &amp; view</desc><sym>Scenic Area</sym>
<extensions><x:depth xmlns:x="urn:x">3</x:depth></extensions></wpt>
<wpt lat="46.551" lon="7.981"><name> Hütte </name><sym>Lodge</sym></wpt>
<wpt lat="46.55" lon=""><name>No place</name></wpt>
<rte><name>Back down</name><desc>The short way</desc>
<rtept lat="46.5533" lon="7.9852"><name>LOOKOUT</name></rtept>
<rtept lat="46.5521" lon="7.98"><ele>2040</ele></rtept>
<rtept lat="46.551" lon="7.981"><time>2023-07-14T09:00:00Z</time><name>Hütte</name></rtept>
</rte>
<trk><name>Descent</name><trkseg>
<trkpt lat="46.551" lon="7.981"><time>2023-07-14T09:00:00Z</time></trkpt>
</trkseg></trk>
</gpx>
)";

FileWaypoint place(double latitude, double longitude, std::optional<double> elevation,
                   std::optional<tracks::PointTime> time, std::string name,
                   std::string description = {}, std::string symbol = {}) {
    return {latitude,         longitude, elevation, time, std::move(name), std::move(description),
            std::move(symbol)};
}

const tracks::PointTime kAtLookout =
    sys_days(2023y / July / 14) + hours(8) + minutes(2) + seconds(10);
const tracks::PointTime kAtHut = sys_days(2023y / July / 14) + hours(9);

// Waypoints and routes beside the tracks reach GPX and KML with their names,
// descriptions, times, elevations and symbols, and come back from KML whole;
// the GPX written puts them in its order, before the tracks.
TEST_F(TrackConversionTest, WaypointsAndRoutesBesideTracksPassThroughGpxAndKml) {
    const std::vector<FileWaypoint> waypoints = {
        place(46.5533, 7.9852, 2082.4, kAtLookout, "LOOKOUT", "Bench & view", "Scenic Area"),
        place(46.551, 7.981, std::nullopt, std::nullopt, "Hütte", "", "Lodge")};
    const FileRoute route{"Back down",
                          "The short way",
                          {place(46.5533, 7.9852, std::nullopt, std::nullopt, "LOOKOUT"),
                           place(46.5521, 7.98, 2040, std::nullopt, ""),
                           place(46.551, 7.981, std::nullopt, kAtHut, "Hütte")}};
    const std::string in = dir.write("places.gpx", kPlacesGpx);
    const std::string kml = dir.file("places.kml");
    const std::string back = dir.file("back.gpx");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {in, dir.file("out.gpx")}, {in, kml}, {kml, back}}) {
        SCOPED_TRACE(to);
        const TrackConversion conversion = convertTracks(from, to, 0, "https://host");
        ASSERT_EQ(conversion.error, "");
        EXPECT_EQ(conversion.tracks, 2);
        EXPECT_EQ(conversion.waypoints, 2);
        EXPECT_EQ(conversion.routes, 1);
        CollectingSink sink;
        const ReadStatus read = isGpxPath(to) ? readTrackGpx(to, sink) : readTrackKml(to, sink);
        ASSERT_TRUE(read.ok()) << read.detail;
        EXPECT_EQ(read.warning, "");
        EXPECT_EQ(sink.tracks.size(), 2u);
        EXPECT_EQ(sink.waypoints, waypoints);
        EXPECT_EQ(sink.routes, std::vector<FileRoute>{route});
    }
    const std::string written = TempDir::read(back);
    EXPECT_LT(written.rfind("<wpt "), written.find("<rte>"));
    EXPECT_LT(written.rfind("</rte>"), written.find("<trk>"));
}

// A .trk file holds tracks alone: it says how many waypoints and routes it
// left out, and the reader tells the waypoint it could not read.
TEST_F(TrackConversionTest, ATrackFileTellsTheWaypointsAndRoutesItLeavesOut) {
    const std::string in = dir.write("places.gpx", kPlacesGpx);
    const TrackConversion conversion = convertTracks(in, dir.file("places.trk"), 0, "h");
    ASSERT_EQ(conversion.error, "");
    EXPECT_EQ(conversion.notices,
              (std::vector<std::string>{
                  in + ", line 11: a point without a position; 1 waypoint(s) or route point(s) "
                       "that could not be read were left out.",
                  "2 waypoint(s) and 1 route(s) of " + in +
                      " were left out: a .trk file holds tracks only."}));
}

}  // namespace
}  // namespace tramor::files
