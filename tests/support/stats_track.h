#pragma once

// Hand-built tracks for the statistics: points along a meridian, so that the
// distance between two of them is exactly the metres they were placed apart.
#include <chrono>
#include <numbers>
#include <optional>
#include <vector>

#include "tracks/track_point.h"

namespace tramor::testing_support {

inline constexpr double kMetresPerDegree = 6378137 * std::numbers::pi / 180;
inline const std::chrono::sys_seconds kTrackStart =
    std::chrono::sys_days{std::chrono::year{2024} / 6 / 1} + std::chrono::hours(7);

// A point `metresNorth` of 47 N 8 E, `second` seconds after kTrackStart.
inline tracks::TrackPoint pointAt(std::optional<int> second, double metresNorth) {
    tracks::TrackPoint point;
    if (second) {
        point.time = kTrackStart + std::chrono::seconds(*second);
    }
    point.latitude = 47 + metresNorth / kMetresPerDegree;
    point.longitude = 8;
    return point;
}

// `steps` steps of `metres` every `seconds`, going on from the last point
// of `track` (or from the start).
inline void walk(std::vector<tracks::TrackPoint>& track, int steps, double metres, int seconds) {
    int second = 0;
    double north = 0;
    if (!track.empty()) {
        second = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(*track.back().time - kTrackStart)
                .count());
        north = (track.back().latitude - 47) * kMetresPerDegree;
    } else {
        track.push_back(pointAt(0, 0));
    }
    for (int i = 1; i <= steps; ++i) {
        track.push_back(pointAt(second + i * seconds, north + i * metres));
    }
}

}  // namespace tramor::testing_support
