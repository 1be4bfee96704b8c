/*
 * Checks the bridge between the form and the map web page. It covers how numbers, text and colours
 * become script text, how page functions are called and fail, how calibration offsets are read,
 * and how the rows of gridTrack are drawn as a line with a fitted view. Every test uses a
 * RecordingPage that records loaded pages, scripts and function calls. SetUp defines the page
 * functions and completes the map document before any drawing is tried. Calibration tests step a
 * message pump through pump.onPass, which changes what the page answers while the form waits.
 */
#include <gtest/gtest.h>

#include "form/doubles/recording_page.h"
#include "form/number_text.h"
#include "map/script_text.h"
#include "map/track_drawing.h"
#include "testing/form_harness.h"

namespace tramor::map {
namespace {

class MapBridgeTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Functions defined without a body are recorded only. The two offset getters return the
    // fixture fields as they are at call time, so a test can change the offsets in the middle of a
    // draw.
    void SetUp() override {
        for (const char* name : {"addPoints", "drawPoints", "removeTrackMap", "caliOffset"}) {
            mapPage.define(name);
        }
        mapPage.define("getOffsetLat", [this](const auto&) { return offsetLat; });
        mapPage.define("getOffsetLng", [this](const auto&) { return offsetLng; });
        fm.webMap.attach(&mapPage);
        // Completing the document sets webMap's tag to 1; without this step every draw would be
        // refused.
        fm.webMapDocumentComplete();
    }

    // Shows a track of `rows` points in gridTrack; latitudes 47.0001 * row.
    void showTrack(int rows) {
        // Row 0 is the header row, so a track of `rows` points needs rows + 1 grid rows.
        fm.gridTrack.setRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            fm.gridTrack.setCell(0, r, "2011/5/3  8:5:" + std::to_string(r));
            // Row r gets the latitude 47 + r * 0.0001, written with five decimals and a dot. For
            // example, row 3 gives "47.00030", and every longitude is 8.5.
            fm.gridTrack.setCell(1, r, form::formatFixed(47 + r * 0.0001, 5, "."));
            fm.gridTrack.setCell(2, r, "8.50000");
        }
    }

    form::RecordingPage mapPage;
    double offsetLat = 0;
    double offsetLng = 0;
};

TEST(ScriptText, NumbersAreWrittenWithADotAndTextIsQuotedSafely) {
    // The form's decimal separator is passed in and turned into a dot. Text that is not a plain
    // number gives no value at all.
    EXPECT_EQ(scriptNumber("47,5", ","), "47.5");
    EXPECT_EQ(scriptNumber("1);alert(1", "."), std::nullopt);
    EXPECT_EQ(scriptString("Lunch \"at\" Joe's\\"), R"("Lunch \"at\" Joe's\\")");
    EXPECT_EQ(scriptString("a\nb</script>"), R"("a\nb\u003c/script\u003e")");
    EXPECT_EQ(scriptColour(255), "#ff0000");
    EXPECT_EQ(scriptColour(0xFF0000), "#0000ff");
    // The colour integer is written low byte first: 0x123456 gives "#563412", and 255 gives
    // "#ff0000".
    EXPECT_EQ(scriptColour(0x123456), "#563412");
}

TEST_F(MapBridgeTest, CenterMapWritesTheScriptWithDots) {
    fm.process.decimalSeparator = ",";
    // The arguments are latitude, zoom and longitude. In the script, the centre takes latitude
    // then longitude, and the zoom is set after it.
    fm.pageBridge.CenterMap(fm.webMap, "47,5", "13", "8,25");
    ASSERT_EQ(mapPage.scripts.size(), 1u);
    EXPECT_EQ(mapPage.scripts[0],
              "map.setCenter(new google.maps.LatLng(47.5,8.25));map.setZoom(13);");
    fm.pageBridge.CenterMap(fm.webMap, "47.5);evil(", "13", "8");
    // A number that does not convert means no script is run at all, so the count stays 1.
    EXPECT_EQ(mapPage.scripts.size(), 1u);
}

TEST_F(MapBridgeTest, CallsYieldZeroWhenUnknownAndFailWithoutAScriptEngine) {
    EXPECT_EQ(fm.pageBridge.CallPageFunction(fm.webMap, "noSuchFunction"), 0);
    mapPage.failWith = form::PageCallResult::Status::Failed;
    // An unknown function and a failed call both yield 0. Only a page without a script engine
    // raises PageScriptError.
    EXPECT_EQ(fm.pageBridge.CallPageFunction(fm.webMap, "addPoints"), 0);
    mapPage.failWith = form::PageCallResult::Status::NoScript;
    EXPECT_THROW(fm.pageBridge.CallPageFunction(fm.webMap, "addPoints"), PageScriptError);
}

