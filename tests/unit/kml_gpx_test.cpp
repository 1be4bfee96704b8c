/*
 * Drives KML and GPX import and export through the form harness. KmlGpxTest takes the form (fm), a
 * temporary folder (dir) and scripted dialogs from FileButtonsTest, and holdTrack loads rows into
 * the track workspace. Exports run through saveTracksAs or the plan and POI buttons, and pugixml
 * reads the written XML back. Imports run through openTracks and openPlans, after which the grids,
 * stores and dialog messages are checked. Covered are file framing and styles, round trips in both
 * formats, thinning plans to fifty points, the limits on tracks, plans, points and names, and the
 * messages for broken, out-of-range or trackless files.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "files/gpx.h"
#include "files/kml.h"
#include "form/number_text.h"
#include "support/file_buttons.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::files {
namespace {

using testing_support::TempDir;

class KmlGpxTest : public testing_support::FileButtonsTest {
  protected:
    // A track of the given rows (time, latitude, longitude, altitude) as the only one held.
    void holdTrack(const std::vector<std::array<std::string, 4>>& rows,
                   const std::string& name = "Walk") {
        auto& ws = fm.trackWorkspace;
        // The load runs in this order: begin, add the track, append each point, end the track,
        // finish. Every row gets a speed of 5 and an empty heart rate, which is why the exports
        // show 1.389 m/s and no heart rate.
        ws.BeginTrackLoad();
        ws.AddTrack(name, 0);
        for (const auto& r : rows) {
            ws.AppendPoint({r[0], r[1], r[2], r[3], "5", ""});
        }
        ws.EndTrack();
        ws.FinishTrackLoad();
    }
    static std::string kmlWith(const std::string& body) {
        // Wraps the body in a KML 2.2 root holding one Document.
        return R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>)" +
               body + "</Document></kml>";
    }
    static std::string linePlacemark(const std::string& name, const std::string& coordinates) {
        // An empty name leaves out the name element, so the import has to name the line itself.
        return "<Placemark>" + (name.empty() ? "" : "<name>" + name + "</name>") +
               "<LineString><coordinates>" + coordinates +
               "</coordinates></LineString></Placemark>";
    }
};

TEST_F(KmlGpxTest, TrackKmlHasTheFrameTheStyleAndAFolderPerTrack) {
    // With ',' as the separator the held cells use commas. The KML still writes '.', puts
    // longitude before latitude, and gives five decimals for degrees and one for altitude.
    fm.process.decimalSeparator = ",";
    holdTrack({{"2011/5/3  8:5:0", "22,54321", "113,94512", "12,5"},
               {"2011/5/3  8:5:5", "0,00000", "113,9", "12,5"},
               {"2011/5/3  8:5:9", "22,6", "114", "13"}});
    const std::string path = dir.file("walk.kml");
    saveTracksAs(path);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    const auto kml = doc.child("kml");
    // The default namespace must be the root's first attribute, ahead of the atom prefix.
    EXPECT_STREQ(kml.first_attribute().name(), "xmlns");
    EXPECT_STREQ(kml.attribute("xmlns:atom").value(), "http://www.w3.org/2005/Atom");
    const auto document = kml.child("Document");
    // The file's name: the user's folders stay private.
    EXPECT_STREQ(document.child_value("name"), "walk.kml");
    // The StyleMap's pair refers back to this style id with a leading '#'.
    EXPECT_STREQ(document.child("Style").attribute("id").value(), "zorvaneKmlPath");
    EXPECT_STREQ(document.child("Style").child("LineStyle").child_value("color"), "ff5e76ff");
    EXPECT_EQ(
        std::string(document.child("Style").child("IconStyle").child("Icon").child_value("href")),
        "https://maps.google.com/mapfiles/kml/pushpin/ylw-pushpin.png");
    EXPECT_STREQ(document.child("StyleMap").child("Pair").child_value("styleUrl"),
                 "#zorvaneKmlPath");
    const auto folder = document.child("Folder");
    EXPECT_STREQ(folder.child_value("name"), "Walk");
    const auto placemark = folder.child("Placemark");
    EXPECT_STREQ(placemark.child_value("name"), "Walk");
    EXPECT_STREQ(placemark.child("LineString").child_value("tessellate"), "1");
    // A point on the equator is a place like any other.
    EXPECT_STREQ(placemark.child("LineString").child_value("coordinates"),
                 "113.94512,22.54321,12.5 113.90000,0.00000,12.5 114.00000,22.60000,13.0 ");
    // Its hidden twin carries the times (UTC) and the speeds (m/s).
    const auto twin = placemark.next_sibling("Placemark");
    // The twin is hidden with visibility 0. Its gx:Track holds one when per point and coordinates
    // separated by spaces, not commas.
    EXPECT_STREQ(twin.child_value("visibility"), "0");
    const auto track = twin.child("gx:Track");
    EXPECT_STREQ(track.child_value("when"), "2011-05-03T08:05:00Z");
    EXPECT_STREQ(track.child_value("gx:coord"), "113.94512 22.54321 12.5");
    const auto speeds = track.child("ExtendedData").child("SchemaData").child("gx:SimpleArrayData");
    EXPECT_STREQ(speeds.attribute("name").value(), "speed");
    // The held 5 km/h becomes 5 / 3.6 = 1.389 m/s, written to three decimals.
    EXPECT_STREQ(speeds.child_value("gx:value"), "1.389");
}

TEST_F(KmlGpxTest, TheMainlandPushpinHostGoesWithTheChineseLanguage) {
    // With map site 0 and the Simplified Chinese language, the pushpin icon is taken from
    // maps.google.cn instead of maps.google.com.
    fm.process.worldMapSite = 0;
    fm.comboLang.setText("简体中文");
    holdTrack({{"2011/5/3  8:5:0", "1", "1", "1"}});
    saveTracksAs(dir.file("cn.kml"));
    EXPECT_NE(TempDir::read(dir.file("cn.kml")).find("https://maps.google.cn/mapfiles"),
              std::string::npos);
}

TEST_F(KmlGpxTest, TrackKmlReadsBackTimesSpeedsAndHeartRates) {
    // Two generated tracks of 25 and 35 points make up the 60 store rows checked after reading
    // back.
    testing_support::loadGeneratedTracks(fm, {25, 35});
    // The grid cell is set to "x" while the track info gets a 25-character name. The read-back
    // name shows that the info's name is the one written, then cut to 20 characters.
    fm.gridTrackName.setCell(0, 1, "x");
    fm.trackWorkspace.trackInfos[0].setName("A name of twenty-five!!");
    const auto& cells = fm.trackWorkspace.trackStore;
    const tracks::TrackRow before = {cells.cell(0, 3), cells.cell(1, 3), cells.cell(2, 3),
                                     cells.cell(3, 3), cells.cell(4, 3), cells.cell(5, 3)};
    saveTracksAs(dir.file("two.kml"));
    fm.ClearAll1Click();
    openTracks(dir.file("two.kml"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    EXPECT_EQ(fm.trackWorkspace.trackCount, 2);
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 60);
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "A name of twenty-fiv");
    EXPECT_EQ(fm.gridTrackName.cell(1, 2), "255");
    // Times come back with the double space of the held form collapsed to one. The other columns
    // may differ by rounding, so they are compared within 0.01.
    EXPECT_EQ(cells.cell(0, 3), form::replaceAll(before[0], "  ", " "));
    for (int c = 1; c < tracks::kTrackColumns; ++c) {
        EXPECT_NEAR(*form::parseCellNumber(cells.cell(c, 3), "."),
                    *form::parseCellNumber(before[static_cast<std::size_t>(c)], "."), 0.01)
            << "column " << c;
    }
    EXPECT_EQ(fm.trackWorkspace.trackInfos[1].kind, 2);
    EXPECT_GT(fm.trackWorkspace.trackInfos[0].distanceKm, 0.1);
}

TEST_F(KmlGpxTest, KmlTrackDistanceIsMeasuredAlongTheTrack) {
    openTracks(dir.write("line.kml", kmlWith(linePlacemark("North", "8.0,47.0,0 8.0,47.01,0 "))));
    EXPECT_NEAR(fm.trackWorkspace.trackInfos[0].distanceKm, 1.113, 0.002);
}

TEST_F(KmlGpxTest, PlacemarksAreReadAtAnyDepthAndInCollections) {
    std::string body;
    for (int i = 0; i < 3; ++i) {
        body += linePlacemark("T" + std::to_string(i), "1,1,1 2,2,2 ");
    }
    body += linePlacemark("", "3,3,3 ");
    body += "<Folder><Folder><Folder>" + linePlacemark("Deep5", "4,4,4 ") + "<Folder>" +
            linePlacemark("Deep6", "5,5,5 ") + "</Folder></Folder></Folder></Folder>";
    body +=
        "<Placemark><name>Nested</name><MultiGeometry><LineString><coordinates>6,6,6 "
        "</coordinates></LineString></MultiGeometry></Placemark>";
    openTracks(dir.write("many.kml", kmlWith(body)));
    // The unnamed fourth placemark becomes Track3, named by its zero-based place. Placemarks
    // nested four and five folders deep and a line inside a MultiGeometry are found too, making
    // seven tracks.
    EXPECT_EQ(fm.gridTrackName.cell(0, 4), "Track3");
    EXPECT_EQ(fm.gridTrackName.cell(0, 5), "Deep5");
    EXPECT_EQ(fm.gridTrackName.cell(0, 6), "Deep6");
    EXPECT_EQ(fm.gridTrackName.cell(0, 7), "Nested");
    EXPECT_EQ(fm.trackWorkspace.trackCount, 7);
}

struct ThinningCase {
    // points is how many coordinates the file carries; kept is how many the plan must hold
    // afterwards.
    int points;
    int kept;
};

class PlanThinningTest : public KmlGpxTest, public ::testing::WithParamInterface<ThinningCase> {};

TEST_P(PlanThinningTest, KeepsFiftyPointsInTheirOrderWithTheFirstAndTheLast) {
    const auto& c = GetParam();
    std::string coordinates;
    for (int i = 0; i < c.points; ++i) {
        // Longitudes 7.1000, 7.1001 and so on keep every point distinct; the last of 120 is
        // 7.1119, stored as 7.11190.
        coordinates += "7." + std::to_string(1000 + i) + ",46.5,0 ";
    }
    openPlans(dir.write("route.kml", kmlWith(linePlacemark("Route", coordinates))));
    ASSERT_EQ(fm.plans.planCount, 1);
    EXPECT_EQ(fm.plans.planInfos[0].pointCount, c.kept);
    const auto& store = fm.plans.store(0);
    // Unnamed points are named by their index in the file, so "0" first and, for 120 points, "119"
    // last show that both ends are kept.
    EXPECT_EQ(store.cell(0, 1), "0");
    EXPECT_EQ(store.cell(2, 1), "7.10000");
    EXPECT_EQ(store.cell(0, c.kept), std::to_string(c.points - 1));
    EXPECT_EQ(store.cell(2, c.kept), "7." + std::to_string(1000 + c.points - 1) + "0");
    // No row follows the last kept point.
    EXPECT_EQ(store.cell(0, c.kept + 1), "");
    // Unnamed points are named by their place in the line, which rises.
    for (int row = 2; row <= c.kept; ++row) {
        EXPECT_LT(std::stoi(store.cell(0, row - 1)), std::stoi(store.cell(0, row))) << row;
    }
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "0");
    EXPECT_TRUE(fm.btnSavePlan.enabled());
}

// 120 points must lose 70, 50 stay as they are, and 51 is the smallest count that gets thinned.
INSTANTIATE_TEST_SUITE_P(Cases, PlanThinningTest,
                         ::testing::Values(ThinningCase{120, 50}, ThinningCase{50, 50},
                                           ThinningCase{51, 50}),
                         [](const auto& info) {
                             return std::to_string(info.param.points) + "Points";
                         });

TEST_F(KmlGpxTest, ARouteOfFiftyFivePointsKeepsItsNamedTurnsAndItsDestination) {
    std::string points;
    for (int i = 0; i < 55; ++i) {
        // Every fifth point (0, 5, ... 50) is a named turn and the last is the destination, making
        // 12 named points among 55. Latitude rises 0.0003 per point and alternates by 0.001, so
        // the unnamed points bend the line.
        const bool named = i % 5 == 0 || i == 54;
        points += "<rtept lat=\"46." + std::to_string(5000 + (i % 2) * 10 + i * 3) + "\" lon=\"7." +
                  std::to_string(1000 + i * 7) + "\">" +
                  (i == 54 ? "<name>Destination</name>"
                   : named ? "<name>Turn " + std::to_string(i) + "</name>"
                           : "") +
                  "</rtept>";
    }
    const std::string path = dir.write(
        "turns.gpx", "<gpx version=\"1.1\"><rte><name>Turns</name>" + points + "</rte></gpx>");
    openPlans(path);
    ASSERT_EQ(fm.plans.planCount, 1);
    ASSERT_EQ(fm.plans.planInfos[0].pointCount, 50);
    const auto& store = fm.plans.store(0);
    EXPECT_EQ(store.cell(0, 1), "Turn 0");
    EXPECT_EQ(store.cell(0, 50), "Destination");
    int named = 0;
    for (int row = 1; row <= 50; ++row) {
        named += store.cell(0, row).starts_with("Turn ") ? 1 : 0;
    }
    // All 11 turns and the destination survive, so the 5 points left out are all unnamed.
    EXPECT_EQ(named, 11);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "1 plan(s) had more than 50 points: 5 point(s) were left out, keeping the first, "
              "the last and those that best keep the shape, named points before unnamed ones.");
}

TEST_F(KmlGpxTest, PlanTuplesMayHaveTwoNumbersAndPlansAreAppended) {
    // Tuples carrying only longitude and latitude are accepted.
    openPlans(dir.write("a.kml", kmlWith(linePlacemark("Pair", "113.9,22.5 114.0,22.6"))));
    openPlans(dir.write("b.kml", kmlWith(linePlacemark("", "1,2,3 "))));
    EXPECT_EQ(fm.plans.planCount, 2);
    EXPECT_EQ(fm.plans.planInfos[0].pointCount, 2);
    EXPECT_EQ(fm.plans.store(0).cell(1, 2), "22.60000");
    // The unnamed second plan is named Plan1 by its zero-based place.
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "Plan1");
    // A file without lines adds nothing and, with plans held, says nothing.
    openPlans(dir.write(
        "c.kml", kmlWith("<Placemark><Point><coordinates>1,2</coordinates></Point></Placemark>")));
    // A file holding only a Point placemark adds no plan; with plans already held, it shows no
    // message either.
    EXPECT_EQ(fm.plans.planCount, 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(KmlGpxTest, APlanFileThatDoesNotFitSaysWhatWasThinnedCutAndLeftOut) {
    // 49 one-point plans leave room for exactly one more.
    for (int k = 0; k < 49; ++k) {
        openPlans(dir.write("one.kml", kmlWith(linePlacemark("P", "1,2"))));
    }
    ASSERT_TRUE(dialogs.messages.empty());
    std::string coordinates;
    for (int i = 0; i < 120; ++i) {
        coordinates += "7." + std::to_string(1000 + i) + ",46.5 ";
    }
    const std::string path = dir.write(
        "more.kml", kmlWith(linePlacemark("A title of twenty ch", coordinates) +
                            linePlacemark("Second", "1,2") + linePlacemark("Third", "3,4")));
    openPlans(path);
    // Of the three plans in the file, only the first fits, as plan 50, thinned from 120 to 50
    // points (70 left out). The other two are left out. The message puts each kind of loss on its
    // own line.
    EXPECT_EQ(fm.plans.planCount, 50);
    // Cut to what a plan title keeps on the device, so that an upload keeps it whole.
    EXPECT_EQ(fm.gridPlanName.cell(0, 50), "A title of twen");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The program holds at most 50 plans, so " + path +
                  " did not fit whole. Left out: 2 plan(s).\n"
                  "1 plan(s) had more than 50 points: 70 point(s) were left out, keeping the "
                  "first, the last and those that best keep the shape, named points before "
                  "unnamed ones.\n"
                  "1 plan or point name(s) were cut to 15 characters.");
}

TEST_F(KmlGpxTest, ThePlanKmlOfASinglePlanDeviceHoldsTheShownPlanNotAHiddenList) {
    openPlans(dir.write("list.kml", kmlWith(linePlacemark("Old list", "1,2 3,4 5,6"))));
    // After showPlanLayout(false), the saved KML holds the two rows typed into gridPlan, not the
    // three-point plan opened before. planPointCount tells how many grid rows count as the plan.
    fm.showPlanLayout(false);
    const std::vector<std::array<std::string, 3>> shown = {{"Start", "46.50000", "7.50000"},
                                                           {"End", "46.60000", "7.60000"}};
    for (int row = 1; row <= 2; ++row) {
        for (int c = 0; c < 3; ++c) {
            fm.gridPlan.setCell(c, row, shown[row - 1][static_cast<std::size_t>(c)]);
        }
    }
    fm.plans.planPointCount = 2;
    const std::string path = dir.file("shown.kml");
    // The queued name answers the save dialog that the button opens.
    dialogs.saveNames.push_back(path);
    fm.btnSavePlan.click();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    const auto document = doc.child("kml").child("Document");
    // There is exactly one plan folder, so the earlier plan is not written.
    ASSERT_EQ(std::distance(document.children("Folder").begin(), document.children("Folder").end()),
              1);
    const auto plan = document.child("Folder");
    EXPECT_STREQ(plan.child_value("name"), "Plan0");
    // Plan coordinates are longitude,latitude without altitude, each followed by a space.
    EXPECT_EQ(std::string(plan.child("Placemark").child("LineString").child_value("coordinates")),
              "7.50000,46.50000 7.60000,46.60000 ");
    // A folder inside the plan holds one placemark per point, in the grid's order.
    const auto points = plan.child("Folder");
    EXPECT_STREQ(points.child("Placemark").child_value("name"), "Start");
    EXPECT_STREQ(points.last_child().child_value("name"), "End");
}

TEST_F(KmlGpxTest, BrokenFilesAreReportedWithTheirLine) {
    testing_support::loadGeneratedTracks(fm, {10});
    openTracks(dir.write("broken.kml", "<kml>\n<Document>\n<Placemark>\n</Document>\n</kml>"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("broken.kml, line 4"), std::string::npos);
    openTracks(dir.write("letters.kml", kmlWith(linePlacemark("X", "1,2,three "))));
    // A coordinate that is no number is quoted in the message.
    EXPECT_NE(dialogs.messages.at(1).text.find("three"), std::string::npos);
    openTracks(dir.write("other.kml", "<gpx/>"));
    EXPECT_NE(dialogs.messages.at(2).text.find("not a KML file"), std::string::npos);
    // None of the three failed opens touched the 10 rows loaded before.
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 10);
}

TEST_F(KmlGpxTest, PoiKmlHasEighteenStylesAndOnePointPerPoi) {
    // Choice 12 + 8 sets the zone eight hours east, so the local 08:05 is written as 00:05Z; in
    // the same way 12 + h gives zone +h elsewhere here.
    fm.comboTimeZone.choose(12 + 8);
    fm.gridPoi.setCell(0, 1, "2011/05/03 08:05:00");
    fm.gridPoi.setCell(1, 1, "0.00000");
    fm.gridPoi.setCell(2, 1, "0.00000");
    // The type cell 12 selects style png12, the cross-hairs icon.
    fm.gridPoi.setCell(3, 1, "12");
    fm.pois.poiCount = 1;
    dialogs.saveNames.push_back(dir.file("pois.kml"));
    fm.btnSavePoi.click();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(dir.file("pois.kml").c_str()));
    const auto document = doc.child("kml").child("Document");
    int styles = 0;
    for (auto style : document.children("Style")) {
        // The styles must run png0 to png17 in document order.
        EXPECT_EQ(std::string(style.attribute("id").value()), "png" + std::to_string(styles));
        ++styles;
    }
    EXPECT_EQ(styles, 18);
    EXPECT_EQ(std::string(document.find_child_by_attribute("Style", "id", "png12")
                              .child("IconStyle")
                              .child("Icon")
                              .child_value("href")),
              "https://maps.google.com/mapfiles/kml/shapes/cross-hairs.png");
    const auto placemark = document.child("Placemark");
    // The POI is named by its time cell.
    EXPECT_STREQ(placemark.child_value("name"), "2011/05/03 08:05:00");
    EXPECT_STREQ(placemark.child_value("styleUrl"), "#png12");
    EXPECT_STREQ(placemark.child("TimeStamp").child_value("when"), "2011-05-03T00:05:00Z");
    // No altitude is written where the POI has none.
    EXPECT_STREQ(placemark.child("Point").child_value("coordinates"), "0.00000,0.00000");
}

TEST_F(KmlGpxTest, APoiTypeThatIsNotANumberStopsThePoiExport) {
    fm.gridPoi.setCell(0, 1, "2011/05/03 08:05:00");
    fm.gridPoi.setCell(1, 1, "1.00000");
    fm.gridPoi.setCell(2, 1, "2.00000");
    // A type that is no number is quoted in the message, and no file is written.
    fm.gridPoi.setCell(3, 1, "fuel");
    fm.pois.poiCount = 1;
    dialogs.saveNames.push_back(dir.file("pois.kml"));
    fm.btnSavePoi.click();
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_NE(dialogs.messages.back().text.find("fuel"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pois.kml")));
}

TEST_F(KmlGpxTest, ATrackTimeThatIsNotATimeStopsTheGpxExport) {
    holdTrack({{"2011/5/3  7:5:0", "47.1", "8.5", "410"}, {"yesterday", "47.1", "8.5", "410"}});
    // The unreadable time "yesterday" is quoted, and it stops the export before any file appears.
    saveTracksAs(dir.file("bad.gpx"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("yesterday"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.gpx")));
}

TEST_F(KmlGpxTest, HeldValuesOutOfRangeStopTheGpxExport) {
    const struct {
        std::array<std::string, 4> row;
        std::string says;
    } cases[] = {
        {{"2011/5/3  7:5:0", "91", "8.5", "410"}, "the latitude \"91\" is outside -90 to 90"},
        {{"2011/5/3  7:5:0", "47.1", "-500", "410"},
         "the longitude \"-500\" is outside -180 to 180"},
        {{"2011/5/3  7:5:0", "47.1", "8.5", "high"}, "the elevation \"high\" is not a number"},
        {{"10000/1/1  7:5:0", "47.1", "8.5", "410"}, "the year 10000 is outside 1 to 9999"},
    };
    for (const auto& c : cases) {
        // Each case starts with no messages and holds a fresh two-point track whose second point
        // is the bad one, hence "point 2".
        dialogs.messages.clear();
        holdTrack({{"2011/5/3  7:5:0", "47.1", "8.5", "410"}, c.row});
        saveTracksAs(dir.file("range.gpx"));
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.says;
        EXPECT_EQ(dialogs.messages[0].text, "Track \"Walk\", point 2: " + c.says + ".");
        EXPECT_FALSE(std::filesystem::exists(dir.file("range.gpx")));
    }
}

TEST_F(KmlGpxTest, NamesLoseWhatXmlCannotHoldInGpxAndKml) {
    // Control bytes other than the tab are dropped, and the trailing bytes that XML cannot hold
    // end as a single U+FFFD. The elevation is given in exponent notation.
    holdTrack({{"2011/5/3  7:5:0", "47.1", "8.5", "+4.1e2"}},
              "A\x01\x1F\tB\xEF\xBF\xBE\xED\xA0\x80");
    saveTracksAs(dir.file("names.gpx"));
    saveTracksAs(dir.file("names.kml"));
    const std::string gpx = TempDir::read(dir.file("names.gpx"));
    EXPECT_NE(gpx.find("<name>A\tB\xEF\xBF\xBD</name>"), std::string::npos) << gpx;
    EXPECT_NE(TempDir::read(dir.file("names.kml")).find("<name>A\tB\xEF\xBF\xBD</name>"),
              std::string::npos);
    // An elevation held in another notation is written as a plain decimal.
    EXPECT_NE(gpx.find("<ele>410.0</ele>"), std::string::npos) << gpx;
}

TEST_F(KmlGpxTest, AGpxExportThatStopsHalfwayLeavesTheOldFileAsItWas) {
    // An old file stands at the path before the failing export.
    const std::string path = dir.write("kept.gpx", "<gpx>old</gpx>");
    holdTrack({{"2011/5/3  7:5:0", "47.1", "8.5", "410"}, {"yesterday", "47.1", "8.5", "410"}});
    saveTracksAs(path);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dir.read(path), "<gpx>old</gpx>");
    const auto folder = std::filesystem::path(path).parent_path();
    // The folder holds only the old file, so no half-written or temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(KmlGpxTest, GpxHoldsOneTrackPerListRowWithUtcTimes) {
    // Zone +8 turns the held 7:05 on 3 May into 23:05 on 2 May in UTC.
    fm.process.timeZoneHours = 8;
    fm.process.decimalSeparator = ",";
    holdTrack({{"2011/5/3  7:5:0", "47,12345", "8,5", "410,5"},
               {"2011/5/3  7:5:5", "0,00000", "8,5", "410"},
               {"2011/5/3  7:5:9", "47,2", "8,6", "411"}});
    saveTracksAs(dir.file("walk.gpx"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(dir.file("walk.gpx").c_str()));
    const auto gpx = doc.child("gpx");
    EXPECT_STREQ(gpx.attribute("xmlns").value(), "http://www.topografix.com/GPX/1/1");
    EXPECT_STREQ(gpx.attribute("creator").value(), "Tramor");
    EXPECT_STREQ(gpx.child("metadata").child_value("name"), "Tramor");
    const auto segment = gpx.child("trk").child("trkseg");
    EXPECT_STREQ(gpx.child("trk").child_value("name"), "Walk");
    const auto first = segment.child("trkpt");
    EXPECT_STREQ(first.attribute("lat").value(), "47.12345");
    // The held "410,5" is written as 410.5, with '.' whatever the separator.
    EXPECT_STREQ(first.child_value("ele"), "410.5");
    EXPECT_STREQ(first.child_value("time"), "2011-05-02T23:05:00Z");
    EXPECT_STREQ(
        first.child("extensions").child("gpxtpx:TrackPointExtension").child_value("gpxtpx:speed"),
        "1.389");
    // The held heart rate is empty: nothing is written for it.
    EXPECT_FALSE(first.child("extensions").child("gpxtpx:TrackPointExtension").child("gpxtpx:hr"));
    int points = 0;
    for ([[maybe_unused]] auto point : segment.children("trkpt")) {
        ++points;
    }
    EXPECT_EQ(points, 3);
}

TEST_F(KmlGpxTest, AZoneChangeShowsTheSameInstantsAndTheGpxKeepsThem) {
    // Choice 12 is zone 0 for track times. Switching to 12 + 2 shows every held time two hours
    // later, so 23:05 on 3 May becomes 1:05 on 4 May in the grid, the start and end fields, the
    // name grid and the store.
    fm.comboTimeZoneTrk.choose(12);
    holdTrack(
        {{"2011/5/3  23:5:0", "47.1", "8.5", "410"}, {"2011/5/3  23:6:0", "47.2", "8.6", "411"}});
    const std::string before = dir.file("before.gpx");
    saveTracksAs(before);
    fm.comboTimeZoneTrk.choose(12 + 2);
    for (const std::string& shown :
         {fm.gridTrack.cell(0, 1), fm.edStartTime.text(), fm.gridTrackName.cell(2, 1),
          fm.trackWorkspace.trackStore.cell(0, 0)}) {
        EXPECT_EQ(shown, "2011/5/4  1:5:0");
    }
    EXPECT_EQ(fm.edEndTime.text(), "2011/5/4  1:6:0");
    const std::string after = dir.file("after.gpx");
    saveTracksAs(after);
    // The instants did not change, so both exports are byte for byte equal.
    EXPECT_EQ(TempDir::read(after), TempDir::read(before));
    // Points without a time keep showing that they have none.
    holdTrack({{"2012/1/1 0:0:0", "47.1", "8.5", "410"}});
    fm.comboTimeZone.choose(12 - 5);
    // 2012/1/1 0:0:0 is what a point without time shows, as the GPX import test also expects, so a
    // zone change leaves it alone.
    EXPECT_EQ(fm.gridTrack.cell(0, 1), "2012/1/1 0:0:0");
}

TEST_F(KmlGpxTest, WhatDoesNotFitIsCountedAndTold) {
    auto gpxWith = [](const std::string& tracks) {
        return R"(<?xml version="1.0"?><gpx version="1.1" creator="x" xmlns="http://www.topografix.com/GPX/1/1">)" +
               tracks + "</gpx>";
    };
    auto track = [](int points) {
        std::string text = "<trk><trkseg>";
        for (int p = 0; p < points; ++p) {
            text += "<trkpt lat=\"2\" lon=\"2\"/>";
        }
        return text + "</trkseg></trk>";
    };
    std::string tracks;
    // 66 one-point tracks plus one track of kTrackStoreRows points make 67. Only 64 are taken, so
    // 3 are left out.
    for (int t = 0; t < 66; ++t) {
        tracks += track(1);
    }
    const std::string path =
        dir.write("many.gpx", gpxWith(tracks + track(tramor::tracks::kTrackStoreRows)));
    openTracks(path);
    EXPECT_EQ(fm.trackWorkspace.trackCount, 64);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The program holds at most 64 tracks and 32769 points, so " + path +
                  " did not fit whole. Left out: 3 track(s).");

    // A single track 5 points longer than the store fills it and loses those 5.
    openTracks(dir.write("long.gpx", gpxWith(track(tramor::tracks::kTrackStoreRows + 5))));
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, tramor::tracks::kTrackStoreRows);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_NE(dialogs.messages[1].text.find("Left out: 5 point(s)."), std::string::npos);
}

TEST_F(KmlGpxTest, GpxImportKeepsEachSegmentAsATrackOfTheSameName) {
    fm.process.timeZoneHours = 8;
    // The empty first track adds nothing. The named track's two segments become two tracks with
    // the same cut name, and the unnamed last track becomes Track2 by its zero-based place.
    const std::string gpx =
        R"(<?xml version="1.0"?><gpx version="1.1" creator="x" xmlns="http://www.topografix.com/GPX/1/1">
<trk><trkseg></trkseg></trk>
<trk><name>Twenty-five characters...</name><trkseg>
<trkpt lat="47.123456" lon="8.5"><ele>410.25</ele><time>2011-05-02T23:05:00Z</time></trkpt>
<trkpt lat="47.2" lon="8.6"><time>2011-05-02T23:05:59.6Z</time></trkpt>
</trkseg><trkseg><trkpt lat="1" lon="1"/></trkseg></trk>
<trk><trkseg><trkpt lat="10" lon="10"/></trkseg></trk>
</gpx>)";
    const std::string path = dir.write("in.gpx", gpx);
    openTracks(path);
    // The only message tells that the long name was cut.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The cut name is counted once, although two tracks carry it.
    EXPECT_EQ(dialogs.messages[0].text,
              "1 track name(s) of " + path + " were cut to 20 characters.");
    const auto& ws = fm.trackWorkspace;
    EXPECT_EQ(ws.trackCount, 3);
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Twenty-five characte");
    EXPECT_EQ(fm.gridTrackName.cell(0, 2), "Twenty-five characte");
    EXPECT_EQ(fm.gridTrackName.cell(0, 3), "Track2");
    // Zone +8 shows 23:05:00Z as 7:05 on 3 May, written with a single space after the date.
    EXPECT_EQ(ws.trackStore.cell(0, 0), "2011/5/3 7:5:0");
    // Degrees are rounded to five decimals (47.123456 to 47.12346) and elevation to one (410.25 to
    // 410.3).
    EXPECT_EQ(ws.trackStore.cell(1, 0), "47.12346");
    EXPECT_EQ(ws.trackStore.cell(3, 0), "410.3");
    // Nothing is made up for what a point does not have.
    EXPECT_EQ(ws.trackStore.cell(3, 1), "");
    EXPECT_EQ(ws.trackStore.cell(4, 1), "");
    EXPECT_EQ(ws.trackStore.cell(5, 1), "");
    // 23:05:59.6Z rounds to 7:06:00, which gives the 60 s duration.
    EXPECT_EQ(ws.trackStore.cell(0, 1), "2011/5/3 7:6:0");
    EXPECT_EQ(ws.trackInfos[0].durationSeconds, 60u);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 2);
    EXPECT_EQ(ws.trackInfos[1].pointCount, 1);
    EXPECT_EQ(ws.trackStore.cell(1, 2), "1.00000");
    // The third track's point has no time and shows 2012/1/1 0:0:0, and a track of one point lasts
    // 0 s.
    EXPECT_EQ(ws.trackStore.cell(0, 3), "2012/1/1 0:0:0");
    EXPECT_EQ(ws.trackInfos[2].durationSeconds, 0u);
}

TEST_F(KmlGpxTest, GpxRoundTripKeepsTracksAndTimes) {
    // With zone +2, the shown times must come back unchanged after being written as UTC and read
    // back.
    fm.process.timeZoneHours = 2;
    testing_support::loadGeneratedTracks(fm, {10, 20});
    const auto time = fm.trackWorkspace.trackStore.cell(0, 12);
    saveTracksAs(dir.file("two.gpx"));
    openTracks(dir.file("two.gpx"));
    EXPECT_EQ(fm.trackWorkspace.trackCount, 2);
    EXPECT_EQ(fm.trackWorkspace.trackInfos[1].pointCount, 20);
    EXPECT_EQ(fm.trackWorkspace.trackStore.cell(0, 12), form::replaceAll(time, "  ", " "));
}

// "Does not exist or cannot be used" is for a file that is not there; a file
// that is there is told what it holds instead of tracks.
TEST_F(KmlGpxTest, AFileWithoutTracksSaysWhatItHoldsInstead) {
    // The memo gets 113 lines. The line at index 109 holds the text that the message for a missing
    // file is expected to begin with.
    std::vector<std::string> lines(113);
    lines[109] = "The file does not exist or cannot be used.";
    fm.memoLanguage.setLines(lines);
    const struct {
        const char* name;
        const char* content;
        const char* says;
    } cases[] = {
        {"empty.gpx", "<gpx><trk><trkseg/></trk></gpx>", " holds no track with points."},
        {"routes.gpx", "<gpx><rte><rtept lat=\"1\" lon=\"1\"/></rte></gpx>",
         " holds 1 route(s) but no track: convert it to a .rte file to take its routes as plans."},
        {"points.gpx", "<gpx><wpt lat=\"1\" lon=\"1\"/><wpt lat=\"2\" lon=\"2\"/></gpx>",
         " holds 2 waypoint(s) but no track: convert it to a .wpt file to take them as POIs."},
        {"links.kml",
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><NetworkLink><Link><href>"
         "a.kml</href></Link></NetworkLink></Document></kml>",
         " holds no track, only links to other files (NetworkLink), which are not followed: "
         "open the files they name."},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        const std::string path = dir.write(c.name, c.content);
        openTracks(path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
        // Each message is the path followed by what the file holds instead of a track: no points,
        // routes, waypoints, or only NetworkLinks.
        EXPECT_EQ(dialogs.messages[0].text, path + c.says);
    }
    dialogs.messages.clear();
    openTracks(dir.file("none.gpx"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // rfind from position 0 returns 0 only when the message begins with the memo's text.
    EXPECT_EQ(dialogs.messages[0].text.rfind("The file does not exist or cannot be used.", 0), 0u);
}

}  // namespace
}  // namespace tramor::files
