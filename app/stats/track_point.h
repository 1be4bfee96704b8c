#pragma once

#include <chrono>
#include <optional>

namespace tramor::stats {

// One point of a track as the statistics read it; what the point does not
// carry stays empty. The fields are those of files::FilePoint, so a point read
// from a file or from the track store fills one field by field.
struct TrackPoint {
    std::optional<std::chrono::sys_seconds> time;  // UTC
    double latitude = 0;                           // degrees
    double longitude = 0;                          // degrees
    std::optional<double> elevation;               // metres
    std::optional<double> speedKmh;                // as the device recorded it
    std::optional<double> heartRate;               // beats per minute; 0 means no belt
    std::optional<double> cadence;                 // revolutions or steps per minute
    std::optional<double> power;                   // watts
    std::optional<double> temperature;             // degrees Celsius
    // The recording stopped before this point: the step into it is a gap.
    bool startsSegment = false;

    // Only 0,0 stands for "no position", as everywhere in the program.
    bool hasPosition() const { return latitude != 0 || longitude != 0; }
    bool hasHeartRate() const { return heartRate && *heartRate > 0; }
};

}  // namespace tramor::stats