TEST_F(MapBridgeTest, ThePagesWorkWithoutNetwork) {
    fm.process.internetOnline = 0;
    fm.pageBridge.LoadPageText(fm.webMap, "<html></html>");
    fm.pageBridge.CenterMap(fm.webMap, "1", "2", "3");
    fm.pageBridge.removeTrackMap();
    EXPECT_EQ(mapPage.loaded.size(), 1u);
    EXPECT_EQ(mapPage.scripts.size(), 1u);
    EXPECT_EQ(mapPage.callsOf("removeTrackMap").size(), 1u);
}

TEST_F(MapBridgeTest, CalibrationSentinelsAreStoredAsTheProgramReadsThem) {
    offsetLat = kCalibrationPending;
    offsetLng = kCalibrationPending;
    fm.pageBridge.readCalibration();
    // Each sentinel is expected to be stored as exactly this number.
    EXPECT_EQ(fm.pageBridge.calibrationOffsetLat, 1e-6);
    offsetLat = kCalibrationFailed;
    fm.pageBridge.readCalibration();
    EXPECT_EQ(fm.pageBridge.calibrationOffsetLat, 4278190080.0);
}

TEST_F(MapBridgeTest, DrawingLeavesOutTheLastFourRows) {
    showTrack(100);
    fm.trackWorkspace.currentTrackColour = 0x00FF00;
    fm.btnDrawMap.click();
    const auto points = mapPage.callsOf("addPoints");
    // Of 100 rows, the last four are never drawn, so the line has 96 points and ends at row 96
    // with latitude 47.0096.
    ASSERT_EQ(points.size(), 96u);
    EXPECT_DOUBLE_EQ(std::get<double>(points.back().arguments[0]), 47.0096);
    EXPECT_EQ(std::get<std::string>(mapPage.callsOf("drawPoints").at(0).arguments[0]), "#00ff00");
    // The view spans the smallest and largest coordinates drawn, and is capped at zoom 13.
    EXPECT_EQ(mapPage.scripts.at(0), "map.fitBounds([[47.0001,8.5],[47.0096,8.5]],{maxZoom:13});");
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetMap);
    EXPECT_TRUE(fm.btnDrawMap.enabled());
}

TEST_F(MapBridgeTest, ShortTracksFollowTheRowRules) {
    // With exactly four rows, neither drawPoints nor any script is run.
    showTrack(4);
    fm.btnDrawMap.click();
    EXPECT_TRUE(mapPage.scripts.empty());
    EXPECT_TRUE(mapPage.callsOf("drawPoints").empty());

    // Nothing drawn: the view stays where it is.
    showTrack(3);
    // With three rows, drawPoints still runs once, but no point is added and no view is fitted.
    fm.btnDrawMap.click();
    EXPECT_TRUE(mapPage.scripts.empty());
    EXPECT_TRUE(mapPage.callsOf("addPoints").empty());
    EXPECT_EQ(mapPage.callsOf("drawPoints").size(), 1u);
}

TEST_F(MapBridgeTest, RowsAtZeroAreLeftOutWithoutBreakingTheLine) {
    showTrack(10);
    fm.gridTrack.setCell(1, 1, "0.00000");
    fm.gridTrack.setCell(2, 3, "0.00000");
    fm.btnDrawMap.click();
    // Of 10 rows, rows 1 to 6 can be drawn. Row 1 has a zero latitude and row 3 a zero longitude,
    // which leaves rows 2, 4, 5 and 6.
    EXPECT_EQ(mapPage.callsOf("addPoints").size(), 4u);  // rows 2, 4, 5, 6
    // The view fits the rows drawn; a zero left out never stretches it.
    EXPECT_EQ(mapPage.scripts.at(0), "map.fitBounds([[47.0002,8.5],[47.0006,8.5]],{maxZoom:13});");
}

TEST_F(MapBridgeTest, TheViewFitsTheWholeTrackWhereverItStarts) {
    // A loop out east and north, back south and west past its start.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"47.10000", "8.50000"}, {"47.30000", "8.90000"}, {"47.50000", "9.40000"},
        {"46.90000", "8.20000"}, {"47.00000", "8.40000"}, {"47.0", "8.4"},
        {"47.0", "8.4"},         {"47.0", "8.4"},         {"47.0", "8.4"}};
    fm.gridTrack.setRowCount(static_cast<int>(rows.size()) + 1);
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        fm.gridTrack.setCell(0, r, "2011/5/3  8:5:" + std::to_string(r));
        fm.gridTrack.setCell(1, r, rows[static_cast<std::size_t>(r - 1)].first);
        fm.gridTrack.setCell(2, r, rows[static_cast<std::size_t>(r - 1)].second);
    }
    // Rows 6 to 9 are the last four and are left out. The drawn rows' extremes come from rows 4
    // and 3, not from the first and last rows.
    fm.btnDrawMap.click();
    ASSERT_EQ(mapPage.scripts.size(), 1u);
    EXPECT_EQ(mapPage.scripts[0], "map.fitBounds([[46.9,8.2],[47.5,9.4]],{maxZoom:13});");
}

