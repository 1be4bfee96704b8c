// What other programs write, read as they mean it, and what this program
// writes read back whole: times with zones, extensions of heart rate and
// speed, segments, routes, waypoints and the folders GPSBabel writes.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "files/xml_time.h"
#include "form/number_text.h"
#include "support/file_buttons.h"
#include "support/track_loading.h"

namespace tramor::files {
namespace {

using namespace std::chrono;

struct TimeCase {
    const char* text;
    std::optional<tracks::PointTime> expected;
};

// 08:05:59 UTC on 3 May 2011, which every accepted form below must give.
const sys_seconds kFiveAfterEight = sys_days(2011y / May / 3) + hours(8) + minutes(5) + seconds(59);

TEST(XmlDateTimeTest, ReadsTheFormsProgramsWriteAndRefusesTheRest) {
    // Zone offsets are taken back to UTC: 10:05 at +02:00, 13:35 at +0530 and 03:05 at -05 are all
    // 08:05. Fractions round to the millisecond, so .4999 gives .500 and .0004 gives .000. A time
    // with no zone counts as UTC, and single-digit fields and surrounding whitespace are accepted.
    // Impossible dates, year 0, month 13, an offset of 25 hours and trailing or embedded junk are
    // refused.
    const TimeCase cases[] = {
        {"2011-05-03T08:05:59Z", kFiveAfterEight},
        {" 2011-05-03T10:05:59+02:00\n", kFiveAfterEight},
        {"2011-05-03T13:35:59+0530", kFiveAfterEight},
        {"2011-05-03T03:05:59-05", kFiveAfterEight},
        {"2011-05-03T08:05:58.6Z", kFiveAfterEight - 400ms},
        {"2011-05-03T08:05:58.500Z", kFiveAfterEight - 500ms},
        {"2011-05-03T08:05:59.4999Z", kFiveAfterEight + 500ms},
        {"2011-05-03T08:05:59.0004Z", kFiveAfterEight},
        {"2011-05-03T10:05:59.2+02:00", kFiveAfterEight + 200ms},
        {"2011-02-30T08:05:59Z", std::nullopt},
        {"0000-05-03T08:05:59Z", std::nullopt},
        {"2011-05-03T08:05:59", kFiveAfterEight},
        {"2011-5-3T8:5:59Z", kFiveAfterEight},
        {"yesterday", std::nullopt},
        {"2011-13-03T08:05:59Z", std::nullopt},
        {"2011-05-03T08:05:59+25:00", std::nullopt},
        {"2011-05-03T08:05:59Zulu", std::nullopt},
        {"2011-05-03T08:05:5x9Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(xmlDateTime(c.text), c.expected) << c.text;
    }
    // A whole second is written with no fraction; 20 ms is written with three digits, as .020.
    EXPECT_EQ(xmlDateTimeText(kFiveAfterEight), "2011-05-03T08:05:59Z");
    EXPECT_EQ(xmlDateTimeText(kFiveAfterEight + 20ms), "2011-05-03T08:05:59.020Z");
}

class OtherProgramsFilesTest : public testing_support::FileButtonsTest {
  protected:
    static std::string gpxWith(const std::string& body) {
        return R"(<?xml version="1.0"?>
<gpx version="1.1" creator="x" xmlns="http://www.topografix.com/GPX/1/1"
 xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v1"
 xmlns:gpxdata="http://www.cluetrust.com/XML/GPXDATA/1/0">
)" + body + "</gpx>";
    }
    static std::string kmlWith(const std::string& body) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2"><Document>)" +
               body + "</Document></kml>";
    }
    // Reads the six store columns of row r in order: time, latitude, longitude, elevation, speed
    // and heart rate.
    tracks::TrackRow storeRow(int r) const {
        const auto& cells = fm.trackWorkspace.trackStore;
        return {cells.cell(0, r), cells.cell(1, r), cells.cell(2, r),
                cells.cell(3, r), cells.cell(4, r), cells.cell(5, r)};
    }
    // Sets the POI count to the row just written, so rows must be set in increasing order,
    // starting at 1.
    void setPoi(int row, const records::PoiRow& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            fm.gridPoi.setCell(static_cast<int>(c), row, cells[c]);
        }
        fm.pois.poiCount = row;
    }
    records::PoiRow poiRow(int row) const {
        records::PoiRow cells;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            cells[c] = fm.gridPoi.cell(static_cast<int>(c), row);
        }
        return cells;
    }
};

