#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "tracks/track_point.h"

namespace tramor::stats {

inline constexpr std::size_t kHeartRateZones = 5;

// Zone limits as parts of the wearer's maximum heart rate: zone 1 from the
// first limit to the second, ..., zone 5 from the fifth limit upwards.
struct HeartRateZones {
    double maxHeartRate = 190;  // beats per minute
    std::array<double, kHeartRateZones + 1> percentOfMax{50, 60, 70, 80, 90, 100};
};

// Why the zones cannot be used (a maximum that is no heart rate, limits that
// do not rise); empty when they can.
std::string zonesFault(const HeartRateZones& zones);

// The lower limit of each zone and the maximum, in beats per minute.
std::array<double, kHeartRateZones + 1> zoneLimits(const HeartRateZones& zones);

struct HeartRate {
    // Empty when no point carries a heart rate.
    std::optional<double> min;
    std::optional<double> average;  // of the points that carry one
    std::optional<double> max;
    std::array<std::chrono::milliseconds, kHeartRateZones> zoneTime{};
    std::chrono::milliseconds belowZonesTime{0};
};

// Heart-rate figures of the points that carry a heart rate above 0 (0 is what
// the device records without a belt). The time from one timed point to the
// next counts in the zone of the first point's heart rate when both points
// carry one; time at or above the maximum counts in zone 5.
HeartRate measureHeartRate(std::span<const tracks::TrackPoint> points,
                           const HeartRateZones& zones = {});

}  // namespace tramor::stats
