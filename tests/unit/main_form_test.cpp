/*
 * Drives the main form through FormHarness and checks what a user would see. The tests cover
 * whether every named component exists, whether the designed start state holds, and how selecting,
 * modifying, deleting, clearing and saving tracks change the grids, the heart-rate box, the chart
 * and the status line. Tracks come from generated data with known point counts. Dialogs are
 * answered by steps queued on dialogs before the click that opens them. Map calls are caught by a
 * RecordingPage attached to webMap. Grid cells are addressed as cell(column, row); row 0 holds the
 * headers in gridTrack and gridPoi, and row 1 is the first track in gridTrackName.
 */
#include <gtest/gtest.h>

#include "form/doubles/recording_page.h"
#include "support/temp_dir.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor {
namespace {

// gtest builds a fresh fixture for each test, so every test starts from a newly made form. The
// form under test, fm, and the scripted dialogs are reached through FormHarness.
class MainFormTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Loads tracks of 20, 30, ... points of the given kinds (true: heart rate).
    void loadTracks(const std::vector<bool>& heartRate) {
        // Track i gets 20 + 10 * i points. For example, {true, false, true} gives tracks of 20, 30
        // and 40 points, so a point count shown in edPoints identifies which track is shown.
        std::vector<std::size_t> points;
        for (std::size_t i = 0; i < heartRate.size(); ++i) {
            points.push_back(20 + 10 * i);
        }
        // heartRate[i] belongs to the track of points[i], so both vectors must have the same
        // length.
        testing_support::loadGeneratedTracks(fm, points, heartRate);
    }
};

TEST_F(MainFormTest, HoldsEveryComponentUnderItsName) {
    for (const char* name : {"pgctlMain",
                             "sheetMap",
                             "webMap",
                             "sheetData",
                             "comboLang",
                             "chartAltitude",
                             "cbPathAltitude",
                             "cbPathSpeed",
                             "cbPathHRM",
                             "rbMetric",
                             "rbImperial",
                             "sheetPlan",
                             "webPlan",
                             "btnLoadPlan",
                             "btnStorePlan",
                             "btnOpenPlan",
                             "btnSavePlan",
                             "gridPlanName",
                             "gridPlan",
                             "sheetPOI",
                             "webPoi",
                             "btnLoadPOI",
                             "btnStorePoi",
                             "btnOpenPoi",
                             "btnSavePoi",
                             "gridPoi",
                             "comboTimeZone",
                             "sheetTrack",
                             "gridTrackName",
                             "gridTrack",
                             "btnDownloadFrTramor",
                             "btnSaveTrackFile",
                             "btnOpenTrackFile",
                             "edStartTime",
                             "edEndTime",
                             "edTotalTime",
                             "edPoints",
                             "edDistance",
                             "edMile",
                             "btnDrawMap",
                             "btnClearMap",
                             "comboTimeZoneTrk",
                             "imgTool",
                             "sheetStatus",
                             "comboPort",
                             "memoLanguage",
                             "sbDevice",
                             "sbInternet",
                             "pbarLoading",
                             "timerShowLogo",
                             "timerCommRead",
                             "timerCheck",
                             "menuTrack",
                             "menuPlan",
                             "menuPOI",
                             "menuPlanName",
                             "menuTools",
                             "WriteUIText1",
                             "Exit1"}) {
        // Streaming the name into the assertion makes a failure report which component was not
        // found.
        EXPECT_NE(fm.findComponent(name), nullptr) << name;
    }
}

