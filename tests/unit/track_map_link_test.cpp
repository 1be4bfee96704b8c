#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/doubles/recording_page.h"
#include "map/track_map_link.h"
#include "testing/form_harness.h"

namespace tramor::map {
namespace {

class TrackMapLinkTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        for (const char* name : {"addPoints", "drawPoints", "nameDrawnTrack"}) {
            mapPage.define(name);
        }
        mapPage.define("takeClickedTrack", [this](const auto&) { return clickedTrack; });
        mapPage.define("clickedLat", [this](const auto&) { return clickedLat; });
        mapPage.define("clickedLng", [this](const auto&) { return clickedLng; });
        fm.webMap.attach(&mapPage);
        fm.webMapDocumentComplete();
    }

    // Two tracks of rows {time, lat, lng}: a row without a time is left out
    // of the point grid, a row at 0, 0 has no fix.
    void storeTracks(const std::vector<tracks::TrackRow>& north,
                     const std::vector<tracks::TrackRow>& east) {
        tracks::TrackInfoTable infos{};
        infos[0].setName("North");
        infos[0].pointCount = static_cast<int>(north.size());
        infos[1].setName("Turn");
        infos[1].firstRow = static_cast<std::uint16_t>(north.size());
        infos[1].pointCount = static_cast<int>(east.size());
        std::vector<tracks::TrackRow> rows = north;
        rows.insert(rows.end(), east.begin(), east.end());
        fm.trackWorkspace.ReplaceStore(infos, std::move(rows));
    }
    static tracks::TrackRow row(const std::string& time, const std::string& lat,
                                const std::string& lng) {
        return {time, lat, lng, "100", "10", ""};
    }
    void storeTwoTracks() {
        storeTracks(
            {row("t0", "47.0000", "8.5"), row("t1", "0.0000", "0.0"), row("t2", "47.0020", "8.5"),
             row("t3", "47.0030", "8.5"), row("t4", "47.0040", "8.5")},
            {row("u0", "47.0000", "8.6010"), row("u1", "47.0010", "8.6000"),
             row("u2", "47.0020", "8.6000")});
    }

    TrackMapLink link{fm.pageBridge, fm.trackWorkspace, fm.process.decimalSeparator};
    form::RecordingPage mapPage;
    double clickedTrack = -1;
    double clickedLat = 0;
    double clickedLng = 0;
};

TEST_F(TrackMapLinkTest, TheNearestPointIsFoundAmongTheTrackPositions) {
    storeTwoTracks();
    const struct {
        int track;
        double lat;
        double lng;
        std::optional<int> point;
    } cases[] = {
        {0, 47.0001, 8.5001, 0},
        // The row at 0, 0 is never the nearest, even to a click near 0, 0.
        {0, 0.0001, 0.0001, 0},
        {0, 47.0021, 8.5, 2},
        {0, 47.0026, 8.4999, 3},
        {0, 48.0, 8.5, 4},
        // A degree of longitude is shorter than one of latitude at 47 N.
        {1, 47.0001, 8.6000, 0},
        {1, 47.0019, 8.6001, 2},
        {2, 47.0, 8.5, std::nullopt},
        {-1, 47.0, 8.5, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestTrackPoint(fm.trackWorkspace, c.track, c.lat, c.lng, "."), c.point)
            << c.track << " " << c.lat << " " << c.lng;
    }
}

