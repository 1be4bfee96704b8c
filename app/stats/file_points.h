#pragma once

#include <span>
#include <vector>

#include "files/track_sink.h"
#include "stats/track_point.h"

namespace tramor::stats {

// A point read from a file as the statistics take it, and back: the two carry
// the same fields, the statistics' time in whole seconds.
inline TrackPoint trackPointOf(const files::FilePoint& point) {
    return {files::wholeSeconds(point.time),
            point.latitude,
            point.longitude,
            point.elevation,
            point.speedKmh,
            point.heartRate,
            point.cadence,
            point.power,
            point.temperature,
            point.startsSegment};
}

inline std::vector<TrackPoint> trackPointsOf(std::span<const files::FilePoint> points) {
    std::vector<TrackPoint> out;
    out.reserve(points.size());
    for (const files::FilePoint& point : points) {
        out.push_back(trackPointOf(point));
    }
    return out;
}

inline files::FilePoint filePointOf(const TrackPoint& point) {
    files::FilePoint out;
    out.time = point.time;
    out.latitude = point.latitude;
    out.longitude = point.longitude;
    out.elevation = point.elevation;
    out.speedKmh = point.speedKmh;
    out.heartRate = point.heartRate;
    out.cadence = point.cadence;
    out.power = point.power;
    out.temperature = point.temperature;
    out.startsSegment = point.startsSegment;
    return out;
}

}  // namespace tramor::stats
