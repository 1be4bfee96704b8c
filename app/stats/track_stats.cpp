/*
 * Gathers a track's figures: the point count and the motion, climb, heart rate and sensor
 * measures, each given its own setting.
 */
#include "stats/track_stats.h"

namespace tramor::stats {

TrackStats trackStats(std::span<const tracks::TrackPoint> points, const StatsSettings& settings) {
    return {points.size(), measureMotion(points, settings.movingSpeedKmh),
            measureClimb(points, settings.climbThresholdM),
            measureHeartRate(points, settings.zones), measureSensors(points)};
}

}  // namespace tramor::stats
