/*
 * Tests the heart-rate figures and zones of a track. trackOf builds points a fixed number of
 * seconds apart, each with a given rate. measureHeartRate's minimum, average and maximum skip
 * missing rates and zeros. Its zone times credit each step between two points to the zone of the
 * rate at the step's start, using limits that zoneLimits derives as percentages of the maximum.
 * zonesFault is run over a table of settings, each expected to give an empty text exactly when the
 * settings are usable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "stats/heart_rate.h"
#include "support/stats_track.h"
#include "support/test_names.h"

namespace tramor::stats {
namespace {

using std::chrono::seconds;
using testing_support::pointAt;

// Points `secondsApart` apart with these heart rates (empty: none recorded).
std::vector<tracks::TrackPoint> trackOf(const std::vector<std::optional<double>>& rates,
                                        int secondsApart = 10) {
    std::vector<tracks::TrackPoint> track;
    for (const auto& rate : rates) {
        // Point i is placed at i * secondsApart seconds, so with the default step the third point
        // is at 20 s.
        track.push_back(pointAt(static_cast<int>(track.size()) * secondsApart, 0));
        track.back().heartRate = rate;
    }
    return track;
}

TEST(HeartRate, MinimumAverageAndMaximumLeaveOutMissingRatesAndTheNoBeltZero) {
    // Dropping the missing rate and both zeros leaves 100, 120 and 140, so the average is (100 +
    // 120 + 140) / 3 = 120.
    const HeartRate heart = measureHeartRate(trackOf({std::nullopt, 100, 0, 120, 140, 0}));
    EXPECT_EQ(heart.min, 100);
    EXPECT_EQ(heart.average, 120);
    EXPECT_EQ(heart.max, 140);
}

TEST(HeartRate, ATrackWithoutHeartRatesHasNoFiguresAndNoZoneTime) {
    const HeartRate heart = measureHeartRate(trackOf({std::nullopt, 0, std::nullopt}));
    EXPECT_FALSE(heart.min);
    EXPECT_FALSE(heart.average);
    EXPECT_FALSE(heart.max);
    for (const auto time : heart.zoneTime) {
        EXPECT_EQ(time, seconds(0));
    }
    EXPECT_EQ(heart.belowZonesTime, seconds(0));
}

TEST(HeartRate, ASinglePointHasItsRateAndNoTime) {
    const HeartRate heart = measureHeartRate(trackOf({133}));
    EXPECT_EQ(heart.min, 133);
    EXPECT_EQ(heart.max, 133);
    EXPECT_EQ(heart.belowZonesTime + heart.zoneTime[0], seconds(0));
}

TEST(HeartRateZones, TheLimitsArePartsOfTheMaximum) {
    // Each limit is maximum × percent / 100, running from 180 × 50 / 100 = 90 up to 180 × 100 /
    // 100 = 180.
    const std::array<double, 6> expected{90, 108, 126, 144, 162, 180};
    EXPECT_EQ(zoneLimits({180, {50, 60, 70, 80, 90, 100}}), expected);
    const std::array<double, 6> custom{110, 130, 150, 170, 190, 200};
    EXPECT_EQ(zoneLimits({200, {55, 65, 75, 85, 95, 100}}), custom);
}

TEST(HeartRateZones, EachStepCountsInTheZoneOfTheRateAtItsStart) {
    // Limits 100, 120, 140, 160, 180, 200; each rate is held for 10 s.
    const HeartRateZones zones{200, {50, 60, 70, 80, 90, 100}};
    // Each step is credited by its starting rate. 90 is below 100; 100 and 119 give zone 0 (20 s);
    // 120 gives zone 1; 150 gives zone 2; 165 and 179.5 give zone 3 (20 s); 180, 199 and 210 give
    // zone 4 (30 s). So a limit belongs to the zone above it, and a rate over the maximum stays in
    // the top zone. The last point, 60, starts no step.
    const HeartRate heart =
        measureHeartRate(trackOf({90, 100, 119, 120, 150, 165, 179.5, 180, 199, 210, 60}), zones);
    EXPECT_EQ(heart.belowZonesTime, seconds(10));
    const std::array<std::chrono::milliseconds, 5> expected{seconds(20), seconds(10), seconds(10),
                                                            seconds(20), seconds(30)};
    EXPECT_EQ(heart.zoneTime, expected);
}

TEST(HeartRateZones, OnlyStepsWithARateAtBothEndsAndATimeThatAdvancesCount) {
    const HeartRateZones zones{200, {50, 60, 70, 80, 90, 100}};
    std::vector<tracks::TrackPoint> track =
        trackOf({130, 130, std::nullopt, 130, 0, 130, 130, 130});
    track[6].time = track[5].time;  // no time passes from point 5 to point 6
    track.insert(track.begin() + 7, pointAt(std::nullopt, 0));  // no time: passed over
    track[7].heartRate = 190;
    // Only two steps count: 0 to 1 (10 s), and point 6 at 50 s to the last point at 70 s (20 s).
    // Points 2 and 4 lack a usable rate, 5 to 6 takes no time, and the untimed 190 between them
    // adds nothing to zone 4.
    const HeartRate heart = measureHeartRate(track, zones);
    EXPECT_EQ(heart.zoneTime[1], seconds(10 + 20)) << "from point 0 to 1 and from 6 to 7";
    EXPECT_EQ(heart.zoneTime[4], seconds(0));
}

TEST(HeartRateZones, TheMaximumChangesTheZoneOfTheSameRate) {
    const auto track = trackOf({150, 150});
    EXPECT_EQ(measureHeartRate(track, {200, {50, 60, 70, 80, 90, 100}}).zoneTime[2], seconds(10));
    // With a maximum of 160 the limits are 80, 96, 112, 128, 144 and 160, so 150 falls in zone 4
    // instead of zone 2.
    EXPECT_EQ(measureHeartRate(track, {160, {50, 60, 70, 80, 90, 100}}).zoneTime[4], seconds(10));
}

struct ZonesCase {
    const char* what;
    HeartRateZones zones;
    // True when zonesFault is expected to return an empty text for these settings.
    bool usable;
};

class ZonesFaultTest : public testing::TestWithParam<ZonesCase> {};

TEST_P(ZonesFaultTest, NamesWhatIsWrong) {
    EXPECT_EQ(zonesFault(GetParam().zones).empty(), GetParam().usable)
        << zonesFault(GetParam().zones);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ZonesFaultTest,
    testing::Values(
        ZonesCase{"the defaults", {}, true},
        ZonesCase{"zones of the rider's own", {175, {40, 55, 65, 80, 92, 100}}, true},
        ZonesCase{"no maximum", {0, {50, 60, 70, 80, 90, 100}}, false},
        ZonesCase{"a maximum out of reach", {350, {50, 60, 70, 80, 90, 100}}, false},
        ZonesCase{"a maximum that is no number", {std::nan(""), {50, 60, 70, 80, 90, 100}}, false},
        ZonesCase{"two zones from the same rate", {190, {50, 60, 60, 80, 90, 100}}, false},
        ZonesCase{"zones out of order", {190, {50, 70, 60, 80, 90, 100}}, false},
        ZonesCase{"a zone below zero", {190, {-10, 60, 70, 80, 90, 100}}, false}),
    [](const auto& info) { return testing_support::caseNameOf(info.param.what); });

}  // namespace
}  // namespace tramor::stats
