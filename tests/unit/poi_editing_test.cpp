/*
 * Checks how the POI page draws markers and edits its grid, each action sending JavaScript to a
 * recording web page. SetUp defines initialize_makers on the page and attaches it to fm.webPoi, so
 * tests can compare the exact scripts collected in page.scripts. setPois fills grid rows from 1
 * and sets poiCount to match.
 */
#include <gtest/gtest.h>

#include "form/doubles/recording_page.h"
#include "testing/form_harness.h"

namespace tramor::map {
namespace {

class PoiEditingTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        // Defining the function lets the page record calls to it; DrawPois is expected to call it
        // exactly once.
        page.define("initialize_makers");
        fm.webPoi.attach(&page);
    }

    void setPois(const std::vector<std::array<std::string, 4>>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (int c = 0; c < 4; ++c) {
                fm.gridPoi.setCell(c, static_cast<int>(i) + 1,
                                   rows[i][static_cast<std::size_t>(c)]);
            }
        }
        fm.pois.poiCount = static_cast<int>(rows.size());
    }

    form::RecordingPage page;
};

TEST_F(PoiEditingTest, DrawPoisGivesEachTypeItsSymbol) {
    setPois({{"2011/05/03 08:05:00", "47.10000", "8.50000", "0"},
             {"2011/05/03 09:00:00", "47.20000", "8.60000", "17"},
             {"2011/05/03 10:00:00", "47.30000", "8.70000", "25"}});
    fm.poiEditor.DrawPois();
    ASSERT_EQ(page.callsOf("initialize_makers").size(), 1u);
    ASSERT_EQ(page.scripts.size(), 2u);
    // The first script centres on the first POI at zoom 13, with coordinates in shortest form:
    // 47.10000 becomes 47.1.
    EXPECT_EQ(page.scripts[0], "map.setCenter(new google.maps.LatLng(47.1,8.5));map.setZoom(13);");
    const std::string& script = page.scripts[1];
    // rfind at position 0 checks that the script starts with the first marker. Type 0 gets the
    // dollar icon, type 17 homegardenbusiness, and type 25 is expected to get dollar as well.
    EXPECT_EQ(script.rfind(
                  "var marker ; var marker = new google.maps.Marker({position: ( new "
                  "google.maps.LatLng(47.1,8.5)), map: map, icon: dollar});"
                  "marker.setTitle(\"2011/05/03 08:05:00\");marker.setMap(map);markers[0]=marker;",
                  0),
              0u);
    EXPECT_NE(script.find("icon: homegardenbusiness});"), std::string::npos);
    EXPECT_NE(script.find("LatLng(47.3,8.7)), map: map, icon: dollar});"), std::string::npos);
    EXPECT_NE(script.find("markers[2]=marker;"), std::string::npos);
}

TEST_F(PoiEditingTest, ATitleCannotBreakOutOfItsString) {
    setPois({{"x\");alert(\"1", "47", "8", "3"}});
    fm.poiEditor.DrawPois();
    // The quotes inside the title come out backslash-escaped, so the whole title stays inside one
    // string literal.
    EXPECT_NE(page.scripts.at(1).find(R"(marker.setTitle("x\");alert(\"1");)"), std::string::npos);
}

TEST_F(PoiEditingTest, DeletingTheSecondOfThreeMovesTheThirdUp) {
    setPois({{"a", "1", "1", "0"}, {"b", "2", "2", "1"}, {"c", "3", "3", "2"}});
    // Row 2 is the second POI, whose marker is markers[1]. The script hides it, moves the later
    // markers down one place and shortens the array, as the grid rows move up.
    fm.gridPoi.setRow(2);
    fm.menuDeletePoi.click();
    ASSERT_EQ(page.scripts.size(), 1u);
    EXPECT_EQ(page.scripts[0],
              "var marker ;marker = markers[1];marker.setMap(null);for(var i = 1 ; "
              "i<markers.length-1; i++)\t{markers[i] = markers[i+1];}"
              "markers[markers.length-1]=null;markers.length = markers.length-1;");
    EXPECT_EQ(fm.pois.poiCount, 2);
    EXPECT_EQ(fm.gridPoi.cell(0, 2), "c");
    EXPECT_EQ(fm.gridPoi.cell(0, 3), "");
}

TEST_F(PoiEditingTest, ClearAllRemovesEachMarkerThenEmptiesTheGrid) {
    setPois({{"a", "1", "1", "0"}, {"b", "2", "2", "1"}});
    fm.menuClearAll.click();
    ASSERT_EQ(page.scripts.size(), 1u);
    // There is one setMap(null) per POI in order, then the array is emptied, all in a single
    // script.
    EXPECT_EQ(page.scripts[0],
              "var marker ;marker = markers[0];marker.setMap(null);marker = markers[1];"
              "marker.setMap(null);markers.length = 0;");
    EXPECT_EQ(fm.pois.poiCount, 0);
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "");
}

TEST_F(PoiEditingTest, ClearAllWithoutPoisSendsNoScriptButEmptiesTheGrid) {
    fm.gridPoi.setCell(0, 1, "left over");
    fm.menuClearAll.click();
    // With poiCount at 0 no script is sent, but leftover grid text is still cleared.
    EXPECT_TRUE(page.scripts.empty());
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "");
}

TEST_F(PoiEditingTest, ClickingAPoiCentresOnIt) {
    setPois({{"a", "1", "1", "0"}, {"b", "47.25", "8.5", "1"}});
    fm.gridPoi.click(2);
    ASSERT_EQ(page.scripts.size(), 1u);
    // Clicking row 2 centres on that POI at zoom 18 and sets markers[1]'s title from column 0. Row
    // 3 is beyond poiCount, so the second click sends nothing.
    EXPECT_EQ(page.scripts[0],
              " var marker ; map.setCenter(new google.maps.LatLng(47.25,8.5));map.setZoom(18);"
              "markers[1].setTitle(\"b\");");
    fm.gridPoi.click(3);
    EXPECT_EQ(page.scripts.size(), 1u);
}

}  // namespace
}  // namespace tramor::map