TEST_F(TrackMapLinkTest, GridRowsNameThePointsTheyShow) {
    storeTracks(
        {row("t0", "47.0000", "8.5"), row("t1", "47.0010", "8.5"), row("", "47.0020", "8.5"),
         row("t3", "47.0030", "8.5"), row("t4", "47.0040", "8.5"), row("t5", "47.0050", "8.5")},
        {row("u0", "47.0000", "8.6010"), row("u1", "47.0010", "8.6000"),
         row("u2", "47.0020", "8.6000")});
    // The grid leaves out the row without a time.
    ASSERT_EQ(fm.gridTrack.cell(0, 3), "t3");
    const struct {
        int track;
        int gridRow;
        std::optional<int> point;
    } cases[] = {{0, 1, 0},
                 {0, 2, 1},
                 {0, 3, 3},
                 {0, 4, 4},
                 {0, 7, std::nullopt},
                 {1, 3, 2},
                 {1, 0, std::nullopt},
                 {5, 1, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(pointOfGridRow(fm.trackWorkspace, c.track, c.gridRow), c.point)
            << "track " << c.track << ", grid row " << c.gridRow;
    }
}

// Tracks drawn together keep their list colours; one whose colour an earlier
// track has takes the first colour of the palette that none has.
TEST_F(TrackMapLinkTest, TracksDrawnTogetherKeepTheirListColoursUnlessAlikeAndAreNamed) {
    storeTwoTracks();
    const auto listColours = [this](std::int32_t first, std::int32_t second) {
        fm.gridTrackName.setCell(1, 1, std::to_string(first));
        fm.gridTrackName.setCell(1, 2, std::to_string(second));
    };
    const auto drawnColours = [this] {
        std::string drawn;
        for (const auto& call : mapPage.callsOf("drawPoints")) {
            drawn += std::get<std::string>(call.arguments[0]) + " ";
        }
        mapPage.calls.clear();
        return drawn;
    };
    const int tracks[] = {1, 0};
    listColours(0x0000FF, 0x00FF00);  // red, green
    link.drawTogether(tracks);
    EXPECT_EQ(drawnColours(), "#00ff00 #ff0000 ");
    listColours(0x0000FF, 0x0000FF);
    link.drawTogether(tracks);
    EXPECT_EQ(drawnColours(), "#ff0000 #377eb8 ");
    listColours(0xB87E37, 0xB87E37);  // both the palette's blue
    link.drawTogether(tracks);
    EXPECT_EQ(drawnColours(), "#377eb8 #4daf4a ");

    mapPage.scripts.clear();
    link.drawTogether(tracks);
    const auto names = mapPage.callsOf("nameDrawnTrack");
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(std::get<std::int32_t>(names[0].arguments[0]), 1);
    EXPECT_EQ(std::get<std::int32_t>(names[1].arguments[0]), 0);
    // Every position with a fix, also the last ones.
    EXPECT_EQ(mapPage.callsOf("addPoints").size(), 3U + 4U);
    ASSERT_EQ(mapPage.scripts.size(), 1U);
    EXPECT_EQ(mapPage.scripts[0], "map.fitBounds([[47,8.5],[47.004,8.601]],{maxZoom:13});");
}

TEST_F(TrackMapLinkTest, CalibrationShiftsTheMarkerAndIsTakenOffAClick) {
    storeTwoTracks();
    fm.pageBridge.calibrationOffsetLat = 0.5;
    fm.pageBridge.calibrationOffsetLng = -0.25;
    EXPECT_TRUE(link.showPoint({0, 3}));
    ASSERT_EQ(mapPage.scripts.size(), 1U);
    EXPECT_EQ(mapPage.scripts[0], "showTrackFocus(0,47.503,8.25);");

    clickedTrack = 1;
    clickedLat = 47.5;
    clickedLng = 8.6000 - 0.25;
    const auto clicked = link.takeClickedPoint();
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(clicked->track, 1);
    EXPECT_EQ(clicked->point, 0);
}

TEST_F(TrackMapLinkTest, NothingIsShownOrTakenWithoutAPointOrAClick) {
    storeTwoTracks();
    // The row at 0, 0 and a point past the track's end have no position.
    EXPECT_FALSE(link.showPoint({0, 1}));
    EXPECT_FALSE(link.showPoint({1, 3}));
    EXPECT_EQ(mapPage.scripts, std::vector<std::string>(2, "hideTrackFocus();"));
    EXPECT_FALSE(link.takeClickedPoint().has_value());
    // A page that does not answer is no click on track 0.
    mapPage.functions.erase("takeClickedTrack");
    EXPECT_FALSE(link.takeClickedPoint().has_value());
    // A page that is not loaded is not asked.
    fm.webMap.setTag(0);
    mapPage.scripts.clear();
    link.showPoint({0, 0});
    link.showPoint({0, 1});
    EXPECT_TRUE(mapPage.scripts.empty());
}

}  // namespace
}  // namespace tramor::map
