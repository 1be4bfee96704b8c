#pragma once

#include "sqlite/statement.h"
#include "stats/time_text.h"
#include "stats/track_stats.h"

namespace tramor::library {

// The statistics columns of a track. bindStatistics binds each to the
// parameter of its own name (":point_count").
inline constexpr const char* kStatisticsColumnNames =
    "point_count, distance_m, duration_s, moving_s, ascent_m, descent_m, min_elevation_m, "
    "max_elevation_m, max_speed_kmh, average_heart_rate, max_heart_rate";
// Their parameters in the same order, for the VALUES of an INSERT.
inline constexpr const char* kStatisticsParameters =
    ":point_count, :distance_m, :duration_s, :moving_s, :ascent_m, :descent_m, "
    ":min_elevation_m, :max_elevation_m, :max_speed_kmh, :average_heart_rate, :max_heart_rate";
// The columns set from their parameters, for an UPDATE.
inline constexpr const char* kStatisticsAssignments =
    "point_count = :point_count, distance_m = :distance_m, duration_s = :duration_s, "
    "moving_s = :moving_s, ascent_m = :ascent_m, descent_m = :descent_m, "
    "min_elevation_m = :min_elevation_m, max_elevation_m = :max_elevation_m, "
    "max_speed_kmh = :max_speed_kmh, average_heart_rate = :average_heart_rate, "
    "max_heart_rate = :max_heart_rate";

inline void bindStatistics(sqlite::Statement& statement, const stats::TrackStats& figures) {
    statement.bind(":point_count", figures.points)
        .bind(":distance_m", figures.motion.distanceM)
        .bind(":duration_s", stats::roundedSeconds(figures.motion.totalTime))
        .bind(":moving_s", stats::roundedSeconds(figures.motion.movingTime))
        .bind(":ascent_m", figures.climb.ascentM)
        .bind(":descent_m", figures.climb.descentM)
        .bind(":min_elevation_m", figures.climb.minElevationM)
        .bind(":max_elevation_m", figures.climb.maxElevationM)
        .bind(":max_speed_kmh", figures.motion.maxSpeedKmh)
        .bind(":average_heart_rate", figures.heart.average)
        .bind(":max_heart_rate", figures.heart.max);
}

}  // namespace tramor::library
