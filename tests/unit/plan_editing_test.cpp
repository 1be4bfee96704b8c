/*
 * Checks the plan editor end to end through the form harness: clicks on a page double add numbered
 * points to gridPlan and to the plan store, and marker double-clicks or grid menu items delete
 * them. Titles are changed through Modify2 and MenuItem1 with dialog steps queued beforehand; each
 * Ok-returning step is used up by one dialog. Other cases cover the 50-point limit with its
 * message, the redraw scripts and view fitting, and title lengths surviving an encode and decode
 * of each layout. The remaining cases cover adding, deleting and clearing whole plans. The page
 * must be attached and its document marked complete before any click is handled.
 */
#include <gtest/gtest.h>

#include "form/doubles/recording_page.h"
#include "support/plan_page_double.h"
#include "testing/form_harness.h"

namespace tramor::map {
namespace {

// Enabling the plan name list is what the title-length cases use for the multi-plan layout, so the
// default fixture runs in that layout.
class PlanEditingTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        fm.webPlan.attach(&page);
        fm.webPlanDocumentComplete();
        fm.gridPlanName.setEnabled(true);
    }

    std::vector<std::string> titles() {
        std::vector<std::string> found;
        // Row 0 holds the header, so titles start at row 1 and stop at the first empty cell. A
        // blank title would end the list early.
        for (int r = 1; !fm.gridPlan.cell(0, r).empty(); ++r) {
            found.push_back(fm.gridPlan.cell(0, r));
        }
        return found;
    }

    // The queued step is used up by the dialog that Modify2 opens for the selected row, and it
    // answers Ok with the new title.
    void renameRow(int row, const std::string& title) {
        fm.gridPlan.setRow(row);
        dialogs.planNameSteps.push_back([title](form::TdlgPlanName& dlg) {
            dlg.edPlanTitle.setText(title);
            return form::ModalResult::Ok;
        });
        fm.Modify2.click();
    }

    testing_support::PlanPageDouble page;
};

TEST_F(PlanEditingTest, SixMapClicksGiveSixNumberedPoints) {
    for (int i = 0; i < 6; ++i) {
        // Latitudes 46.00 to 46.05 go into rows 1 to 6. Titles count from 0, so row r gets the
        // title r − 1, and coordinates show five decimals.
        page.clickMap(46 + i * 0.01, 7.5);
    }
    EXPECT_EQ(titles(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(fm.plans.planPointCount, 6);
    EXPECT_EQ(fm.gridPlan.cell(1, 6), "46.05000");
    EXPECT_EQ(fm.gridPlan.cell(0, 0), "Title");
    EXPECT_TRUE(fm.btnSavePlan.enabled());
    EXPECT_TRUE(fm.btnStorePlan.enabled());
    // The plan went into the store as plan 0.
    EXPECT_EQ(fm.gridPlanName.cell(0, 1), "Plan0");
    EXPECT_EQ(fm.plans.planInfos[0].pointCount, 6);
    EXPECT_EQ(fm.plans.store(0).cell(0, 6), "5");
}

TEST_F(PlanEditingTest, TitlesFollowTheirMarkersWhenOneIsDeleted) {
    for (int i = 0; i < 5; ++i) {
        page.clickMap(46 + i, 7);
    }
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int r = 1; r <= 5; ++r) {
        renameRow(r, names[r - 1]);
    }
    // Marker 2 is the third point, C. The rows after it move up, so row 3 now holds D at 46 + 3 =
    // 49, and store row 5 is emptied.
    page.doubleClickMarker(2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_EQ(fm.gridPlan.cell(1, 3), "49.00000");
    EXPECT_EQ(fm.plans.planPointCount, 4);
    EXPECT_EQ(fm.plans.store(0).cell(0, 4), "E");
    EXPECT_EQ(fm.plans.store(0).cell(0, 5), "");
}

TEST_F(PlanEditingTest, APageThatDoesNotAnswerLeavesThePlanAsItIs) {
    for (int i = 0; i < 3; ++i) {
        page.clickMap(46 + i, 7);
    }
    renameRow(1, "Start");
    // While the page is silent, the click at 49 leaves the plan as it is. After the page answers
    // again, the single click at 50 is expected to add two rows, titled 3 and 4.
    page.answers = false;
    page.clickMap(49, 7);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Start", "1", "2"}));
    EXPECT_EQ(fm.plans.planPointCount, 3);
    page.answers = true;
    page.clickMap(50, 7);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Start", "1", "2", "3", "4"}));
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), "Start");
}

