/*
 * Checks measureClimb's ascent, descent and altitude extremes on tracks built from elevation
 * lists, one point per entry. trackOf turns a list into track points, rampOf and joined build
 * straight slopes and chains of them, and each ClimbCase pairs a profile and threshold with the
 * totals it must give. The cases pin down the threshold: a turn counts once the altitude moves
 * back by at least the threshold, points without altitude are skipped, and a last move smaller
 * than the threshold still leaves the climb or descent counted to its extreme.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "stats/climb.h"
#include "support/stats_track.h"
#include "support/test_names.h"

namespace tramor::stats {
namespace {

using testing_support::pointAt;

// A track that goes through `elevations`, one point a second (empty: no altitude).
std::vector<tracks::TrackPoint> trackOf(const std::vector<std::optional<double>>& elevations) {
    std::vector<tracks::TrackPoint> track;
    for (const auto& elevation : elevations) {
        // Point i is made by pointAt(i, 2i) and then given the list's elevation, so a nullopt
        // entry yields a point with no altitude.
        track.push_back(pointAt(static_cast<int>(track.size()), track.size() * 2.0));
        track.back().elevation = elevation;
    }
    return track;
}

std::vector<std::optional<double>> rampOf(double from, double to, double step) {
    std::vector<std::optional<double>> ramp;
    // The step count is rounded so both ends are included: rampOf(149, 80, 1) gives 69 steps, the
    // 70 values 149 down to 80.
    const int steps = static_cast<int>(std::lround(std::abs(to - from) / step));
    for (int i = 0; i <= steps; ++i) {
        ramp.push_back(from + (to > from ? 1 : -1) * i * step);
    }
    return ramp;
}

// Parts are concatenated unchanged; the profiles below start each part one step past the last, so
// no altitude repeats at a joint.
std::vector<std::optional<double>> joined(std::vector<std::vector<std::optional<double>>> parts) {
    std::vector<std::optional<double>> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One profile: `what` names the case in failures and test names, and the expected totals are
// compared within 1e-9.
struct ClimbCase {
    const char* what;
    std::vector<std::optional<double>> elevations;
    double threshold;
    double ascent;
    double descent;
};

class ClimbTest : public testing::TestWithParam<ClimbCase> {};

TEST_P(ClimbTest, CountsClimbsAndDescentsBeyondTheNoise) {
    const ClimbCase& c = GetParam();
    const Climb climb = measureClimb(trackOf(c.elevations), c.threshold);
    EXPECT_NEAR(climb.ascentM, c.ascent, 1e-9) << c.what;
    EXPECT_NEAR(climb.descentM, c.descent, 1e-9) << c.what;
}

// A climb from 100 m to 200 m in steps of 2 m, each point off by up to 1.5 m.
std::vector<std::optional<double>> noisyClimb() {
    std::vector<std::optional<double>> elevations;
    const double noise[] = {0, 1.5, -1.5, 1, -1, 0.5};
    // Unfiltered, each cycle of six steps has one drop of 1 m (2 m up, 3 m of noise down), nine
    // drops over 50 steps: descent 9, ascent 98.5 + 9 = 107.5.
    for (int i = 0; i <= 50; ++i) {
        elevations.push_back(100 + 2 * i + noise[i % 6]);
    }
    return elevations;  // the highest is 199.5; it ends at 198.5
}

// A 5 m dip in 100, 110, 105, 115 counts (ascent 10 + 10, descent 5), a 4 m dip does not (ascent
// 15); the hill and valley give 50 + 40 up and 70 down.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ClimbTest,
    testing::Values(
        ClimbCase{"flat with 4 m of noise", {100, 102, 99, 101, 98, 102, 100, 99}, 5, 0, 0},
        ClimbCase{"a noisy climb counts from its start to its top", noisyClimb(), 5, 99.5, 0},
        ClimbCase{"the same climb unfiltered counts its noise", noisyClimb(), 0, 107.5, 9},
        ClimbCase{"small steps add up", rampOf(0, 20, 1), 5, 20, 0},
        ClimbCase{"a hill and a valley",
                  joined({rampOf(100, 150, 1), rampOf(149, 80, 1), rampOf(81, 120, 1)}), 5, 90, 70},
        ClimbCase{"a dip as deep as the threshold turns", {100, 110, 105, 115}, 5, 20, 5},
        ClimbCase{"a shallower dip does not", {100, 110, 106, 115}, 5, 15, 0},
        ClimbCase{"a descent that ends within the threshold counts to its bottom",
                  {300, 290, 280, 283},
                  5,
                  0,
                  20},
        ClimbCase{"points without altitude are passed over",
                  {100, std::nullopt, 104, std::nullopt, 108, 112},
                  5,
                  12,
                  0},
        ClimbCase{"one point", {250}, 5, 0, 0}, ClimbCase{"no altitude", {std::nullopt}, 5, 0, 0}),
    [](const auto& info) { return testing_support::caseNameOf(info.param.what); });

// Uses measureClimb's default threshold; the extremes skip the leading nullopt and include a
// negative altitude.
TEST(Climb, TheExtremesAreTheRecordedAltitudes) {
    const Climb climb = measureClimb(trackOf({std::nullopt, 412.5, 399.0, -3.5, 401}));
    EXPECT_EQ(climb.minElevationM, -3.5);
    EXPECT_EQ(climb.maxElevationM, 412.5);
}

// With no altitude anywhere both extremes are empty optionals rather than numbers.
TEST(Climb, ATrackWithoutAltitudesHasNoExtremes) {
    const Climb climb = measureClimb(trackOf({std::nullopt, std::nullopt}));
    EXPECT_FALSE(climb.minElevationM);
    EXPECT_FALSE(climb.maxElevationM);
}

}  // namespace
}  // namespace tramor::stats