TEST_F(MapBridgeTest, DrawingWaitsForTheMapPage) {
    fm.webMap.setTag(0);
    showTrack(10);
    fm.btnDrawMap.click();
    // With tag 0, not even page functions are called.
    EXPECT_TRUE(mapPage.calls.empty());
}

TEST_F(MapBridgeTest, TheInternationalPagesDrawWithoutCalibration) {
    fm.process.calibrationAvailable = 1;
    showTrack(10);
    fm.btnDrawMap.click();
    // worldMapSite is left as the harness sets it, so only worldMapSite 0 asks for calibration.
    EXPECT_TRUE(mapPage.callsOf("caliOffset").empty());
}

TEST_F(MapBridgeTest, CalibratedPositionsAreShifted) {
    fm.process.worldMapSite = 0;
    fm.process.calibrationAvailable = 1;
    offsetLat = kCalibrationPending;
    // The first read of the offset finds the pending sentinel. The first pump pass then supplies
    // offsets of 0.5 and 0.25.
    pump.onPass = [this] {
        offsetLat = 0.5;
        offsetLng = 0.25;
    };
    showTrack(6);
    fm.btnDrawMap.click();
    EXPECT_EQ(mapPage.callsOf("caliOffset").size(), 1u);
    const auto points = mapPage.callsOf("addPoints");
    // Six rows minus the last four leave two points. The first point's latitude is 47.0001 + 0.5,
    // and every longitude is 8.5 + 0.25 = 8.75.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(std::get<double>(points[0].arguments[0]), 47.0001 + 0.5);
    EXPECT_DOUBLE_EQ(std::get<double>(points[1].arguments[1]), 8.75);
    EXPECT_EQ(fm.process.calibrationAvailable, 1);
    // The view fits the line as drawn, shifted.
    EXPECT_EQ(mapPage.scripts.at(0),
              "map.fitBounds([[47.5001,8.75],[47.5002,8.75]],{maxZoom:13});");
}

TEST_F(MapBridgeTest, ASilentCalibrationServiceIsGivenUpAfterFourTicks) {
    fm.process.worldMapSite = 0;
    fm.process.calibrationAvailable = 1;
    offsetLat = kCalibrationPending;
    // The offset stays pending, and each pump pass advances the monitor tick.
    pump.onPass = [this] { ++fm.process.monitorTicks; };
    showTrack(8);
    fm.btnDrawMap.click();
    // Exactly five passes are expected before calibration is switched off. The eight rows then
    // give four unshifted points.
    EXPECT_EQ(pump.passes, 5);
    EXPECT_EQ(fm.process.calibrationAvailable, 0);
    EXPECT_EQ(fm.pageBridge.calibrationOffsetLat, 0);
    EXPECT_EQ(mapPage.callsOf("addPoints").size(), 4u);
    EXPECT_DOUBLE_EQ(std::get<double>(mapPage.callsOf("addPoints")[0].arguments[0]), 47.0001);
}

TEST_F(MapBridgeTest, AFailedCalibrationRequestTurnsCalibrationOff) {
    fm.process.worldMapSite = 0;
    fm.process.calibrationAvailable = 1;
    offsetLat = kCalibrationFailed;
    showTrack(6);
    fm.btnDrawMap.click();
    // A failed request needs only one pass before calibration is switched off.
    EXPECT_EQ(pump.passes, 1);
    EXPECT_EQ(fm.process.calibrationAvailable, 0);
}

TEST_F(MapBridgeTest, ClearAllRemovesEveryDrawnTrack) {
    showTrack(10);
    fm.btnDrawMap.click();
    fm.btnDrawMap.click();
    // Each draw adds a line, yet one clear removes them all with a single call.
    EXPECT_EQ(mapPage.callsOf("drawPoints").size(), 2u);
    fm.btnClearMap.click();
    EXPECT_EQ(mapPage.callsOf("removeTrackMap").size(), 1u);
    EXPECT_TRUE(fm.btnClearMap.enabled());
}

}  // namespace
}  // namespace tramor::map
