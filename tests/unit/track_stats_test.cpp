/*
 * Tests `trackStats`, which sums a point list into motion, climb, heart-rate zone and sensor
 * figures controlled by `StatsSettings`. It also tests the unit conversion helpers. Most cases
 * start from one five-point, 40 s climb and change a single input or setting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stats/track_stats.h"
#include "stats/units.h"
#include "support/stats_track.h"

namespace tramor::stats {
namespace {

using std::chrono::seconds;
using testing_support::walk;

// A 3.6 km/h climb of 4 m with a rate of 150 all along.
std::vector<tracks::TrackPoint> slowClimb() {
    std::vector<tracks::TrackPoint> track;
    // Per the checks below, this yields five points spanning 40 s; each then rises 1 m and holds a
    // rate of 150.
    walk(track, 4, 10, 10);
    for (std::size_t i = 0; i < track.size(); ++i) {
        track[i].elevation = 500.0 + static_cast<double>(i);
        track[i].heartRate = 150;
    }
    return track;
}

// By default 3.6 km/h counts as moving and a 4 m rise is below the climb threshold. 150 of 190
// lands in zone index 2.
TEST(TrackStats, TheDefaultsCountAWalkAsMovingAndFourMetresAsNoise) {
    const TrackStats stats = trackStats(slowClimb());
    EXPECT_EQ(stats.points, 5u);
    EXPECT_EQ(stats.motion.movingTime, seconds(40));
    EXPECT_EQ(stats.climb.ascentM, 0);
    EXPECT_EQ(stats.climb.maxElevationM, 504);
    EXPECT_EQ(stats.heart.zoneTime[2], seconds(40)) << "150 of 190 is 79 %";
}

TEST(TrackStats, SensorChannelsHaveTheirAverageAndHighestOverThePointsThatCarryThem) {
    std::vector<tracks::TrackPoint> track = slowClimb();
    const std::optional<double> none;
    const std::optional<double> cadences[] = {80, 0, none, 90, 70};
    const std::optional<double> powers[] = {200, 300, 100, none, none};
    for (std::size_t i = 0; i < track.size(); ++i) {
        track[i].cadence = cadences[i];
        track[i].power = powers[i];
    }
    track[4].temperature = -4.5;
    const Sensors sensors = trackStats(track).sensors;
    // Zero counts and missing values do not: (80 + 0 + 90 + 70) / 4 = 60, and power is (200 + 300
    // + 100) / 3 = 200.
    EXPECT_EQ(sensors.cadence.average, 60);
    EXPECT_EQ(sensors.cadence.max, 90);
    EXPECT_EQ(sensors.power.average, 200);
    EXPECT_EQ(sensors.power.max, 300);
    EXPECT_EQ(sensors.temperature.average, -4.5);
    EXPECT_EQ(sensors.temperature.max, -4.5);
    // With power on no point, there is no average at all rather than 0.
    EXPECT_EQ(trackStats(slowClimb()).sensors.power.average, std::nullopt);
}

// The time between segments is in no heart-rate zone.
TEST(TrackStats, TheGapBetweenSegmentsIsInNoHeartRateZone) {
    std::vector<tracks::TrackPoint> track = slowClimb();
    // Moving the last three points an hour later and marking point 2 as a segment start leaves
    // three 10 s intervals in the zone; the hour gap is not counted.
    track[2].time = *track[2].time + std::chrono::hours(1);
    track[3].time = *track[3].time + std::chrono::hours(1);
    track[4].time = *track[4].time + std::chrono::hours(1);
    track[2].startsSegment = true;
    EXPECT_EQ(trackStats(track).heart.zoneTime[2], seconds(30));
}

// 3.6 km/h is now below the 4 km/h moving speed, so all 40 s are pause. The 4 m rise passes the 3
// m threshold, and 150 of 160 lands in zone 4.
TEST(TrackStats, EachSettingReachesItsFigure) {
    StatsSettings settings;
    settings.movingSpeedKmh = 4;
    settings.climbThresholdM = 3;
    settings.zones.maxHeartRate = 160;
    const TrackStats stats = trackStats(slowClimb(), settings);
    EXPECT_EQ(stats.motion.pauseTime, seconds(40));
    EXPECT_EQ(stats.climb.ascentM, 4);
    EXPECT_EQ(stats.heart.zoneTime[4], seconds(40)) << "150 of 160 is 94 %";
}

TEST(Units, ConvertWithTheFactorsOfTheTrackPage) {
    // Ten kilometres is about 6.2139 miles, and each pair of conversions must round-trip.
    EXPECT_NEAR(kilometresToMiles(10), 6.213881811967936, 1e-12);
    EXPECT_NEAR(milesToKilometres(kilometresToMiles(42.195)), 42.195, 1e-12);
    EXPECT_NEAR(metresToFeet(0.3048), 1, 1e-12);
    EXPECT_NEAR(feetToMetres(metresToFeet(8848)), 8848, 1e-9);
}

}  // namespace
}  // namespace tramor::stats
