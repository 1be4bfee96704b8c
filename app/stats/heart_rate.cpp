/*
 * Works out the lowest, average and highest heart rate and the time spent in each zone.
 * measureHeartRate uses only rates above 0 for its figures. Then countZoneTime turns the zone
 * percentages into limits in beats per minute. It gives each timed interval to the zone of the
 * rate at the start of that interval.
 */
#include "stats/heart_rate.h"

#include <algorithm>
#include <functional>

namespace tramor::stats {

namespace {

constexpr double kHighestHeartRate = 300;

// The zone a heart rate lies in, or kHeartRateZones below the first limit.
std::size_t zoneOf(double heartRate, const std::array<double, kHeartRateZones + 1>& limits) {
    // Tries the limits from zone 5 down to zone 1. The maximum itself is never tested, so a rate
    // above it lands in zone 5. With the default limits 95, 114, 133, 152 and 171 (of 190), a rate
    // of 120 gives zone index 1 and a rate of 80 gives kHeartRateZones.
    for (std::size_t zone = kHeartRateZones; zone-- > 0;) {
        if (heartRate >= limits[zone]) {
            return zone;
        }
    }
    return kHeartRateZones;
}

void countZoneTime(std::span<const tracks::TrackPoint> points, const HeartRateZones& zones,
                   HeartRate& heart) {
    const auto limits = zoneLimits(zones);
    const tracks::TrackPoint* previous = nullptr;
    for (const tracks::TrackPoint& point : points) {
        if (point.startsSegment) {
            previous = nullptr;  // the gap before a segment is in no zone
        }
        // A point without a time neither closes nor opens an interval, so the interval of its
        // neighbours spans it.
        if (!point.time) {
            continue;
        }
        if (previous != nullptr && previous->hasHeartRate() && point.hasHeartRate() &&
            *point.time > *previous->time) {
            const auto time = *point.time - *previous->time;
            const std::size_t zone = zoneOf(*previous->heartRate, limits);
            (zone == kHeartRateZones ? heart.belowZonesTime : heart.zoneTime[zone]) += time;
        }
        previous = &point;
    }
}

}  // namespace

std::string zonesFault(const HeartRateZones& zones) {
    if (!(zones.maxHeartRate > 0 && zones.maxHeartRate <= kHighestHeartRate)) {
        return "The maximum heart rate must lie above 0 and at most 300 beats per minute.";
    }
    const auto& percent = zones.percentOfMax;
    // adjacent_find with greater_equal stops at the first limit that is not below the next one, so
    // equal limits are refused too.
    if (!(percent.front() >= 0) || std::adjacent_find(percent.begin(), percent.end(),
                                                      std::greater_equal<>()) != percent.end()) {
        return "The heart-rate zone limits must rise from zone to zone.";
    }
    return {};
}

std::array<double, kHeartRateZones + 1> zoneLimits(const HeartRateZones& zones) {
    std::array<double, kHeartRateZones + 1> limits{};
    std::transform(zones.percentOfMax.begin(), zones.percentOfMax.end(), limits.begin(),
                   [&](double percent) { return zones.maxHeartRate * percent / 100; });
    return limits;
}

HeartRate measureHeartRate(std::span<const tracks::TrackPoint> points,
                           const HeartRateZones& zones) {
    HeartRate heart;
    double sum = 0;
    int count = 0;
    for (const tracks::TrackPoint& point : points) {
        if (!point.hasHeartRate()) {
            continue;
        }
        const double rate = *point.heartRate;
        heart.min = std::min(heart.min.value_or(rate), rate);
        heart.max = std::max(heart.max.value_or(rate), rate);
        sum += rate;
        ++count;
    }
    if (count > 0) {
        heart.average = sum / count;
    }
    countZoneTime(points, zones, heart);
    return heart;
}

}  // namespace tramor::stats
