/*
 * Tests `TrackWorkspace`: how a load fills the track records, the store and the list grid, and
 * shows the first track. It also covers how `ShowTrack` clamps a track to the used store rows, how
 * `DeleteTrack` compacts tracks and rows, and the limits of 64 tracks and `kTrackStoreRows` rows.
 * A load runs `BeginTrackLoad`, then `AddTrack`/`AppendPoint`/`EndTrack` for each track, then
 * `FinishTrackLoad`.
 */
#include <gtest/gtest.h>

#include "support/workspace_harness.h"
#include "tracks/cell_format.h"

namespace tramor::tracks {
namespace {

class TrackWorkspaceTest : public testing::Test, protected testing_support::WorkspaceHarness {
  protected:
    // The first column is the time cell, and tests put a point name there so rows can be told
    // apart.
    TrackRow row(const std::string& time, const std::string& lat = "47.37690") {
        return {time, lat, "8.54170", "410.0", "5", ""};
    }

    // Loads tracks of the given point counts; points are named "t<track>p<point>".
    void load(const std::vector<int>& counts) {
        ws.BeginTrackLoad();
        for (std::size_t t = 0; t < counts.size(); ++t) {
            // An empty name gives the default list name Track<n>.
            ASSERT_TRUE(ws.AddTrack("", 0));
            for (int p = 0; p < counts[t]; ++p) {
                ASSERT_TRUE(ws.AppendPoint(row("t" + std::to_string(t) + "p" + std::to_string(p))));
            }
            ws.EndTrack();
        }
        ws.FinishTrackLoad();
    }
};

// The shift crosses days, a leap day and a year end while keeping the single or double space of
// the cell. Cells that are not times come back unchanged.
TEST(ShiftPointTime, MovesTheInstantAndKeepsTheLayout) {
    const struct {
        const char* cell;
        int hours;
        const char* shown;
    } cases[] = {
        {"2011/5/3  8:5:0", 2, "2011/5/3  10:5:0"},
        {"2011/5/3 23:5:0", 2, "2011/5/4 1:5:0"},
        {"2012/2/28  23:0:0", 1, "2012/2/29  0:0:0"},
        {"2011/1/1  1:0:0", -2, "2010/12/31  23:0:0"},
        {"2012/1/1 0:0:0", 5, "2012/1/1 0:0:0"},
        {"", 3, ""},
        {"t0p1", 3, "t0p1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftPointTime(c.cell, c.hours), c.shown) << c.cell;
    }
}

// A new track gets version 3 and colour 255. The list shows name, colour and start time in columns
// 0..2, and the point grid shows three points under its header row, so 4 rows.
TEST_F(TrackWorkspaceTest, ALoadFillsTheListAndShowsTheFirstTrack) {
    load({3, 2});
    EXPECT_EQ(ws.trackCount, 2);
    EXPECT_EQ(ws.storeRowCount, 5);
    EXPECT_EQ(gridTrackName.rowCount(), 3);
    EXPECT_EQ(gridTrackName.cell(0, 1), "Track0");
    EXPECT_EQ(gridTrackName.cell(1, 1), "255");
    EXPECT_EQ(gridTrackName.cell(2, 1), "t0p0");
    EXPECT_EQ(gridTrackName.cell(0, 2), "Track1");
    EXPECT_EQ(gridTrackName.cell(2, 2), "t1p0");
    EXPECT_EQ(gridTrackName.row(), 1);

    const TrackInfo& second = ws.trackInfos[1];
    EXPECT_EQ(second.version, 3);
    EXPECT_EQ(second.colour, 255);
    EXPECT_EQ(second.firstRow, 3);
    EXPECT_EQ(second.pointCount, 2);

    EXPECT_EQ(gridTrack.rowCount(), 4);
    EXPECT_EQ(gridTrack.cell(0, 1), "t0p0");
    EXPECT_EQ(gridTrack.cell(0, 3), "t0p2");
    EXPECT_EQ(edStartTime.text(), "t0p0");
    EXPECT_EQ(edEndTime.text(), "t0p2");
    EXPECT_EQ(edPoints.text(), "3");
    EXPECT_TRUE(btnSaveTrackFile.enabled());
    EXPECT_EQ(ws.currentTrackColour, 255);
    EXPECT_GT(chartRebuilds, 0);
}

// With no points, the list start time and the first grid row stay empty and saving stays off.
TEST_F(TrackWorkspaceTest, ALoadWithoutPointsLeavesTheViewEmptyAndSavingOff) {
    ws.BeginTrackLoad();
    ASSERT_TRUE(ws.AddTrack("Empty", 0));
    ws.EndTrack();
    ws.FinishTrackLoad();
    EXPECT_FALSE(btnSaveTrackFile.enabled());
    EXPECT_EQ(gridTrack.cell(0, 1), "");
    EXPECT_EQ(gridTrackName.cell(2, 1), "");
}

TEST_F(TrackWorkspaceTest, SummariesFormatDurationAndDistanceWithTheLocaleSeparator) {
    load({2});
    ws.trackInfos[0].durationSeconds = 3725;
    ws.trackInfos[0].distanceKm = 12.3456;
    ws.ShowTrack(0);
    // 3725 s is 1 h 2 min 5 s, written without padding.
    EXPECT_EQ(edTotalTime.text(), "1:2:5");
    EXPECT_EQ(edDistance.text(), "12.346 ");
    // 12.3456 km is rounded to three decimals with a trailing space, and is 7.671 in miles.
    EXPECT_EQ(edMile.text(), "7.671 ");
    // The new separator only shows after the next `ShowTrack`.
    separator = ",";
    ws.ShowTrack(0);
    EXPECT_EQ(edDistance.text(), "12,346 ");
}

TEST_F(TrackWorkspaceTest, ShowTrackSkipsEmptyRowsAndShrinksTheCount) {
    load({4});
    // The cleared row is skipped, and the shrunken count is written back into the record.
    ws.trackStore.clearRow(1);
    ws.ShowTrack(0);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 3);
    EXPECT_EQ(edPoints.text(), "3");
    EXPECT_EQ(gridTrack.cell(0, 2), "t0p2");
    // The grid keeps its header plus three points.
    EXPECT_EQ(gridTrack.rowCount(), 4);
}

TEST_F(TrackWorkspaceTest, ShowTrackKeepsTracksInsideTheUsedRows) {
    load({3});
    ws.trackInfos[0].pointCount = 500;
    // A count of 500 is cut to the 3 rows the store uses.
    ws.ShowTrack(0);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 3);
    ws.trackInfos[1].firstRow = 3;  // a record beyond the used rows
    // A track whose first row is at the used-row count shows no points.
    ws.ShowTrack(1);
    EXPECT_EQ(edPoints.text(), "0");
    EXPECT_EQ(edStartTime.text(), "0");
    EXPECT_EQ(gridTrack.cell(0, 1), "");
}

TEST_F(TrackWorkspaceTest, DeletingTheFirstOfThreeTracksMovesTheOthersUp) {
    load({3, 2, 4});
    gridTrackName.setCell(1, 2, "65280");
    // The argument is the list row, so row 1 deletes the first track. Its 3 rows go, and the 2 + 4
    // rows of the others move up.
    ws.DeleteTrack(1);
    EXPECT_EQ(gridTrackName.cell(0, 1), "Track1");
    EXPECT_EQ(gridTrackName.cell(0, 2), "Track2");
    EXPECT_EQ(gridTrackName.cell(0, 3), "");
    EXPECT_EQ(ws.trackInfos[0].firstRow, 0);
    EXPECT_EQ(ws.trackInfos[1].firstRow, 2);
    // The freed last slot is reset to a default record.
    EXPECT_EQ(ws.trackInfos[2], TrackInfo{});
    EXPECT_EQ(ws.trackStore.cell(0, 0), "t1p0");
    EXPECT_EQ(ws.trackStore.cell(0, 5), "t2p3");
    EXPECT_EQ(ws.trackStore.cell(0, 6), "");
    EXPECT_EQ(ws.trackCount, 2);
    EXPECT_EQ(ws.storeRowCount, 6);
    // The former second track is shown, in its own colour.
    EXPECT_EQ(gridTrack.cell(0, 1), "t1p0");
    EXPECT_EQ(edPoints.text(), "2");
    // The colour comes from the list's colour cell that was set before the delete, not from the
    // record.
    EXPECT_EQ(ws.currentTrackColour, 65280);
}

TEST_F(TrackWorkspaceTest, DeletingTheLastTrackLeavesAnEmptyView) {
    load({2, 2});
    // List row 2 removes the second track, and its store rows 2..3 are cleared.
    ws.DeleteTrack(2);
    EXPECT_EQ(gridTrackName.cell(0, 2), "");
    EXPECT_EQ(gridTrack.cell(0, 1), "");
    EXPECT_EQ(edPoints.text(), "0");
    EXPECT_EQ(ws.trackStore.cell(0, 1), "t0p1");
    EXPECT_EQ(ws.trackStore.cell(0, 2), "");
}

TEST_F(TrackWorkspaceTest, TheTableHoldsSixtyFourTracks) {
    ws.BeginTrackLoad();
    for (int t = 0; t < 64; ++t) {
        ASSERT_TRUE(ws.AddTrack("", 0));
        ws.EndTrack();
    }
    // A 65th track is refused, and the count stays 64.
    EXPECT_FALSE(ws.AddTrack("", 0));
    EXPECT_EQ(ws.trackCount, 64);
    EXPECT_EQ(gridTrackName.cell(0, 64), "Track63");
}

TEST_F(TrackWorkspaceTest, AppendingStopsAtTheStoresLastRow) {
    ws.BeginTrackLoad();
    ASSERT_TRUE(ws.AddTrack("Long", 0));
    for (int i = 0; i < kTrackStoreRows; ++i) {
        ASSERT_TRUE(ws.AppendPoint(row("x")));
    }
    // After `kTrackStoreRows` appends the store is full; the next append fails and the count does
    // not grow.
    EXPECT_TRUE(ws.storeFull());
    EXPECT_FALSE(ws.AppendPoint(row("y")));
    EXPECT_EQ(ws.currentTrack().pointCount, kTrackStoreRows);
}

TEST_F(TrackWorkspaceTest, ANewLoadForgetsRecordsOfAnEarlierLargerLoad) {
    load({1, 1, 1});
    load({2});
    // A smaller load clears the record and list row left from the earlier three-track load.
    EXPECT_EQ(ws.trackInfos[1], TrackInfo{});
    EXPECT_EQ(gridTrackName.cell(0, 2), "");
}

TEST_F(TrackWorkspaceTest, LongNamesAreCutInTheRecordButShownWholeInTheList) {
    ws.BeginTrackLoad();
    ASSERT_TRUE(ws.AddTrack("A name that is far too long", 2));
    // The record keeps 20 characters and the given kind, while the list row shows the whole name.
    EXPECT_EQ(ws.currentTrack().nameUtf8(), "A name that is far t");
    EXPECT_EQ(ws.currentTrack().kind, 2);
    EXPECT_EQ(gridTrackName.cell(0, 1), "A name that is far too long");
}

TEST_F(TrackWorkspaceTest, TheColourColumnIsPaintedForNamedRowsOnly) {
    load({1});
    // Only column 1 of a row holding a track gets a colour; the header row and empty rows get
    // none.
    EXPECT_EQ(ws.listCellColour(1, 1), 255);
    EXPECT_EQ(ws.listCellColour(0, 1), std::nullopt);
    EXPECT_EQ(ws.listCellColour(1, 0), std::nullopt);
    EXPECT_EQ(ws.listCellColour(1, 2), std::nullopt);
}

}  // namespace
}  // namespace tramor::tracks