TEST_F(PlanEditingTest, DeletingFromTheGridSyncsBeforeStoring) {
    for (int i = 0; i < 3; ++i) {
        page.clickMap(46 + i, 7);
    }
    fm.gridPlan.setRow(1);
    // Grid row 1 and its marker go. The remaining titles stay "1" and "2" instead of being
    // renumbered, and the store already counts 2 points.
    fm.Delete1.click();
    EXPECT_EQ(page.markers.size(), 2u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(fm.plans.planInfos[0].pointCount, 2);
}

TEST_F(PlanEditingTest, TheFiftyFirstMarkerIsRefusedWithAWord) {
    // Every language line reads "Plan", so the message caption is "Plan" whichever line it is
    // taken from.
    fm.memoLanguage.setLines(std::vector<std::string>(22, "Plan"));
    for (int i = 0; i < 50; ++i) {
        page.clickMap(40 + i * 0.1, 7);
    }
    EXPECT_TRUE(dialogs.messages.empty());
    // The 51st click is refused: the count stays 50, the last title is "49", and exactly one
    // message is shown.
    page.clickMap(46, 7);
    EXPECT_EQ(fm.plans.planPointCount, 50);
    EXPECT_EQ(fm.gridPlan.cell(0, 50), "49");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The plan already holds 50 points, the most the device keeps. No point was added.");
    EXPECT_EQ(dialogs.messages[0].caption, "Plan");
}

TEST_F(PlanEditingTest, DrawPlanPutsEveryPointOnThePageAsOneScriptAndFitsTheView) {
    // With a comma as decimal separator, cells written with a comma or a dot are both read. The
    // script always uses dots and drops trailing zeros, e.g. "47,50000" becomes 47.5.
    fm.process.decimalSeparator = ",";
    fm.gridPlan.setCell(0, 1, "Start");
    fm.gridPlan.setCell(1, 1, "47,50000");
    fm.gridPlan.setCell(2, 1, "8,25000");
    fm.gridPlan.setCell(0, 2, "End");
    fm.gridPlan.setCell(1, 2, "47.6");
    fm.gridPlan.setCell(2, 2, "8.3");
    fm.gridPlan.setCell(0, 3, "Pass");
    fm.gridPlan.setCell(1, 3, "47,40000");
    fm.gridPlan.setCell(2, 3, "8,40000");
    fm.menuRedraw.click();
    ASSERT_EQ(page.scripts.size(), 2u);
    EXPECT_EQ(page.scripts[0],
              "var polyline ; var latlng ;"
              "latlng = new google.maps.LatLng(47.5,8.25);   createMarker1(latlng) ;"
              "latlng = new google.maps.LatLng(47.6,8.3);   createMarker1(latlng) ;"
              "latlng = new google.maps.LatLng(47.4,8.4);   createMarker1(latlng) ;"
              "redrawPolyline();");
    // Then the view fits the whole plan, not only its first point.
    EXPECT_EQ(page.scripts[1], "map.fitBounds([[47.4,8.25],[47.6,8.4]],{maxZoom:13});");
    EXPECT_EQ(page.markers.size(), 3u);
}

TEST_F(PlanEditingTest, ModifyAsksAgainUntilThePointHasATitle) {
    page.clickMap(46, 7);
    // The tenth language line gives the dialog its label.
    fm.memoLanguage.setLines({"", "", "", "", "", "", "", "", "", "Title of the point"});
    fm.gridPlan.setRow(1);
    dialogs.planNameSteps.push_back([](form::TdlgPlanName& dlg) {
        EXPECT_EQ(dlg.lblPlanTitle.caption(), "Title of the point");
        EXPECT_EQ(dlg.edPlanTitle.maxLength(), 15);
        // An empty title is not accepted, so the second queued step is needed, and both must be
        // used up.
        dlg.edPlanTitle.setText("");
        return form::ModalResult::Ok;
    });
    dialogs.planNameSteps.push_back([](form::TdlgPlanName& dlg) {
        dlg.edPlanTitle.setText("Summit");
        return form::ModalResult::Ok;
    });
    fm.Modify2.click();
    EXPECT_TRUE(dialogs.planNameSteps.empty());
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "Summit");
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), "Summit");
}

