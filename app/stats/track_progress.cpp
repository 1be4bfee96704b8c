/*
 * Gives each row of a track a running elapsed time and distance for a chart's x axis. One Progress
 * is carried forward and copied into the result at each entry.
 */
#include "stats/track_progress.h"

#include <algorithm>

#include "stats/motion.h"

namespace tramor::stats {

std::vector<Progress> trackProgress(std::span<const std::optional<tracks::TrackPoint>> points) {
    std::vector<Progress> progress;
    progress.reserve(points.size());
    Progress now;
    std::optional<tracks::PointTime> start;
    const tracks::TrackPoint* lastPlaced = nullptr;
    for (const std::optional<tracks::TrackPoint>& point : points) {
        if (point && point->time) {
            start = start.value_or(*point->time);
            const double elapsed = std::chrono::duration<double>(*point->time - *start).count();
            // Taking the larger value keeps a time earlier than one already passed from moving the
            // chart back.
            now.elapsedSeconds = std::max(now.elapsedSeconds, elapsed);
        }
        if (point && point->hasPosition()) {
            if (lastPlaced != nullptr) {
                // Measures from the last point that had a position, so rows without one are
                // bridged.
                now.distanceM += stepMetres(lastPlaced->latitude, lastPlaced->longitude,
                                            point->latitude, point->longitude);
            }
            lastPlaced = &*point;
        }
        progress.push_back(now);
    }
    return progress;
}

}  // namespace tramor::stats