TEST_F(OtherProgramsFilesTest, GpxSegmentsZonesAndExtensionsAreRead) {
    // With a zero offset the store shows times in UTC, so each row below can be checked against
    // the file's UTC times.
    fm.process.timeZoneHours = 0;
    openTracks(dir.write("ride.gpx", gpxWith(R"(<trk><name>Ride</name><trkseg>
<trkpt lat="51.47" lon="-0.001"><ele></ele><time>2020-06-01T12:00:00+02:00</time>
 <extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>121</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions></trkpt>
<trkpt lat="51.47" lon="0"><ele>12.5</ele><time>2020-06-01T10:00:01.4</time>
 <extensions><gpxdata:hr>122</gpxdata:hr><gpxdata:speed>2.5</gpxdata:speed></extensions></trkpt>
</trkseg><trkseg>
<trkpt lat="0" lon="0.001"><time>2020-06-01T10:00:03Z</time>
 <extensions><ns3:TrackPointExtension xmlns:ns3="http://www.garmin.com/xmlschemas/TrackPointExtension/v2"><ns3:hr>123</ns3:hr><ns3:speed>5</ns3:speed></ns3:TrackPointExtension></extensions></trkpt>
</trkseg></trk>)")));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    // The second segment is a track of its own in the store.
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2);
    ASSERT_EQ(fm.trackWorkspace.storeRowCount, 3);
    // +02:00 brings 12:00 back to 10:0:0, and the empty <ele> leaves the elevation cell empty
    // rather than 0.
    EXPECT_EQ(storeRow(0),
              (tracks::TrackRow{"2020/6/1 10:0:0", "51.47000", "-0.00100", "", "", "121"}));
    // The time has no zone and counts as UTC; its .4 second does not show. The gpxdata speed of
    // 2.5 becomes 9 km/h.
    EXPECT_EQ(storeRow(1),
              (tracks::TrackRow{"2020/6/1 10:0:1", "51.47000", "0.00000", "12.5", "9", "122"}));
    // The v2 extension, under its own prefix, is read too: speed 5 becomes 18 and heart rate 123.
    EXPECT_EQ(storeRow(2),
              (tracks::TrackRow{"2020/6/1 10:0:3", "0.00000", "0.00100", "", "18", "123"}));
    // 10:00:00 to 10:00:01.4 counts as one second.
    EXPECT_EQ(fm.trackWorkspace.trackInfos[0].durationSeconds, 1u);
    EXPECT_EQ(fm.gridTrackName.cell(0, 2), "Ride");
}

TEST_F(OtherProgramsFilesTest, OneBadValueNamesTheFileTheLineAndTheValueAndKeepsWhatWasHeld) {
    // Ten rows are loaded first so the test can check that a failed open leaves them untouched.
    testing_support::loadGeneratedTracks(fm, {10});
    const struct {
        const char* point;
        const char* says;
    } cases[] = {
        {R"(<trkpt lat="1" lon="1"><time>yesterday</time></trkpt>)",
         "the time \"yesterday\" is not a valid time"},
        {R"(<trkpt lat="1" lon="1"><extensions><gpxtpx:hr>fast</gpxtpx:hr></extensions></trkpt>)",
         "the heart rate \"fast\" is not a number"},
        {R"(<trkpt lat="1" lon="1"><ele>-1e9</ele></trkpt>)",
         "the elevation \"-1e9\" is outside -100000 to 100000"},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        // The bad value sits a line below its point: the message names its own line.
        std::string point = c.point;
        point.insert(point.find("><") + 1, "\n");
        const std::string path = dir.write(
            "bad.gpx", gpxWith(std::string("<trk><trkseg>\n<trkpt lat=\"1\" lon=\"1\"/>\n") +
                               point + "\n</trkseg></trk>"));
        openTracks(path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.says;
        // The first point is valid, so the bad one is point 2 of track 1.
        EXPECT_EQ(dialogs.messages[0].text,
                  path + ", line 8: track 1, point 2: " + std::string(c.says) + ".");
        EXPECT_EQ(fm.trackWorkspace.storeRowCount, 10);
    }
}

// Every value a device track holds comes back from the program's own GPX and KML.
class RoundTripTest : public OtherProgramsFilesTest,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTripTest, KeepsTimePositionAltitudeSpeedAndHeartRate) {
    // A two-hour offset makes the writer and reader convert every time, both ways.
    fm.process.timeZoneHours = 2;
    testing_support::loadGeneratedTracks(fm, {30, 40}, {false, true});
    // A point on the prime meridian, one on the equator, and one that lost its altitude.
    fm.trackWorkspace.trackStore.setCell(2, 3, "0.00000");
    fm.trackWorkspace.trackStore.setCell(1, 4, "0.00000");
    fm.trackWorkspace.trackStore.setCell(3, 5, "");
    std::vector<tracks::TrackRow> before;
    for (int r = 0; r < 70; ++r) {
        before.push_back(storeRow(r));
    }
    const std::string path = dir.file(std::string("round.") + GetParam());
    saveTracksAs(path);
    // Clears everything before reopening, so every row read back comes from the saved file.
    fm.ClearAll1Click();
    openTracks(path);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    ASSERT_EQ(fm.trackWorkspace.storeRowCount, 70);
    for (int r = 0; r < 70; ++r) {
        const tracks::TrackRow after = storeRow(r);
        const tracks::TrackRow& was = before[static_cast<std::size_t>(r)];
        // The time cells are compared after collapsing double spaces to one, because a time read
        // back has single spaces.
        EXPECT_EQ(after[0], form::replaceAll(was[0], "  ", " ")) << "row " << r;
        for (std::size_t c = 1; c < after.size(); ++c) {
            const auto wasValue = form::parseCellNumber(was[c], ".");
            // A heart rate of 0 is a belt not worn: nothing to carry.
            if (!wasValue || (c == 5 && *wasValue == 0)) {
                EXPECT_EQ(after[c], "") << "row " << r << ", column " << c;
                continue;
            }
            // An empty cell after becomes -1, so it fails against any stored value other than
            // about -1.
            EXPECT_NEAR(form::parseCellNumber(after[c], ".").value_or(-1), *wasValue, 0.005)
                << "row " << r << ", column " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::Values("gpx", "kml"),
                         [](const auto& info) { return std::string(info.param); });

class PlanAndPoiRoundTripTest : public OtherProgramsFilesTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(PlanAndPoiRoundTripTest, PlansKeepTheirTitlesAndPointNames) {
    fm.showPlanLayout(true);
    // The third route point has no name, and "Café" checks that non-ASCII names survive.
    openPlans(dir.write("routes.gpx", gpxWith(R"(<rte><name>Lakes</name>
<rtept lat="47.1" lon="8.03"><name>Bridge</name></rtept>
<rtept lat="47.2" lon="0"><name>Café</name></rtept>
<rtept lat="47.3" lon="8.2"/></rte>
<rte><name>Hills</name><rtept lat="46" lon="7"><name>Top</name></rtept></rte>)")));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    ASSERT_EQ(fm.plans.planCount, 2);
    const std::string path = dir.file(std::string("plans.") + GetParam());
    savePlansAs(path);
    fm.plans.forgetAllPlans();
    openPlans(path);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    ASSERT_EQ(fm.plans.planCount, 2);
    EXPECT_EQ(fm.gridPlanName.cell(0, 1), "Lakes");
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "Hills");
    // Names and positions come back per row, with positions written to five decimals and lon="0"
    // as "0.00000". The unnamed point comes back named "2".
    const std::vector<std::array<std::string, 3>> lakes = {{"Bridge", "47.10000", "8.03000"},
                                                           {"Café", "47.20000", "0.00000"},
                                                           {"2", "47.30000", "8.20000"}};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(fm.plans.store(0).cell(c, r), lakes[r - 1][static_cast<std::size_t>(c)]);
        }
    }
    EXPECT_EQ(fm.plans.store(1).cell(0, 1), "Top");
}

TEST_P(PlanAndPoiRoundTripTest, PoisKeepTimePositionAltitudeAndType) {
    fm.comboTimeZone.choose(12 + 2);
    // The first POI is late on 28 February 2014, not a leap year, so a zone shift past midnight
    // must carry the date into March. Each row holds time, latitude, longitude, type and altitude.
    setPoi(1, {"2014/02/28 22:30:00", "47.10000", "8.03000", "7", "612.4"});
    setPoi(2, {"2014/03/01 09:00:05", "0.00000", "-0.50000", "16", "400.0"});
    const std::string path = dir.file(std::string("pois.") + GetParam());
    savePoisAs(path);
    // The count is reset by hand as well as clearing the grid, so the count after reopening comes
    // only from the file.
    fm.pois.ClearPoiGrid();
    fm.pois.poiCount = 0;
    openPois(path);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    ASSERT_EQ(fm.pois.poiCount, 2);
    EXPECT_EQ(poiRow(1),
              (records::PoiRow{"2014/02/28 22:30:00", "47.10000", "8.03000", "7", "612.4"}));
    EXPECT_EQ(poiRow(2),
              (records::PoiRow{"2014/03/01 09:00:05", "0.00000", "-0.50000", "16", "400.0"}));
    // The native file takes them too, altitudes and the device's rounding included.
    savePoisAs(dir.file("pois.wpt"));
    fm.pois.ClearPoiGrid();
    openPois(dir.file("pois.wpt"));
    EXPECT_EQ(poiRow(1),
              (records::PoiRow{"2014/02/28 22:30:00", "47.10000", "8.03000", "7", "612.4"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, PlanAndPoiRoundTripTest, ::testing::Values("gpx", "kml"),
                         [](const auto& info) { return std::string(info.param); });

// Waypoints with names, as other programs write them: GPX and KML keep the
// names; the device's POI records cannot, so a .wpt file says how many it
// left out and is otherwise the file the same POIs without names make.
TEST_F(OtherProgramsFilesTest, PoiNamesStayInGpxAndKmlAndAWptFileTellsItLeftThemOut) {
    fm.comboTimeZone.choose(12);
    // Builds the same three waypoints with or without name elements, so the named and unnamed
    // files differ only in the names. The third never has a name.
    const auto waypoints = [](bool named) {
        const auto name = [named](const char* text) {
            return named ? "<name>" + std::string(text) + "</name>" : std::string();
        };
        return R"(<wpt lat="46.5533" lon="7.9852"><ele>2082.4</ele><time>2001-06-24T20:59:47Z</time>)" +
               name("LOOKOUT") + R"(<sym>Bus</sym></wpt>
<wpt lat="46.551" lon="7.981"><time>2001-06-24T21:10:00Z</time>)" +
               name("Hütte") + R"(</wpt>
<wpt lat="46.5" lon="7.9"><time>2001-06-25T08:00:00Z</time></wpt>)";
    };
    openPois(dir.write("named.gpx", gpxWith(waypoints(true))));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    // The waypoint's time shows as in UTC, the <sym> becomes type "11", and the name lands in the
    // name column.
    EXPECT_EQ(poiRow(1), (records::PoiRow{"2001/06/24 20:59:47", "46.55330", "7.98520", "11",
                                          "2082.4", "LOOKOUT"}));
    EXPECT_EQ(poiRow(3)[records::kPoiNameColumn], "");
    for (const char* kind : {"gpx", "kml"}) {
        SCOPED_TRACE(kind);
        const std::string path = dir.file(std::string("kept.") + kind);
        savePoisAs(path);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(path.c_str()));
        const auto names =
            doc.select_nodes(std::string(kind) == "gpx" ? "/gpx/wpt/name" : "//Placemark/name");
        ASSERT_EQ(names.size(), 3u);
        EXPECT_STREQ(names[0].node().child_value(), "LOOKOUT");
        EXPECT_STREQ(names[1].node().child_value(), "Hütte");
        // A POI without a name of its own is named by its time, as before.
        EXPECT_STREQ(names[2].node().child_value(), "2001/06/25 08:00:00");
        openPois(path);
        // The time written as the third name is not taken back as a name: the third row stays
        // unnamed.
        EXPECT_EQ(poiRow(2)[records::kPoiNameColumn], "Hütte");
        EXPECT_EQ(poiRow(3)[records::kPoiNameColumn], "");
    }
    // Neither saving nor reopening GPX and KML raised a message.
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;

    const std::string named = dir.file("named.wpt");
    savePoisAs(named);
    // Two waypoints were named, so the message counts 2.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "2 POI name(s) were left out of " + named +
                  ": the device's POI records hold a time, a position, a symbol and an "
                  "altitude but no name. GPX and KML files keep the names.");
    openPois(dir.write("unnamed.gpx", gpxWith(waypoints(false))));
    const std::string unnamed = dir.file("unnamed.wpt");
    savePoisAs(unnamed);
    // The unnamed set produces no message, so the count stays 1. The file bytes must then match
    // the named one's exactly.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(testing_support::TempDir::read(named), testing_support::TempDir::read(unnamed));
}

// The shape of GPSBabel's KML: each track a folder of its timed points and a
// line named "Path"; with its track option also a gx:Track beside the folder.
TEST_F(OtherProgramsFilesTest, GpsbabelTrackFoldersAreOneTrackEachWithTheirTimes) {
    fm.process.timeZoneHours = 0;
    // One GPSBabel point Placemark: named T1-i, timed 10:00:0i and placed at longitude 8.2i.
    auto point = [](int i) {
        return "<Placemark><name>T1-" + std::to_string(i) +
               "</name><TimeStamp><when>2020-01-01T10:00:0" + std::to_string(i) +
               "Z</when></TimeStamp><Point><coordinates>8.2" + std::to_string(i) +
               ",47.1,400</coordinates></Point></Placemark>";
    };
    // The folder holds three timed points beside a "Path" MultiGeometry with lines of two points
    // and one point.
    const std::string trackFolder =
        "<Folder><name>T1</name><Folder><name>Points</name>" + point(0) + point(1) + point(2) +
        "</Folder><Placemark><name>Path</name><MultiGeometry>"
        "<LineString><coordinates>8.20,47.1,400 8.21,47.1,400</coordinates></LineString>"
        "<LineString><coordinates>8.22,47.1,400</coordinates></LineString>"
        "</MultiGeometry></Placemark></Folder>";
    const std::string waypoints =
        "<Folder><name>Waypoints</name><Placemark><name>Home</name><TimeStamp><when>2020-01-01T09:"
        "00:00Z</when></TimeStamp><Point><coordinates>8.3,47.2,512</coordinates></Point>"
        "</Placemark></Folder>";
    const std::string path =
        dir.write("babel.kml",
                  kmlWith(waypoints + "<Folder><name>Tracks</name>" + trackFolder + "</Folder>"));
    openTracks(path);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    // The two lines of the MultiGeometry are its two segments, two tracks in the store.
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2);
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "T1");
    EXPECT_EQ(fm.gridTrackName.cell(0, 2), "T1");
    // Row 2 is the one point of the second line, and it carries 10:00:02, the time of the folder's
    // third timed point at the same position.
    EXPECT_EQ(storeRow(2)[0], "2020/1/1 10:0:2");
    // The POI page takes the waypoint, not the points of the track.
    openPois(path);
    ASSERT_EQ(fm.pois.poiCount, 1);
    // Only the Waypoints folder's Home point is taken, with its altitude 512 written to one
    // decimal.
    EXPECT_EQ(poiRow(1)[4], "512.0");

    // With a timed twin beside the folder, the twin is the track, read once.
    const std::string twin =
        "<Placemark><name>T1</name><gx:Track><when>2020-01-01T10:00:00Z</when>"
        "<when>2020-01-01T10:00:09Z</when><gx:coord>8.2 47.1 400</gx:coord><gx:coord>8.21 "
        "47.1 401</gx:coord><ExtendedData><SchemaData><gx:SimpleArrayData "
        "name=\"heartrate\"><gx:value>130</gx:value><gx:value/></gx:SimpleArrayData>"
        "</SchemaData></ExtendedData></gx:Track></Placemark>";
    // The twin comes before the folder. Only one track results, with the twin's times and heart
    // rate, not a second copy from the folder.
    openTracks(dir.write(
        "twin.kml", kmlWith("<Folder><name>Tracks</name>" + twin + trackFolder + "</Folder>")));
    ASSERT_EQ(fm.trackWorkspace.trackCount, 1);
    EXPECT_EQ(storeRow(0),
              (tracks::TrackRow{"2020/1/1 10:0:0", "47.10000", "8.20000", "400.0", "", "130"}));
    // The empty gx:value leaves the second point without a heart rate.
    EXPECT_EQ(storeRow(1)[5], "");
}

