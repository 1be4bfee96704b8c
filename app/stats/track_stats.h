#pragma once

#include <span>

#include "stats/climb.h"
#include "stats/heart_rate.h"
#include "stats/motion.h"
#include "stats/sensors.h"
#include "tracks/track_point.h"

namespace tramor::stats {

// What the user may choose for the statistics.
struct StatsSettings {
    double movingSpeedKmh = kDefaultMovingSpeedKmh;
    double climbThresholdM = kDefaultClimbThresholdM;
    HeartRateZones zones;
};

// The figures of one track, metric; units.h converts them for display.
struct TrackStats {
    std::size_t points = 0;
    Motion motion;
    Climb climb;
    HeartRate heart;
    Sensors sensors;
};

TrackStats trackStats(std::span<const tracks::TrackPoint> points,
                      const StatsSettings& settings = {});

}  // namespace tramor::stats
