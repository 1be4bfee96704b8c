/*
 * Checks the distance, time and speed figures measured from track points. stepMetres gives the
 * length of one step, and measureMotion sums the steps into total and moving distance, total,
 * moving and pause time, and average and peak speeds. heldPeak picks a peak that must be held over
 * several samples. Tracks are built with pointAt, which takes seconds (or no time) and metres
 * along the way, and walk, which takes a number of steps, the metres per step and the seconds per
 * step. On an empty track, walk adds one more point than steps, as the 15 recorded speeds for 14
 * steps show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/motion.h"
#include "support/stats_track.h"
#include "support/test_names.h"

namespace tramor::stats {
namespace {

using std::chrono::seconds;
using testing_support::kMetresPerDegree;
using testing_support::pointAt;
using testing_support::walk;

// Tolerances for distances and speeds computed from exact test data.
constexpr double kMetres = 1e-6;
constexpr double kKmh = 1e-9;

TEST(StepMetres, MeasuresAlongAMeridianAndAnEquatorAndAcrossTheDateLine) {
    // One degree along a meridian or along the equator is kMetresPerDegree.
    EXPECT_NEAR(stepMetres(47, 8, 48, 8), kMetresPerDegree, kMetres);
    EXPECT_NEAR(stepMetres(0, 0, 0, 1), kMetresPerDegree, kMetres);
    // From 179.5 to -179.5 is one degree across the date line, not 359 degrees.
    EXPECT_NEAR(stepMetres(0, 179.5, 0, -179.5), kMetresPerDegree, kMetres);
    // At 60 degrees latitude a degree of longitude is about half as long (cos 60 = 0.5). The 300 m
    // tolerance allows for the difference between this estimate and the measured step.
    EXPECT_NEAR(stepMetres(60, 10, 60, 12), 2 * kMetresPerDegree * 0.5, 300);
    EXPECT_EQ(stepMetres(47, 8, 47, 8), 0);
}

// A sprint logged five times a second: each step takes its 200 ms, so no
// two points share a time and no speed comes out impossible.
TEST(Motion, ASprintLoggedFiveTimesASecondKeepsItsSteps) {
    std::vector<tracks::TrackPoint> track;
    // 51 points make 50 steps of 2 m each: 100 m in 10 s, which is 10 m/s or 36 km/h.
    for (int i = 0; i <= 50; ++i) {
        tracks::TrackPoint point = pointAt(0, 2.0 * i);  // 2 m every 200 ms: 36 km/h
        // The 200 ms steps are added to the point's time, so the times go below whole seconds.
        point.time = *point.time + std::chrono::milliseconds(200 * i);
        track.push_back(point);
    }
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 100, kMetres);
    EXPECT_EQ(m.totalTime, seconds(10));
    EXPECT_EQ(m.movingTime, seconds(10));
    EXPECT_NEAR(*m.averageSpeedKmh, 36, kKmh);
    EXPECT_NEAR(*m.maxSpeedKmh, 36, 1e-6);
}

TEST(Motion, AnEvenWalkMovesAllTheTime) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 10, 10, 10);  // 10 m every 10 s: 3.6 km/h
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 100, kMetres);
    EXPECT_NEAR(m.movingDistanceM, 100, kMetres);
    EXPECT_EQ(m.totalTime, seconds(100));
    EXPECT_EQ(m.movingTime, seconds(100));
    EXPECT_EQ(m.pauseTime, seconds(0));
    EXPECT_NEAR(*m.averageSpeedKmh, 3.6, kKmh);
    EXPECT_NEAR(*m.movingAverageSpeedKmh, 3.6, kKmh);
    EXPECT_NEAR(*m.maxSpeedKmh, 3.6, kKmh);
    // No point here is given a recorded speed, so there is no recorded peak.
    EXPECT_FALSE(m.maxRecordedSpeedKmh);
}

TEST(Motion, AStopWithGpsDriftIsAPauseAndKeepsItsDistanceOutOfTheMovingAverage) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 5, 10, 10);
    // 0.1 m in 10 s is 0.036 km/h, which is below the moving speed.
    walk(track, 6, 0.1, 10);  // 0.036 km/h: a resting receiver's drift
    walk(track, 5, 10, 10);
    const Motion m = measureMotion(track);
    // 50 + 0.6 + 50 metres are covered in 50 + 60 + 50 seconds, of which only the 60 s of drift
    // count as pause.
    EXPECT_NEAR(m.distanceM, 100.6, kMetres);
    EXPECT_NEAR(m.movingDistanceM, 100, kMetres);
    EXPECT_EQ(m.totalTime, seconds(160));
    EXPECT_EQ(m.movingTime, seconds(100));
    EXPECT_EQ(m.pauseTime, seconds(60));
    // The overall average includes the drift: 100.6 m over 160 s is about 2.26 km/h.
    EXPECT_NEAR(*m.averageSpeedKmh, 100.6 / 160 * 3.6, kKmh);
    EXPECT_NEAR(*m.movingAverageSpeedKmh, 3.6, kKmh);
}

// movingSeconds and pauseSeconds are the expected times for the whole track, not only for the gap.
struct GapCase {
    const char* what;
    double metres;  // covered across a 10-minute gap in the recording
    int movingSeconds;
    int pauseSeconds;
};

class RecordingGapTest : public testing::TestWithParam<GapCase> {};

// The gap sits between two stretches of 50 s walking.
TEST_P(RecordingGapTest, CountsAsTheSpeedAcrossItSays) {
    const GapCase& c = GetParam();
    std::vector<tracks::TrackPoint> track;
    walk(track, 5, 10, 10);
    walk(track, 1, c.metres, 600);
    walk(track, 5, 10, 10);
    const Motion m = measureMotion(track);
    EXPECT_EQ(m.movingTime, seconds(c.movingSeconds)) << c.what;
    EXPECT_EQ(m.pauseTime, seconds(c.pauseSeconds)) << c.what;
    // 50 s + 600 s + 50 s = 700 s, whichever way the gap is counted.
    EXPECT_EQ(m.totalTime, seconds(700)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, RecordingGapTest,
    testing::Values(GapCase{"resumed where it stopped", 0, 100, 600},
                    GapCase{"a few metres away: 0.18 km/h", 30, 100, 600},
                    GapCase{"just below 1 km/h", 166, 100, 600},
                    GapCase{"just above 1 km/h", 167, 700, 0},
                    GapCase{"went on through a tunnel at 18 km/h", 3000, 700, 0}),
    [](const auto& info) { return testing_support::caseNameOf(info.param.what); });

TEST(Motion, TheMovingSpeedIsAParameter) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 10, 10, 10);  // 3.6 km/h
    // The second argument is the moving speed in km/h. A steady 3.6 km/h is all moving above a
    // limit of 3.5, and all pause below a limit of 3.7.
    EXPECT_EQ(measureMotion(track, 3.5).movingTime, seconds(100));
    EXPECT_EQ(measureMotion(track, 3.7).movingTime, seconds(0));
    EXPECT_EQ(measureMotion(track, 3.7).pauseTime, seconds(100));
}

struct JumpCase {
    const char* what;
    // The indices refer to points of a 21-point track, whose last point is index 20.
    std::vector<int> displaced;  // points moved 500 m east
};

class GpsJumpTest : public testing::TestWithParam<JumpCase> {};

TEST_P(GpsJumpTest, DoesNotMakeTheHighestSpeed) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 20, 1, 1);  // 3.6 km/h
    for (int at : GetParam().displaced) {
        // A degree of longitude at 47 degrees latitude is kMetresPerDegree * cos(47 degrees) long,
        // so this shift is 500 m east.
        track[at].longitude += 500 / (kMetresPerDegree * std::cos(47 * std::numbers::pi / 180));
    }
    const Motion m = measureMotion(track);
    // A jump lasts one or two steps, too short to be held over five. The peak therefore stays at
    // the walking speed.
    EXPECT_NEAR(*m.maxSpeedKmh, 3.6, 1e-3) << GetParam().what;
    // A jump of 500 m out and back adds about 1000 m to the 20 m walked.
    EXPECT_GT(m.distanceM, 900) << "the jump stays in the distance";
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, GpsJumpTest,
    testing::Values(JumpCase{"one point", {10}}, JumpCase{"two points in a row", {10, 11}},
                    JumpCase{"the second point", {1}}, JumpCase{"the last but one point", {19}}),
    [](const auto& info) { return testing_support::caseNameOf(info.param.what); });

TEST(Motion, AShortSprintHeldOverFiveStepsIsTheHighestSpeed) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 10, 1, 1);
    // Five steps of 10 m in 1 s each is 36 km/h held just long enough to count as the peak.
    walk(track, 5, 10, 1);  // 36 km/h for five seconds
    walk(track, 10, 1, 1);
    EXPECT_NEAR(*measureMotion(track).maxSpeedKmh, 36, kKmh);
}

TEST(Motion, PointsWithoutANewTimeAddTheirDistanceToTheNextTimedStep) {
    const std::vector<tracks::TrackPoint> track{pointAt(0, 0), pointAt(std::nullopt, 10),
                                                pointAt(0, 12), pointAt(20, 20), pointAt(30, 30)};
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 30, kMetres);
    EXPECT_EQ(m.movingTime, seconds(30));
    // The untimed 10 m and the 2 m taken in zero time are added to the step that ends at 20 s,
    // which gives 12 + 8 = 20 m in 20 s.
    EXPECT_NEAR(*m.maxSpeedKmh, 3.6, kKmh) << "20 m in 20 s, then 10 m in 10 s";
}

TEST(Motion, APointWithoutPositionIsBridgedAndItsTimeStillEndsTheTrack) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 4, 10, 10);
    tracks::TrackPoint nowhere = pointAt(20, 0);
    // A point at latitude 0 and longitude 0 is treated as having no position.
    nowhere.latitude = nowhere.longitude = 0;
    track.insert(track.begin() + 2, nowhere);
    tracks::TrackPoint lastFix = pointAt(100, 0);
    lastFix.latitude = lastFix.longitude = 0;
    track.push_back(lastFix);
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 40, kMetres);
    EXPECT_EQ(m.movingTime, seconds(40));
    // The last point has no position, but its time of 100 s still sets the total time; moving time
    // is only the 40 s walked.
    EXPECT_EQ(m.totalTime, seconds(100));
}

// A hike with an hour's break between two segments, 7 km away from where it
// stopped: the jump is neither distance nor time, moving or total.
TEST(Motion, TheGapBetweenSegmentsIsNeitherDistanceNorTime) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 10, 10, 10);
    // The track resumes 3600 s and 7000 m after the 100 m walked, as the first point of a new
    // segment.
    tracks::TrackPoint resumed = pointAt(100 + 3600, 100 + 7000);
    resumed.startsSegment = true;
    track.push_back(resumed);
    walk(track, 10, 10, 10);
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 200, kMetres);
    EXPECT_EQ(m.movingTime, seconds(200));
    EXPECT_EQ(m.pauseTime, seconds(0));
    EXPECT_EQ(m.totalTime, seconds(200));
    EXPECT_NEAR(*m.maxSpeedKmh, 3.6, kKmh);

    // Without the mark the same points run across the gap at 7 km/h.
    track[11].startsSegment = false;
    // Without the mark, the 7000 m in 3600 s is 7 km/h, which is a moving step: 200 + 7000 m.
    EXPECT_NEAR(measureMotion(track).distanceM, 7200, kMetres);
}

// The total time is never less than the moving time: where a time runs
// backwards it is the steps forward in time, summed.
TEST(Motion, ATimeThatRunsBackwardsAddsItsStepsDistanceOnly) {
    const std::vector<tracks::TrackPoint> track{pointAt(0, 0), pointAt(10, 10), pointAt(5, 20),
                                                pointAt(15, 30)};
    // The step from 10 s back to 5 s adds its 10 m to distanceM only. Time is the two forward
    // steps, 10 + 10 s.
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 30, kMetres);
    EXPECT_NEAR(m.movingDistanceM, 20, kMetres);
    EXPECT_EQ(m.movingTime, seconds(20));
    EXPECT_EQ(m.totalTime, seconds(20));
    // The average is the 20 m timed over 20 s, not the 30 m covered.
    EXPECT_NEAR(*m.averageSpeedKmh, 3.6, kKmh);
}

// A track timed in its middle only: the average speed is that of the timed
// part, not the whole distance over the time of a part.
TEST(Motion, TheAverageOfAPartlyTimedTrackIsThatOfItsTimedPart) {
    const std::vector<tracks::TrackPoint> track{pointAt(std::nullopt, 0), pointAt(0, 100),
                                                pointAt(10, 110), pointAt(20, 120),
                                                pointAt(std::nullopt, 1000)};
    const Motion m = measureMotion(track);
    // The untimed ends add to the distance, but the average uses only the 20 m walked in the timed
    // 20 s.
    EXPECT_NEAR(m.distanceM, 1000, kMetres);
    EXPECT_EQ(m.totalTime, seconds(20));
    EXPECT_NEAR(*m.averageSpeedKmh, 3.6, kKmh);
}

TEST(Motion, ATrackWithoutTimesHasADistanceButNoTimesOrSpeeds) {
    const std::vector<tracks::TrackPoint> track{pointAt(std::nullopt, 0), pointAt(std::nullopt, 25),
                                                pointAt(std::nullopt, 75)};
    const Motion m = measureMotion(track);
    EXPECT_NEAR(m.distanceM, 75, kMetres);
    EXPECT_EQ(m.totalTime, seconds(0));
    // Without times, all time is zero and every speed is empty.
    EXPECT_EQ(m.movingTime + m.pauseTime, seconds(0));
    EXPECT_FALSE(m.averageSpeedKmh);
    EXPECT_FALSE(m.movingAverageSpeedKmh);
    EXPECT_FALSE(m.maxSpeedKmh);
}

TEST(Motion, ASinglePointAndNoPointsHaveNothingToMeasure) {
    for (const std::vector<tracks::TrackPoint>& track :
         {std::vector<tracks::TrackPoint>{pointAt(0, 0)}, std::vector<tracks::TrackPoint>{}}) {
        const Motion m = measureMotion(track);
        EXPECT_EQ(m.distanceM, 0);
        EXPECT_EQ(m.totalTime, seconds(0));
        EXPECT_FALSE(m.averageSpeedKmh);
        EXPECT_FALSE(m.maxSpeedKmh);
    }
}

TEST(Motion, TheRecordedSpeedPeakIgnoresOneWrongSample) {
    std::vector<tracks::TrackPoint> track;
    walk(track, 14, 1, 1);
    // The single 99 and the run of five 12s make the peak 12. The last value is removed below so
    // the peak also copes with a missing sample.
    const std::vector<double> recorded{5, 5, 5, 99, 5, 5, 12, 12, 12, 12, 12, 5, 5, 5, 5};
    for (std::size_t i = 0; i < track.size(); ++i) {
        track[i].speedKmh = recorded[i];
    }
    track[13].speedKmh.reset();
    EXPECT_NEAR(*measureMotion(track).maxRecordedSpeedKmh, 12, kKmh);
}

struct PeakCase {
    std::vector<double> values;
    std::optional<double> peak;
};

class HeldPeakTest : public testing::TestWithParam<PeakCase> {};

TEST_P(HeldPeakTest, IsTheHighestMedianOfFive) {
    EXPECT_EQ(heldPeak(GetParam().values), GetParam().peak);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeldPeakTest,
    testing::Values(PeakCase{{}, std::nullopt}, PeakCase{{7}, 7},
                    PeakCase{{3, 9}, 3},  // fewer than five: the lower middle of all
                    PeakCase{{1, 50, 2}, 2}, PeakCase{{5, 5, 90, 90}, 5},
                    PeakCase{{4, 4, 4, 80, 80, 4, 4, 4}, 4}, PeakCase{{1, 2, 3, 4, 5, 6, 7}, 5},
                    PeakCase{{9, 9, 9, 1, 1, 1, 1}, 9}),
    [](const auto& info) {
        // Each name is "Of" followed by every value as a whole number; for example, 1, 50, 2 gives
        // "Of_1_50_2", and the empty case gives "Of".
        std::string name = "Of";
        for (const double value : info.param.values) {
            name += "_" + std::to_string(static_cast<int>(value));
        }
        return name;
    });

}  // namespace
}  // namespace tramor::stats