TEST_F(OtherProgramsFilesTest, DamagedKmlGeometriesAreNamedAndRefused) {
    testing_support::loadGeneratedTracks(fm, {10});
    // Forty nested MultiGeometry levels, enough to trigger the depth limit.
    std::string nested = "<LineString><coordinates>1,2</coordinates></LineString>";
    for (int i = 0; i < 40; ++i) {
        nested = "<MultiGeometry>" + nested + "</MultiGeometry>";
    }
    const struct {
        std::string geometry;
        std::string says;
    } cases[] = {
        {"<gx:Track><when>2020-01-01T10:00:00Z</when><when>2020-01-01T10:00:01Z</when>"
         "<gx:coord>8.2 47.1 400</gx:coord></gx:Track>",
         "the track has 2 times for 1 positions (track \"Ride\")."},
        {"<gx:Track><gx:coord>8.2 north 400</gx:coord></gx:Track>",
         "the latitude \"north\" is not a number in \"8.2 north 400\" (track \"Ride\")."},
        {nested, "geometries are nested too deeply (track \"Ride\")."},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        const std::string path = dir.write(
            "bad.kml", kmlWith("<Placemark><name>Ride</name>" + c.geometry + "</Placemark>"));
        openTracks(path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.says;
        EXPECT_EQ(dialogs.messages[0].text.rfind(path + ", line 1: ", 0), 0u)
            << dialogs.messages[0].text;
        EXPECT_NE(dialogs.messages[0].text.find(c.says), std::string::npos)
            << dialogs.messages[0].text;
        // Each refused file leaves the ten loaded rows in place.
        EXPECT_EQ(fm.trackWorkspace.storeRowCount, 10);
    }
}

TEST_F(OtherProgramsFilesTest, PoisBeyondTheListAndWithoutTimeAreTold) {
    // One waypoint without a time, followed by 50 timed ones: 51 in all against a list of 50, so
    // one is left out and one is given the time of reading.
    std::string waypoints = R"(<wpt lat="47.1" lon="8.2"/>)";
    for (int i = 1; i <= 50; ++i) {
        waypoints += R"(<wpt lat="47.1" lon="8.2"><time>2020-01-01T10:00:00Z</time></wpt>)";
    }
    const std::string path = dir.write("many.gpx", gpxWith(waypoints));
    openPois(path);
    EXPECT_EQ(fm.pois.poiCount, 50);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "1 POI(s) of " + path +
                  " were left out: the POI list holds 50.\n"
                  "1 POI(s) had no time and were given the time they were read.");

    dialogs.messages.clear();
    openPois(
        dir.write("empty.kml",
                  kmlWith("<Placemark><Point><coordinates> </coordinates></Point></Placemark>")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("the point has no coordinates (point 1)."),
              std::string::npos)
        << dialogs.messages[0].text;
    // The file with the empty coordinates is refused, and the 50 POIs already held stay.
    EXPECT_EQ(fm.pois.poiCount, 50);
}

TEST_F(OtherProgramsFilesTest, APlanPositionThatIsNotANumberStopsTheExport) {
    fm.showPlanLayout(true);
    openPlans(dir.write("route.gpx", gpxWith(R"(<rte><name>Lakes</name>
<rtept lat="47.1" lon="8.03"><name>Bridge</name></rtept></rte>)")));
    ASSERT_EQ(fm.plans.planCount, 1);
    // Column 1 of row 1 is the first point's latitude, now text.
    fm.plans.store(0).setCell(1, 1, "north");
    for (const char* name : {"plans.gpx", "plans.kml"}) {
        dialogs.messages.clear();
        savePlansAs(dir.file(name));
        ASSERT_EQ(dialogs.messages.size(), 1u) << name;
        EXPECT_EQ(dialogs.messages[0].text,
                  "Plan \"Lakes\", point 1 (\"Bridge\") has a position that is not a number: "
                  "\"north\", \"8.03000\".");
        // The export stops before anything is written, for both formats.
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
}

}  // namespace
}  // namespace tramor::files