// The title dialogs take no more characters than come back from the device:
// a full-length title survives the upload and the download of the layout.
struct TitleCase {
    const char* layout;
    bool multiPlan;
    int longest;
};

class PlanTitleLengthTest : public PlanEditingTest,
                            public ::testing::WithParamInterface<TitleCase> {
  protected:
    // Each dialog must limit its title to the layout's longest, and is answered with the given
    // title.
    void answerTitle(const std::string& title) {
        dialogs.planNameSteps.push_back([this, title](form::TdlgPlanName& dlg) {
            EXPECT_EQ(dlg.edPlanTitle.maxLength(), GetParam().longest);
            dlg.edPlanTitle.setText(title);
            return form::ModalResult::Ok;
        });
    }
    // Encodes the plans into the layout's image, then decodes them back into the grids.
    void uploadAndDownload() {
        if (GetParam().multiPlan) {
            fm.encodePlanImageV2();
            fm.decodePlanImageV2();
        } else {
            fm.encodePlanImageV1();
            fm.decodePlanImageV1();
        }
    }
};

TEST_P(PlanTitleLengthTest, AFullLengthTitleComesBackWhole) {
    const TitleCase& c = GetParam();
    fm.gridPlanName.setEnabled(c.multiPlan);
    page.clickMap(46, 7);
    page.clickMap(46.5, 7);
    // "Zürich" is six characters, so the title is exactly longest characters long, e.g. 6 + 10 =
    // 16 for SinglePlan. It also carries a non-ASCII character through the round trip.
    const std::string longest = std::string("Zürich") + std::string(c.longest - 6, 'x');
    // Row 2 is the second point; row 1 keeps its title "0".
    fm.gridPlan.setRow(2);
    answerTitle(longest);
    fm.Modify2.click();
    if (c.multiPlan) {
        fm.gridPlanName.setRow(1);
        answerTitle(longest);
        fm.MenuItem1.click();
    }
    EXPECT_TRUE(dialogs.planNameSteps.empty());
    uploadAndDownload();
    EXPECT_EQ(titles(), (std::vector<std::string>{"0", longest}));
    if (c.multiPlan) {
        EXPECT_EQ(fm.gridPlanName.cell(0, 1), longest);
    }
}

// Each instance is named after its layout field.
INSTANTIATE_TEST_SUITE_P(Layouts, PlanTitleLengthTest,
                         ::testing::Values(TitleCase{"SinglePlan", false, 16},
                                           TitleCase{"MultiPlan", true, 15}),
                         [](const auto& info) { return std::string(info.param.layout); });

