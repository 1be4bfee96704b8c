#pragma once

#include <optional>
#include <span>

#include "tracks/track_point.h"

namespace tramor::stats {

// Altitude changes smaller than this are taken for noise. A GPS altitude
// wanders by a few metres between fixes; a barometric one by well under one.
inline constexpr double kDefaultClimbThresholdM = 5.0;

struct Climb {
    double ascentM = 0;
    double descentM = 0;
    // Empty when no point carries an altitude.
    std::optional<double> minElevationM;
    std::optional<double> maxElevationM;
};

// Sums the climbs and descents of the points that carry an altitude, with a
// hysteresis of `thresholdM`: the altitude must move that far from the last
// turning point before a new climb or descent begins, and a climb then counts
// in full from that turning point to its top (likewise a descent to its
// bottom). Wobbles smaller than the threshold count nothing, whatever their
// number; a climb in steps smaller than the threshold still counts in full.
// The extremes are those of the recorded altitudes, unfiltered.
Climb measureClimb(std::span<const tracks::TrackPoint> points,
                   double thresholdM = kDefaultClimbThresholdM);

}  // namespace tramor::stats
