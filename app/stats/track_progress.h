#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tracks/track_point.h"

namespace tramor::stats {

// How far along its track a point lies: what a chart against elapsed time or
// distance puts on its x axis.
struct Progress {
    double elapsedSeconds = 0;  // since the first timed point
    double distanceM = 0;       // from the first point with a position
};

// One entry for each entry of `points`, never less than the entry before, so
// that a chart's x values only grow. An empty entry (a row that could not be
// read) keeps the progress of the one before; a point without a time keeps
// the elapsed time before it, one without a position the distance before it;
// a time earlier than one already passed counts as that one.
std::vector<Progress> trackProgress(std::span<const std::optional<tracks::TrackPoint>> points);

}  // namespace tramor::stats
