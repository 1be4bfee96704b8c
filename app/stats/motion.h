#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "tracks/track_point.h"

namespace tramor::stats {

// A step slower than this on average is a pause: a walker's slowest stroll is
// about 2 km/h, while the drift of a resting GPS receiver stays below 1 km/h.
inline constexpr double kDefaultMovingSpeedKmh = 1.0;

// The highest speed is the highest median of this many consecutive samples, so
// that one wrong position (which spoils the step into it and the step out of
// it) cannot make it.
inline constexpr std::size_t kPeakSamples = 5;

// How far and how long a track went.
struct Motion {
    double distanceM = 0;  // along the points that have a position
    double movingDistanceM = 0;
    // From the first to the last timed point of each segment, summed; where
    // a time runs backwards, the steps forward in time, summed, so that the
    // moving time never exceeds it.
    std::chrono::milliseconds totalTime{0};
    std::chrono::milliseconds movingTime{0};
    std::chrono::milliseconds pauseTime{0};
    // Empty when the track has no time (or no moving time) to divide by.
    // The distance of the timed steps over the total time: points before the
    // first and after the last time add no distance to a time they were not in.
    std::optional<double> averageSpeedKmh;
    std::optional<double> movingAverageSpeedKmh;  // moving distance over moving time
    std::optional<double> maxSpeedKmh;            // from positions and times
    std::optional<double> maxRecordedSpeedKmh;    // from the speeds the points carry
};

// Great-circle distance in metres between two points given in degrees
// (haversine on the sphere of the equatorial radius).
double stepMetres(double lat1, double lon1, double lat2, double lon2);

// The speed held over kPeakSamples consecutive values: the highest median of
// each run of that many (of all of them when there are fewer; the lower
// middle of an even count). Empty for no values.
std::optional<double> heldPeak(std::span<const double> values);

// Measures the track. A step runs from one timed point with a position to the
// next one whose time is later; points between them without a time (or with
// the same time) add their distance to it. A step whose average speed reaches
// `movingSpeedKmh` is moving time and distance, a slower one is pause, however
// long it lasts: a gap in the recording where the position hardly changed is a
// pause, a gap across which the track went on at speed is moving. A step whose
// time runs backwards adds its distance only. Between segments (where the
// recording stopped) there is no step: the gap is neither distance nor time.
Motion measureMotion(std::span<const tracks::TrackPoint> points,
                     double movingSpeedKmh = kDefaultMovingSpeedKmh);

}  // namespace tramor::stats
