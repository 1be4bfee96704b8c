/*
 * Tests `trackProgress`, which gives each point its elapsed seconds and its distance so far,
 * holding the last values where a point lacks a time or a position. It also tests `heldRowPoints`,
 * which reads grid rows into optional track points that can feed `trackProgress`.
 */
#include <gtest/gtest.h>

#include <vector>

#include "form/string_grid.h"
#include "stats/held_points.h"
#include "stats/motion.h"
#include "stats/track_progress.h"

namespace tramor::stats {
namespace {

using namespace std::chrono;

const sys_seconds kStart = sys_days{2026y / 5 / 3} + 8h;

// With no second given, the point has no time. A latitude of 0 also sets the longitude to 0, and
// such a point has no position.
std::optional<tracks::TrackPoint> at(std::optional<int> second, double latitude) {
    tracks::TrackPoint point;
    if (second) {
        point.time = kStart + seconds(*second);
    }
    point.latitude = latitude;
    point.longitude = latitude == 0 ? 0 : 8.0;
    return point;
}

// One step of 0.001 degree of latitude.
const double kStep = stepMetres(47.0, 8.0, 47.001, 8.0);

// The distance is given in steps, so each expected value is multiplied by `kStep` before
// comparing.
struct Expected {
    double elapsedSeconds;
    double steps;  // distance in steps of kStep
};

void expectProgress(const std::vector<std::optional<tracks::TrackPoint>>& points,
                    const std::vector<Expected>& expected) {
    const std::vector<Progress> progress = trackProgress(points);
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(progress[i].elapsedSeconds, expected[i].elapsedSeconds) << "point " << i;
        EXPECT_NEAR(progress[i].distanceM, expected[i].steps * kStep, 1e-6) << "point " << i;
    }
}

TEST(TrackProgress, CountsSecondsFromTheFirstPointAndDistanceAlongTheWay) {
    EXPECT_NEAR(kStep, 111.32, 0.01);
    // Elapsed time counts from the first point. Distance adds every step, even the one back south
    // from 47.002 to 47.001, which gives 3.
    expectProgress({at(0, 47.0), at(10, 47.001), at(25, 47.002), at(70, 47.001)},
                   {{0, 0}, {10, 1}, {25, 2}, {70, 3}});
}

TEST(TrackProgress, HoldsItsValuesWhereAPointLacksTimeOrPosition) {
    // The clock starts at the first timed point (5 s), so 20 s gives 15. The untimed point at
    // 47.002 still adds distance, and the 0,0 point holds it. The time 25 after 30 holds elapsed
    // at 25 while distance still grows.
    expectProgress({at(std::nullopt, 47.0), at(5, 47.001), std::nullopt, at(std::nullopt, 47.002),
                    at(20, 0), at(30, 47.003), at(25, 47.004), at(40, 47.004)},
                   {{0, 0}, {0, 1}, {0, 1}, {0, 2}, {15, 2}, {25, 3}, {25, 4}, {35, 4}});
}

TEST(TrackProgress, IsEmptyForNoPoints) {
    EXPECT_TRUE(trackProgress({}).empty());
}

TEST(HeldRowPoints, GiveOneEntryForEachRowAsked) {
    // The grid has six rows, and row 0 is its header.
    form::StringGrid grid{"gridTrack", 6, 6};
    const std::vector<std::array<std::string, 6>> rows{
        {"2011/5/3  8:5:0", "47.5", "8.25", "512", "", ""},
        {"2011/5/3  8:5:10", "north", "8.25", "", "", ""},
        {"2011/5/3  8:5:20", "0", "0", "", "", ""},
        {"2011/5/3  8:5:30", "47.6", "8.25", "", "", ""},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 6; ++c) {
            grid.setCell(c, static_cast<int>(r) + 1, rows[r][static_cast<std::size_t>(c)]);
        }
    }
    // Rows 1 to 9 are asked for, but the grid ends at row 5, so five entries come back.
    const auto points = heldRowPoints(grid, 1, 9, ".", 0);
    ASSERT_EQ(points.size(), 5u) << "rows 1 to 5, the last the grid has";
    EXPECT_EQ(points[0]->elevation, 512);
    EXPECT_FALSE(points[1]) << "a position that is no number";
    ASSERT_TRUE(points[2]) << "0,0 has a time though no position";
    EXPECT_FALSE(points[2]->hasPosition());
    EXPECT_EQ(points[3]->time, sys_days{2011y / 5 / 3} + 8h + 5min + 30s);
    EXPECT_FALSE(points[4]) << "an empty row";
    // Point 3 is 30 s after the first, and the unreadable row between them holds the values.
    EXPECT_EQ(trackProgress(points)[3].elapsedSeconds, 30);
}

}  // namespace
}  // namespace tramor::stats