TEST_F(MainFormTest, StartsAsTheFormDesignSays) {
    EXPECT_EQ(fm.process.DeviceBuffer.size(), 1048576u);
    EXPECT_EQ(fm.process.linkState, 0x01);
    EXPECT_EQ(fm.process.internetOnline, 1);
    EXPECT_EQ(fm.pbarLoading.max(), 200);
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_EQ(fm.timerShowLogo.interval(), 1);
    EXPECT_FALSE(fm.timerShowLogo.enabled());
    EXPECT_EQ(fm.timerCommRead.interval(), 20);
    EXPECT_EQ(fm.timerCheck.interval(), 1000);
    EXPECT_FALSE(fm.timerCheck.enabled());
    EXPECT_FALSE(fm.btnSaveTrackFile.enabled());
    EXPECT_FALSE(fm.btnStorePlan.enabled());
    EXPECT_FALSE(fm.btnDrawMap.enabled());
    EXPECT_FALSE(fm.sheetStatus.tabVisible());
    EXPECT_TRUE(fm.cbPathAltitude.checked());
    EXPECT_TRUE(fm.rbMetric.checked());
    // The 25 entries run from -12 to +12, so index 12 is "0".
    ASSERT_EQ(fm.comboTimeZone.items().size(), 25u);
    EXPECT_EQ(fm.comboTimeZone.items().front(), "-12");
    EXPECT_EQ(fm.comboTimeZone.items()[12], "0");
    EXPECT_EQ(fm.comboTimeZoneTrk.items().back(), "+12");
    EXPECT_EQ(fm.gridTrackName.rowCount(), 65);
    // This is one more row than the 50 entries of gridPlanStore, which matches a header row 0 like
    // the one in gridTrack.
    EXPECT_EQ(fm.gridPlan.rowCount(), 51);
    EXPECT_EQ(fm.plans.gridPlanStore.size(), 50u);
    EXPECT_EQ(fm.gridTrack.cell(1, 0), "Lanititude");
    EXPECT_EQ(fm.gridTrack.cell(3, 0), "Altitude (m)");
    EXPECT_EQ(fm.gridTrack.cell(5, 0), "HRM (bpm)");
    EXPECT_EQ(fm.gridPoi.cell(3, 0), "Symbol");
    EXPECT_EQ(fm.gridPoi.cell(0, 0), "Date&Time");
    EXPECT_EQ(fm.dlgStartLogo.caption(), "Tramor Services");
    EXPECT_EQ(fm.dlgModifyTrackName.colour(), 255);
}

TEST_F(MainFormTest, TheHeartRateBoxFollowsTheShownTrack) {
    // The first track is shown after loading, and it has heart rates, so the box starts enabled.
    loadTracks({true, false, true});
    EXPECT_TRUE(fm.cbPathHRM.enabled());
    fm.cbPathHRM.setChecked(true);
    fm.gridTrackName.click(2);
    // Showing track 2, which has no heart rate, must both disable the box and clear its check. A
    // checked box that cannot be unchecked would be left over otherwise.
    EXPECT_FALSE(fm.cbPathHRM.enabled());
    EXPECT_FALSE(fm.cbPathHRM.checked());
    fm.gridTrackName.click(3);
    EXPECT_TRUE(fm.cbPathHRM.enabled());
    // After this load, row 2 holds the heart-rate track of this load, so this load's two tracks
    // take rows 1 and 2. Row 1, which has no heart rate, is shown first.
    loadTracks({false, true});
    EXPECT_FALSE(fm.cbPathHRM.enabled());
    fm.gridTrackName.click(2);
    // ASSERT stops the test here: the delete below only proves something if a heart-rate track is
    // the one shown.
    ASSERT_TRUE(fm.cbPathHRM.enabled());
    // Deleting the shown last track leaves no track shown, and no heart rates.
    fm.menuDelete.click();
    EXPECT_FALSE(fm.cbPathHRM.enabled());
}

