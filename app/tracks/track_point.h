#pragma once

#include <chrono>
#include <optional>

namespace tramor::tracks {

// The time of a point of a track: UTC to the millisecond, as loggers that
// record five times a second and watches write it.
using PointTime = std::chrono::sys_time<std::chrono::milliseconds>;

// Files carry speeds in metres per second; points hold km/h.
inline constexpr double kKmhPerMetrePerSecond = 3.6;

// One point of a track, wherever it comes from (a file, the track store, the
// library) and whatever reads it (writers, statistics, geotagging); what the
// point does not carry stays empty.
struct TrackPoint {
    std::optional<PointTime> time;
    double latitude = 0;                // degrees
    double longitude = 0;               // degrees
    std::optional<double> elevation;    // metres
    std::optional<double> speedKmh;     // as the device recorded it
    std::optional<double> heartRate;    // beats per minute; 0 means no belt
    std::optional<double> cadence;      // revolutions or steps per minute
    std::optional<double> power;        // watts
    std::optional<double> temperature;  // degrees Celsius
    // The first point of a segment that follows another in its track: the
    // recording stopped before it, so the step into it is no distance travelled.
    bool startsSegment = false;

    // Only 0,0 stands for "no position": the equator and the prime meridian are places.
    bool hasPosition() const { return latitude != 0 || longitude != 0; }
    bool hasHeartRate() const { return heartRate && *heartRate > 0; }
};

}  // namespace tramor::tracks