TEST_F(PlanEditingTest, AddShowsANewEmptyPlanUntilTheListIsFull) {
    page.clickMap(46, 7);
    // MenuItem0 adds Plan1 and selects it, so the point grid shows the new empty plan, and later
    // clicks go to store 1 while store 0 keeps its point.
    fm.MenuItem0.click();
    EXPECT_EQ(fm.plans.planCount, 2);
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "Plan1");
    EXPECT_EQ(fm.gridPlanName.row(), 2);
    EXPECT_TRUE(titles().empty());
    page.clickMap(45, 6);
    EXPECT_EQ(fm.plans.store(1).cell(1, 1), "45.00000");
    EXPECT_EQ(fm.plans.store(0).cell(1, 1), "46.00000");

    while (fm.plans.planCount < records::kMaxPlans) {
        fm.MenuItem0.click();
    }
    // Once the list holds kMaxPlans plans, one more add leaves the count unchanged.
    fm.MenuItem0.click();
    EXPECT_EQ(fm.plans.planCount, records::kMaxPlans);
}

TEST_F(PlanEditingTest, DeletingTheOnlyPlanEmptiesEverything) {
    page.clickMap(46, 7);
    fm.gridPlanName.setRow(1);
    // MenuItem2 deletes the selected plan. With no plan left, the grids, markers and both plan
    // buttons are cleared.
    fm.MenuItem2.click();
    EXPECT_EQ(fm.plans.planCount, 0);
    EXPECT_EQ(fm.gridPlanName.cell(0, 1), "");
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(page.markers.empty());
    EXPECT_FALSE(fm.btnSavePlan.enabled());
    EXPECT_FALSE(fm.btnStorePlan.enabled());
}

TEST_F(PlanEditingTest, DeletingAPlanMovesTheLaterOnesUp) {
    page.clickMap(46, 7);
    fm.MenuItem0.click();
    page.clickMap(45, 6);
    fm.MenuItem0.click();
    page.clickMap(44, 5);
    fm.gridPlanName.setRow(2);
    // Deleting Plan1 moves Plan2 and its store up by one. Store 2 is emptied and the moved plan is
    // shown.
    fm.MenuItem2.click();
    EXPECT_EQ(fm.plans.planCount, 2);
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "Plan2");
    EXPECT_EQ(fm.plans.store(1).cell(1, 1), "44.00000");
    EXPECT_EQ(fm.plans.store(2).cell(1, 1), "");
    // The plan that took the deleted one's place is shown.
    EXPECT_EQ(fm.gridPlan.cell(1, 1), "44.00000");
}

TEST_F(PlanEditingTest, APlanWithoutACountShowsEmpty) {
    fm.gridPlanName.setCell(0, 1, "Odd");
    fm.plans.planCount = 1;
    // With this stored count, clicking the plan must show no points, even though store row 1 holds
    // a title.
    fm.plans.planInfos[0].pointCount = 0xFFFF;
    fm.plans.store(0).setCell(0, 1, "ghost");
    fm.gridPlanName.click(1);
    EXPECT_EQ(fm.plans.planPointCount, 0);
    EXPECT_TRUE(titles().empty());
}

TEST_F(PlanEditingTest, ClickingAPointHighlightsItsMarker) {
    page.clickMap(46, 7);
    page.clickMap(47, 7);
    // Grid rows count from 1 and markers from 0, so row 2 highlights marker 1.
    fm.gridPlan.click(2);
    EXPECT_EQ(page.current, 1);
}

TEST_F(PlanEditingTest, ClearAllOfTheListEmptiesEveryPlan) {
    page.clickMap(46, 7);
    fm.MenuItem0.click();
    page.clickMap(45, 6);
    // MenuItem3 empties every plan at once, resets the first plan's info to its default and
    // disables saving.
    fm.MenuItem3.click();
    EXPECT_EQ(fm.plans.planCount, 0);
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), "");
    EXPECT_EQ(fm.plans.store(1).cell(0, 1), "");
    EXPECT_EQ(fm.plans.planInfos[0], records::PlanInfo{});
    EXPECT_FALSE(fm.btnSavePlan.enabled());
}

}  // namespace
}  // namespace tramor::map