TEST_F(MainFormTest, SelectingATrackShowsItAndRebuildsTheChartValues) {
    // Row 1 holds 20 points and row 2 holds 30, so edPoints tells which track is shown.
    loadTracks({false, true});
    EXPECT_EQ(fm.edPoints.text(), "20");
    // Column 1 of the name grid holds the track colour as decimal text; 65280 is 0x00FF00.
    fm.gridTrackName.setCell(1, 2, "65280");
    fm.gridTrackName.click(2);
    EXPECT_EQ(fm.edPoints.text(), "30");
    // The store is zero-based and holds the tracks one after another. Track 1 fills store rows 0
    // to 19, so the first point of track 2 is store row 20, which is grid row 1.
    EXPECT_EQ(fm.gridTrack.cell(0, 1), fm.trackWorkspace.trackStore.cell(0, 20));
    // The chart values use the grid's row numbers: index 1 is the first point, and column 5 is the
    // HRM column.
    EXPECT_EQ(fm.chartValues.heartRateValues[1], fm.gridTrack.cell(5, 1));
    // Track 2 has 30 points in rows 1 to 30, so index 31 lies past its end and is expected to be
    // empty.
    EXPECT_EQ(fm.chartValues.altitudeValues[31], "");
    EXPECT_EQ(fm.trackWorkspace.currentTrackColour, 65280);
    // A row without a name changes nothing.
    fm.gridTrackName.click(3);
    EXPECT_EQ(fm.edPoints.text(), "30");
}

TEST_F(MainFormTest, TheDataPageDrawsTheChartWhenShown) {
    loadTracks({true});
    fm.cbPathHRM.setChecked(true);
    // The chart is built when the data page becomes active, so the series are read only after
    // switching pages.
    fm.pgctlMain.setActivePage(fm.sheetData);
    const auto& series = fm.chartAltitude.series();
    EXPECT_EQ(series[tracks::kSeriesAltitude].points.size(), 20u);
    EXPECT_EQ(series[tracks::kSeriesHeartRate].axis, form::ChartAxis::Right);
    // Switching to imperial units is expected to retitle the left axis at once, with no new page
    // switch.
    fm.rbImperial.click();
    EXPECT_EQ(fm.chartAltitude.axis(form::ChartAxis::Left).title, "Altitude (ft)");
}

TEST_F(MainFormTest, ModifyRenamesAndRecoloursAndInsistsOnAName) {
    loadTracks({false});
    fm.memoLanguage.setLines({"", "Name", "", ""});
    fm.gridTrackName.setRow(1);
    int shown = 0;
    // The steps run in order, one each time the dialog is shown. The first one confirms with an
    // empty name, which must not end the loop.
    dialogs.trackNameSteps.push_back([&](form::TdlgModifyTrackName& dlg) {
        ++shown;
        EXPECT_EQ(dlg.edTrackName.text(), "Track0");
        EXPECT_EQ(dlg.edTrackName.maxLength(), 20);
        EXPECT_EQ(dlg.lblTrackName.caption(), "Name");
        dlg.edTrackName.setText("");
        return form::ModalResult::Ok;
    });
    // This Cancel step does not end the loop either: shown reaching 3 below proves that all three
    // steps run.
    dialogs.trackNameSteps.push_back([&](form::TdlgModifyTrackName&) {
        ++shown;
        return form::ModalResult::Cancel;
    });
    dialogs.trackNameSteps.push_back([&](form::TdlgModifyTrackName& dlg) {
        ++shown;
        // The colour is queued before btnColor is clicked, so the colour dialog that the click
        // opens returns 0x00FF00.
        dialogs.colours.push_back(0x00FF00);
        dlg.btnColor.click();
        dlg.edTrackName.setText("Morning walk");
        return form::ModalResult::Ok;
    });
    fm.Modify1.click();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Morning walk");
    // The new colour is written back to the grid as decimal text: 0x00FF00 is 65280.
    EXPECT_EQ(fm.gridTrackName.cell(1, 1), "65280");
    EXPECT_EQ(fm.trackWorkspace.trackInfos[0].nameUtf8(), "Morning walk");
    EXPECT_EQ(fm.trackWorkspace.trackInfos[0].colour, 0x00FF00);
    EXPECT_EQ(fm.trackWorkspace.currentTrackColour, 0x00FF00);
    // Cell (1, 1) is expected to be painted in the track's own colour.
    EXPECT_EQ(fm.gridTrackNameDrawCell(1, 1), 0x00FF00);
}

