/*
 * Tests heldTrackPoints, which reads track points back from a six-column grid below a header row:
 * time, latitude, longitude, elevation, speed and heart rate. Each call names the first and last
 * row, the decimal separator and the zone offset in hours. Rows with an unreadable time or
 * position are left out, while optional cells that are no number just stay empty. The last test
 * writes cells with the track formatters and feeds the points read back to trackStats, tying
 * reading to writing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "form/string_grid.h"
#include "stats/held_points.h"
#include "stats/track_stats.h"
#include "tracks/cell_format.h"

namespace tramor::stats {
namespace {

using namespace std::chrono;

using Rows = std::vector<std::array<std::string, 6>>;

// A point grid whose rows 1 on hold `rows`; row 0 is the header.
struct PointGrid {
    explicit PointGrid(const Rows& rows) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 6; ++c) {
                grid.setCell(c, static_cast<int>(r) + 1, rows[r][static_cast<std::size_t>(c)]);
            }
        }
    }
    form::StringGrid grid{"gridTrack", 6, 12};
};

TEST(HeldTrackPoints, ReadsCellsWithTheSeparatorAndTheTimeZone) {
    const PointGrid cells({
        {"2011/5/3  8:5:0", "47,50000", "8,25000", "512,5", "12,3", "141"},
        {"2011/5/3  8:5:10", "47,50010", "8,25010", "", "", "0"},
    });
    const std::vector<tracks::TrackPoint> points = heldTrackPoints(cells.grid, 1, 2, ",", 2);
    ASSERT_EQ(points.size(), 2u);
    // 8:05 read with a zone offset of 2 gives 6:05 UTC.
    EXPECT_EQ(points[0].time, sys_days{2011y / 5 / 3} + 6h + 5min) << "two hours east of UTC";
    EXPECT_DOUBLE_EQ(points[0].latitude, 47.5);
    EXPECT_DOUBLE_EQ(points[0].longitude, 8.25);
    EXPECT_EQ(points[0].elevation, 512.5);
    EXPECT_EQ(points[0].speedKmh, 12.3);
    EXPECT_EQ(points[0].heartRate, 141);
    EXPECT_EQ(points[1].time, *points[0].time + 10s);
    EXPECT_FALSE(points[1].elevation);
    EXPECT_FALSE(points[1].speedKmh);
    EXPECT_FALSE(points[1].hasHeartRate()) << "0 is a point recorded without a belt";
}

TEST(HeldTrackPoints, LeavesOutRowsWithoutTimeOrPositionAndKeepsUntimedPoints) {
    const PointGrid cells({
        {"2011/5/3  8:5:0", "47.5", "8.25", "high", "fast", ""},
        {"", "47.6", "8.3", "", "", ""},
        {"yesterday", "47.6", "8.3", "", "", ""},
        {"2011/5/3  8:6:0", "north", "8.3", "", "", ""},
        {"2011/5/3  8:7:0", "0", "0", "", "", ""},
        {std::string(tracks::kNoPointTime), "47.7", "8.35", "", "", ""},
    });
    // Two rows are kept: the first, whose elevation and speed are no numbers, and the kNoPointTime
    // row as an untimed point. Left out are the empty time, "yesterday", the latitude "north", and
    // the row at 0, 0.
    const std::vector<tracks::TrackPoint> points = heldTrackPoints(cells.grid, 1, 6, ".", 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].latitude, 47.5);
    EXPECT_FALSE(points[0].elevation) << "a cell that is no number";
    EXPECT_FALSE(points[0].speedKmh);
    EXPECT_DOUBLE_EQ(points[1].latitude, 47.7);
    EXPECT_FALSE(points[1].time);
}

TEST(HeldTrackPoints, ReadsOnlyTheRowsAskedForAndThatTheGridHas) {
    const PointGrid cells({
        {"2011/5/3  8:5:0", "47.5", "8.25", "", "", ""},
        {"2011/5/3  8:5:10", "47.6", "8.25", "", "", ""},
        {"2011/5/3  8:5:20", "47.7", "8.25", "", "", ""},
    });
    // Rows 2 to 2 give one point, and rows 1 to 100 give only the three filled rows. A first row
    // past the last row gives none.
    EXPECT_EQ(heldTrackPoints(cells.grid, 2, 2, ".", 0).size(), 1u);
    EXPECT_EQ(heldTrackPoints(cells.grid, 1, 100, ".", 0).size(), 3u);
    EXPECT_TRUE(heldTrackPoints(cells.grid, 3, 2, ".", 0).empty());
}

TEST(HeldTrackPoints, GiveTheFiguresOfTheTrackTheCellsWereWrittenFrom) {
    Rows rows;
    const sys_seconds start = sys_days{2011y / 5 / 3} + 8h;
    // Eleven points one minute apart, each 0.001 degree further north and 10 m higher than the one
    // before.
    for (int i = 0; i <= 10; ++i) {
        rows.push_back({tracks::formatPointTime(start + minutes(i)),
                        tracks::formatDegrees(47.0 + 0.001 * i, "."), "8.00000",
                        tracks::formatAltitude(400.0 + 10 * i, "."), "6.7", "150"});
    }
    const TrackStats stats = trackStats(heldTrackPoints(PointGrid(rows).grid, 1, 11, ".", 0));
    EXPECT_EQ(stats.points, 11u);
    EXPECT_NEAR(stats.motion.distanceM, 1112, 2) << "0.01 degree of latitude";
    EXPECT_EQ(stats.motion.totalTime, 10min);
    // Ten rises of 10 m add up to 100 m of ascent.
    EXPECT_NEAR(stats.climb.ascentM, 100, 1e-9);
    EXPECT_EQ(stats.heart.average, 150);
}

}  // namespace
}  // namespace tramor::stats
