/*
 * Tests for the form controls and their test doubles. They cover observer notification and
 * batching through nested UpdateScope objects, and StringGrid addressing by column then row, with
 * clipping, row removal, self-copy and shrinking. They also cover ComboBox and RadioButton
 * selection, the virtual timer clock, and the scripted message and colour dialogs. Each test
 * counts calls through lambdas given to subscribe or an on-handler, then checks the counts or
 * texts after a fixed sequence of calls.
 */
#include <gtest/gtest.h>

#include "form/controls.h"
#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/virtual_scheduler.h"
#include "form/string_grid.h"

namespace tramor::form {
namespace {

TEST(Component, NotifiesObserversOfRealChangesOnly) {
    ProgressBar bar("pbarLoading");
    int notified = 0;
    const int id = bar.subscribe([&] { ++notified; });
    bar.setPosition(10);
    // The same position a second time is no change, so the count stays at one.
    bar.setPosition(10);
    EXPECT_EQ(notified, 1);
    // The id from subscribe is what unsubscribe takes; after it, no observer hears further
    // changes.
    bar.unsubscribe(id);
    bar.setPosition(20);
    EXPECT_EQ(notified, 1);
}

// The two writes and the inner scope's end notify nobody; only the outer scope's end reports, and
// it reports once for both changes.
TEST(Component, UpdateScopeReportsOnceWhenTheOutermostScopeCloses) {
    // The column count comes before the row count, as the column comes before the row in cell and
    // setCell.
    StringGrid grid("grid", 2, 3);
    int notified = 0;
    grid.subscribe([&] { ++notified; });
    {
        Component::UpdateScope outer(grid);
        {
            Component::UpdateScope inner(grid);
            grid.setCell(0, 1, "a");
            grid.setCell(1, 1, "b");
        }
        EXPECT_EQ(notified, 0);
    }
    EXPECT_EQ(notified, 1);
}

TEST(StringGrid, ReadsOutsideAreEmptyAndWritesOutsideAreIgnored) {
    StringGrid grid("grid", 2, 2);
    // Column 2, row 2 and column -1 all lie outside a 2 by 2 grid; the loop below shows none of
    // these writes landed in a valid cell.
    grid.setCell(2, 0, "x");
    grid.setCell(0, 2, "x");
    grid.setCell(-1, 0, "x");
    EXPECT_EQ(grid.cell(2, 0), "");
    EXPECT_EQ(grid.cell(0, -1), "");
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(grid.cell(c, r), "");
        }
    }
}

TEST(StringGrid, RemoveRowsMovesLaterRowsUpAndEmptiesTheTail) {
    StringGrid grid("grid", 2, 5);
    for (int r = 0; r < 5; ++r) {
        grid.setCell(0, r, "r" + std::to_string(r));
        grid.setCell(1, r, "c" + std::to_string(r));
    }
    // Removes two rows from row 1: old rows 3 and 4 move up to rows 1 and 2, and rows 3 and 4
    // become empty while rowCount stays 5.
    grid.removeRows(1, 2);
    EXPECT_EQ(grid.cell(0, 0), "r0");
    EXPECT_EQ(grid.cell(0, 1), "r3");
    EXPECT_EQ(grid.cell(1, 2), "c4");
    EXPECT_EQ(grid.cell(0, 3), "");
    EXPECT_EQ(grid.cell(1, 4), "");
    grid.removeRows(4, 10);  // clipped to the table
    // Removal empties the tail rather than shrinking the grid, even when clipped.
    EXPECT_EQ(grid.rowCount(), 5);
}

// The copy grows the cells it writes to; a row read from the same grid must
// survive that (the sanitizer build catches a read of the moved cells).
TEST(StringGrid, ARowCopiesWithinItsOwnGridBeyondTheRowsHeld) {
    StringGrid grid("grid", 2, 40);
    grid.setCell(0, 1, "Bank");
    grid.setCell(1, 1, "47.1");
    for (int row = 2; row < 40; ++row) {
        // The source is always row 1 of this grid, while the destination climbs from row 2 to row
        // 39.
        grid.copyRowFrom(grid, 1, row);
    }
    EXPECT_EQ(grid.cell(0, 39), "Bank");
    EXPECT_EQ(grid.cell(1, 39), "47.1");
}

TEST(StringGrid, ShrinkingDropsRowsForGood) {
    StringGrid grid("grid", 1, 3);
    grid.setCell(0, 2, "gone");
    // Growing back to three rows gives an empty row 2, so the cut text is not kept.
    grid.setRowCount(2);
    grid.setRowCount(3);
    EXPECT_EQ(grid.cell(0, 2), "");
}