TEST_F(MainFormTest, ModifyAndDeleteIgnoreRowsWithoutAName) {
    loadTracks({false});
    fm.gridTrackName.setRow(2);
    // Row 2 has no name because only one track is loaded, so both menu commands must return before
    // any dialog is shown.
    fm.Modify1.click();  // no scripted dialog: showing one would throw
    fm.menuDelete.click();
    EXPECT_EQ(fm.trackWorkspace.trackCount, 1);
}

TEST_F(MainFormTest, ClearAllEmptiesTheWorkspaceAndTheMap) {
    form::RecordingPage page;
    // Only functions that have been defined are known to the page, so removeTrackMap must be
    // defined before it can be recorded.
    page.define("removeTrackMap");
    fm.webMap.attach(&page);
    loadTracks({false, false});
    // No answer is scripted here, and the assertions expect the clearing to go ahead.
    fm.ClearAll1.click();
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "");
    EXPECT_EQ(fm.gridTrack.cell(0, 1), "");
    EXPECT_EQ(fm.edPoints.text(), "0");
    EXPECT_FALSE(fm.btnSaveTrackFile.enabled());
    // A single clear must make exactly one removeTrackMap call to the page.
    ASSERT_EQ(page.calls.size(), 1u);
    EXPECT_EQ(page.calls[0].name, "removeTrackMap");
    // Nothing is left to select.
    fm.gridTrackName.click(1);
    EXPECT_EQ(fm.gridTrack.cell(0, 1), "");
}

TEST_F(MainFormTest, ClearAllAsksFirstAndNoKeepsTheTracks) {
    loadTracks({false, false});
    // The scripted No is consumed by the confirmation message that ClearAll shows first.
    dialogs.answers = {form::MessageAnswer::No};
    fm.ClearAll1.click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The track count is put into the question: two tracks are loaded here.
    EXPECT_EQ(dialogs.messages[0].text,
              "Clear all 2 tracks? Tracks that were not saved to a file are lost.");
    EXPECT_EQ(dialogs.messages[0].buttons, form::MessageButtons::YesNo);
    EXPECT_EQ(fm.trackWorkspace.trackCount, 2);
    // The save button staying enabled shows that the tracks remain savable after the No.
    EXPECT_TRUE(fm.btnSaveTrackFile.enabled());
}

TEST_F(MainFormTest, ASaveIsToldInTheStatusLine) {
    loadTracks({false});
    testing_support::TempDir dir;
    // Each file type is saved in turn, and each save must report its own path in the status line.
    for (const char* name : {"ride.trk", "ride.gpx", "ride.kml"}) {
        dialogs.saveNames = {dir.file(name)};
        fm.btnSaveTrackFile.click();
        EXPECT_EQ(fm.lblStatus.caption(), "Saved " + dir.file(name));
    }
    // The status line is emptied so that any write by the failing save below would show.
    fm.lblStatus.setCaption("");
    // The folder "missing" is never created inside the temporary directory, so this save fails.
    dialogs.saveNames = {dir.file("missing/ride.gpx")};
    fm.btnSaveTrackFile.click();
    EXPECT_EQ(fm.lblStatus.caption(), "");
    // The failure is reported by exactly one message box, not in the status line.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(MainFormTest, ClearAllClearsTheMapAlsoWithoutNetwork) {
    form::RecordingPage page;
    page.define("removeTrackMap");
    fm.webMap.attach(&page);
    // With the network marked offline and no tracks loaded, the map is still expected to be
    // cleared once.
    fm.process.internetOnline = 0;
    fm.ClearAll1.click();
    EXPECT_EQ(page.callsOf("removeTrackMap").size(), 1u);
}

TEST_F(MainFormTest, TheMapPageEnablesDrawingWhenItsDocumentCompletes) {
    fm.webMapDocumentComplete();
    EXPECT_TRUE(fm.btnDrawMap.enabled());
    EXPECT_TRUE(fm.btnClearMap.enabled());
    // Tag 1 marks the map page as ready; drawing is refused while the tag is 0.
    EXPECT_EQ(fm.webMap.tag(), 1);
}

}  // namespace
}  // namespace tramor
