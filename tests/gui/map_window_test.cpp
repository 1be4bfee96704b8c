// The map pages inside the window: the form's own drawing and editing.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include "gui_support.h"
#include "qt/main_window.h"
#include "qt/web_page_host.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// Each test shows a MainWindow built on the harness form fm and loads a map page into one of the
// form's browsers.
class MapWindowTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A tag of 1 on the browser is the loaded signal. The host must be a WebPageHost so that
    // confirm can be set to answer yes, which lets delete prompts pass without a dialog.
    void loadPage(form::WebBrowser& browser, const char* name) {
        fm.pageBridge.LoadPageText(browser, mapPageText(name));
        ASSERT_TRUE(waitFor([&browser] { return browser.tag() == 1; })) << name;
        auto* host = dynamic_cast<WebPageHost*>(browser.host());
        ASSERT_NE(host, nullptr);
        host->confirm = [](const QString&) { return true; };
    }
    double evaluate(form::WebBrowser& browser, const std::string& expression) {
        return pageValue(*browser.host(), expression);
    }
    void saveScreenshot(const QString& name) { EXPECT_TRUE(qt::saveScreenshot(window, name)); }

    MainWindow window{fm};
};

// Tracks of 400 and 500 points are loaded, but only the shown track is drawn, so there is one line
// of 400 − 4 = 396 points. Drawing switches to tab 0.
TEST_F(MapWindowTest, DrawPutsTheShownTrackOnTheMapPage) {
    loadPage(fm.webMap, "trackV3");
    testing_support::loadGeneratedTracks(fm, {400, 500}, {false, true});
    fm.btnDrawMap.click();
    EXPECT_EQ(evaluate(fm.webMap, "drawnTracks.length"), 1);
    // The last four rows of the shown track are never drawn.
    EXPECT_EQ(evaluate(fm.webMap, "drawnTracks[0].getLatLngs().length"), 396);
    EXPECT_EQ(evaluate(fm.webMap, "drawnTracks[0].options.color === '#ff0000' ? 1 : 0"), 1);
    EXPECT_EQ(window.findChild<QTabWidget*>("pgctlMain")->currentIndex(), 0);
    saveScreenshot("map-page");
}

// Plan rows start at 1. Double-clicking marker 2 ("Church", row 3) removes that row and moves the
// rows below it up. Row 5 becomes empty and the count falls to 4. The edit arrives asynchronously,
// hence the wait.
TEST_F(MapWindowTest, ADoubleClickedMarkerLeavesTheRowsOfTheOthers) {
    loadPage(fm.webPlan, "planV3");
    const char* titles[] = {"Home", "Bridge", "Church", "Mill", "Summit"};
    for (int row = 1; row <= 5; ++row) {
        fm.gridPlan.setCell(0, row, titles[row - 1]);
        fm.gridPlan.setCell(1, row, std::to_string(47.0 + row * 0.002));
        fm.gridPlan.setCell(2, row, std::to_string(8.5 + row * 0.003));
    }
    fm.plans.planPointCount = 5;
    fm.planEditor.DrawPlan();
    ASSERT_TRUE(waitFor([this] { return evaluate(fm.webPlan, "markers.length") == 5; }));
    window.findChild<QTabWidget*>("pgctlMain")->setCurrentIndex(2);
    saveScreenshot("plan-page");

    fm.webPlan.host()->runScript("markers[2].marker.fire('dblclick');");
    ASSERT_TRUE(waitFor([this] { return fm.gridPlan.cell(0, 5).empty(); }));
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "Home");
    EXPECT_EQ(fm.gridPlan.cell(0, 2), "Bridge");
    EXPECT_EQ(fm.gridPlan.cell(0, 3), "Mill");
    EXPECT_EQ(fm.gridPlan.cell(0, 4), "Summit");
    EXPECT_EQ(fm.plans.planPointCount, 4);
}

TEST_F(MapWindowTest, PoisAreShownWithTheirSymbols) {
    loadPage(fm.webPoi, "poiV3");
    const std::pair<const char*, int> pois[] = {{"Bank", 0}, {"Station", 6}, {"Hut", 8}};
    fm.gridPoi.setRowCount(4);
    for (int row = 1; row <= 3; ++row) {
        fm.gridPoi.setCell(0, row, pois[row - 1].first);
        fm.gridPoi.setCell(1, row, std::to_string(47.0 + row * 0.003));
        fm.gridPoi.setCell(2, row, std::to_string(8.5 + row * 0.004));
        fm.gridPoi.setCell(3, row, std::to_string(pois[row - 1].second));
    }
    fm.pois.poiCount = 3;
    fm.poiEditor.DrawPois();
    ASSERT_TRUE(waitFor([this] { return evaluate(fm.webPoi, "markers.length") == 3; }));
    EXPECT_EQ(evaluate(fm.webPoi, "markers[2].marker.options.icon === ranger_station ? 1 : 0"), 1);
    // Centred on the first POI although the page was drawn on a tab not shown.
    EXPECT_NEAR(evaluate(fm.webPoi, "map.getCenter().lat"), 47.003, 1e-6);
    window.findChild<QTabWidget*>("pgctlMain")->setCurrentIndex(3);
    saveScreenshot("poi-page");
}

}  // namespace
}  // namespace tramor::qt