TEST(ComboBox, AnIndexOutOfRangeSelectsNothingButKeepsTheText) {
    ComboBox combo("comboTimeZone");
    combo.setItems({"-1", "0", "+1"});
    combo.setItemIndex(2);
    EXPECT_EQ(combo.text(), "+1");
    // "+14" is none of the items; the out-of-range index then clears the selection to -1 and keeps
    // this text.
    combo.setText("+14");
    combo.setItemIndex(26);
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.text(), "+14");
}

TEST(RadioButton, ClickChecksItselfUnchecksTheGroupAndRunsTheHandler) {
    RadioButton metric("rbMetric", "Metric ");
    RadioButton imperial("rbImperial", "Imperial");
    // Each button's group list holds itself as well as the other button.
    metric.joinGroup({&metric, &imperial});
    imperial.joinGroup({&metric, &imperial});
    metric.setChecked(true);
    int clicks = 0;
    // These checks run inside the handler, so the checked states must change before onClick runs.
    imperial.onClick = [&] {
        ++clicks;
        EXPECT_TRUE(imperial.checked());
        EXPECT_FALSE(metric.checked());
    };
    imperial.click();
    EXPECT_EQ(clicks, 1);
}

TEST(VirtualScheduler, FiresEnabledTimersOncePerElapsedInterval) {
    // The arguments are a name, an interval in the units advance takes, and whether the timer
    // starts enabled.
    Timer fast("timerCommRead", 20, true);
    Timer slow("timerCheck", 1000, false);
    int fastTicks = 0;
    int slowTicks = 0;
    fast.onTimer = [&] { ++fastTicks; };
    slow.onTimer = [&] { ++slowTicks; };
    VirtualScheduler scheduler;
    scheduler.add(fast);
    scheduler.add(slow);
    scheduler.advance(100);
    EXPECT_EQ(fastTicks, 5);
    EXPECT_EQ(slowTicks, 0);
    slow.setEnabled(true);
    // The total is now 2099, so fast has 2099 / 20 = 104 ticks, rounded down. Counted from its
    // enabling at 100, slow is due at 1100 and next at 2100, past the end: one tick. Counting from
    // 0 would give two.
    scheduler.advance(1999);
    EXPECT_EQ(slowTicks, 1);
    EXPECT_EQ(fastTicks, 104);
}

TEST(VirtualScheduler, ATimerThatSwitchesItselfOffRunsOnce) {
    Timer once("timerShowLogo", 1, true);
    int ticks = 0;
    once.onTimer = [&] {
        // With an interval of 1 over 50 units, this switch-off must stop every later firing within
        // the same advance.
        once.setEnabled(false);
        ++ticks;
    };
    VirtualScheduler scheduler;
    scheduler.add(once);
    scheduler.advance(50);
    EXPECT_EQ(ticks, 1);
}

TEST(ScriptedDialogs, RecordsMessagesAndAnswersFromTheScript) {
    ScriptedDialogs dialogs;
    // Answers are used in order; once none are left, the box answers by itself.
    dialogs.answers.push_back(MessageAnswer::TryAgain);
    EXPECT_EQ(dialogs.messageBox("t", "c", MessageButtons::CancelTryAgainContinue),
              MessageAnswer::TryAgain);
    // With the script used up, CancelTryAgainContinue answers Continue and Ok answers Ok; every
    // box is recorded in order either way.
    EXPECT_EQ(dialogs.messageBox("t2", "c2", MessageButtons::CancelTryAgainContinue),
              MessageAnswer::Continue);
    EXPECT_EQ(dialogs.messageBox("t3", "c3", MessageButtons::Ok), MessageAnswer::Ok);
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[1].text, "t2");
    EXPECT_EQ(dialogs.messages[1].caption, "c2");
    TdlgPlanName dialog;
    // showModal throws std::logic_error here, with nothing scripted for the dialog.
    EXPECT_THROW(dialogs.showModal(dialog), std::logic_error);
}

TEST(TdlgModifyTrackName, ColourDialogAnswerIsKeptAndPaintedOnTheButton) {
    ScriptedDialogs dialogs;
    TdlgModifyTrackName dialog;
    EXPECT_EQ(dialog.colour(), 255);
    dialogs.colours.push_back(0x00FF00);
    // The one scripted colour becomes both the dialog's colour and the button's font colour.
    dialog.btnColorClick(dialogs);
    EXPECT_EQ(dialog.colour(), 0x00FF00);
    EXPECT_EQ(dialog.btnColor.fontColour(), 0x00FF00);
    dialog.btnColorClick(dialogs);  // cancelled: the colour stays
    EXPECT_EQ(dialog.colour(), 0x00FF00);
    // Both clicks open the colour dialog; the second finds no scripted colour.
    EXPECT_EQ(dialogs.colourDialogsShown, 2);
}

}  // namespace
}  // namespace tramor::form
