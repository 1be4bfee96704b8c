#pragma once

#include "library/sqlite_db.h"
#include "stats/track_stats.h"

namespace tramor::library {

// The statistics columns of a track, bound as parameters 1 to
// kStatisticsColumns by bindStatistics.
inline constexpr int kStatisticsColumns = 11;
inline constexpr const char* kStatisticsColumnNames =
    "point_count, distance_m, duration_s, moving_s, ascent_m, descent_m, min_elevation_m, "
    "max_elevation_m, max_speed_kmh, average_heart_rate, max_heart_rate";
// The same columns set from parameters 1 to kStatisticsColumns, for an UPDATE.
inline constexpr const char* kStatisticsAssignments =
    "point_count = ?1, distance_m = ?2, duration_s = ?3, moving_s = ?4, ascent_m = ?5, "
    "descent_m = ?6, min_elevation_m = ?7, max_elevation_m = ?8, max_speed_kmh = ?9, "
    "average_heart_rate = ?10, max_heart_rate = ?11";

inline void bindStatistics(Statement& statement, const stats::TrackStats& figures) {
    statement.bind(1, static_cast<std::int64_t>(figures.points));
    statement.bind(2, figures.motion.distanceM);
    statement.bind(3, static_cast<std::int64_t>(figures.motion.totalTime.count()));
    statement.bind(4, static_cast<std::int64_t>(figures.motion.movingTime.count()));
    statement.bind(5, figures.climb.ascentM);
    statement.bind(6, figures.climb.descentM);
    statement.bind(7, figures.climb.minElevationM);
    statement.bind(8, figures.climb.maxElevationM);
    statement.bind(9, figures.motion.maxSpeedKmh);
    statement.bind(10, figures.heart.average);
    statement.bind(11, figures.heart.max);
}

}  // namespace tramor::library
