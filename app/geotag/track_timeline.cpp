#include "geotag/track_timeline.h"

#include <algorithm>

#include "stats/file_points.h"
#include "tracks/geodesy.h"

namespace tramor::geotag {

void TrackPointSink::beginTrack(const std::string&) {
    current_.clear();
}

void TrackPointSink::point(const files::FilePoint& point) {
    current_.push_back(stats::trackPointOf(point));
}

void TrackPointSink::endTrack() {
    tracks.push_back(std::move(current_));
    current_.clear();
}

namespace {

std::string secondsText(std::chrono::seconds time) {
    return std::to_string(time.count()) + " s";
}

double between(double from, double to, double fraction) {
    return from + (to - from) * fraction;
}

// Longitudes are interpolated the short way round, across the 180th meridian too.
double longitudeBetween(double from, double to, double fraction) {
    double step = to - from;
    if (step > 180) {
        step -= 360;
    } else if (step < -180) {
        step += 360;
    }
    double longitude = from + step * fraction;
    if (longitude > 180) {
        longitude -= 360;
    } else if (longitude < -180) {
        longitude += 360;
    }
    return longitude;
}

GpsPosition positionAt(const stats::TrackPoint& point, std::chrono::sys_seconds time) {
    return {time, point.latitude, point.longitude, point.elevation};
}

GpsPosition interpolate(const stats::TrackPoint& before, const stats::TrackPoint& after,
                        std::chrono::sys_seconds time) {
    const double fraction = static_cast<double>((time - *before.time).count()) /
                            static_cast<double>((*after.time - *before.time).count());
    GpsPosition position{time, between(before.latitude, after.latitude, fraction),
                         longitudeBetween(before.longitude, after.longitude, fraction),
                         std::nullopt};
    if (before.elevation && after.elevation) {
        position.altitude = between(*before.elevation, *after.elevation, fraction);
    }
    return position;
}

// A placed moment beats one that is not; otherwise the nearer point wins.
bool better(const Placement& candidate, const Placement& best) {
    if (candidate.position.has_value() != best.position.has_value()) {
        return candidate.position.has_value();
    }
    return candidate.nearest < best.nearest;
}

}  // namespace

std::string missReason(const Placement& placement, std::chrono::seconds maxGap) {
    const std::string nearest = secondsText(placement.nearest);
    switch (placement.miss) {
        case Miss::None:
            return {};
        case Miss::NoTrackPoints:
            return "the tracks hold no point with a time and a position";
        case Miss::BeforeTracks:
            return "taken before the tracks begin (" + nearest + " before the first point)";
        case Miss::AfterTracks:
            return "taken after the tracks end (" + nearest + " after the last point)";
        case Miss::BetweenTracks:
            return "taken between two tracks (" + nearest + " from the nearest)";
        case Miss::GapTooLong:
            return "no track point within " + secondsText(maxGap) + " (the nearest is " + nearest +
                   " away)";
    }
    return {};
}

TrackTimeline::TrackTimeline(std::vector<std::vector<stats::TrackPoint>> tracks) {
    for (std::vector<stats::TrackPoint>& points : tracks) {
        std::erase_if(points, [](const stats::TrackPoint& point) {
            return !point.time || !point.hasPosition();
        });
        if (points.empty()) {
            continue;
        }
        std::stable_sort(points.begin(), points.end(),
                         [](const stats::TrackPoint& a, const stats::TrackPoint& b) {
                             return *a.time < *b.time;
                         });
        pointCount_ += points.size();
        runs_.push_back({std::move(points)});
    }
    std::stable_sort(runs_.begin(), runs_.end(),
                     [](const Run& a, const Run& b) { return a.start() < b.start(); });
}

Placement TrackTimeline::locate(std::chrono::sys_seconds time, std::chrono::seconds maxGap) const {
    std::optional<Placement> best;
    for (const Run& run : runs_) {
        if (run.start() > time) {
            break;
        }
        if (run.end() < time) {
            continue;
        }
        const Placement here = onRun(run, time, maxGap);
        if (!best || better(here, *best)) {
            best = here;
        }
    }
    return best ? *best : outsideRuns(time);
}

Placement TrackTimeline::onRun(const Run& run, std::chrono::sys_seconds time,
                               std::chrono::seconds maxGap) {
    const auto after =
        std::upper_bound(run.points.begin(), run.points.end(), time,
                         [](std::chrono::sys_seconds moment, const stats::TrackPoint& point) {
                             return moment < *point.time;
                         });
    const stats::TrackPoint& before = *std::prev(after);
    if (*before.time == time) {
        return {positionAt(before, time), Miss::None, std::chrono::seconds(0)};
    }
    const std::chrono::seconds nearest = std::min(time - *before.time, *after->time - time);
    if (nearest > maxGap) {
        return {std::nullopt, Miss::GapTooLong, nearest};
    }
    return {interpolate(before, *after, time), Miss::None, nearest};
}

std::optional<std::chrono::sys_seconds> TrackTimeline::timeNearest(double latitude,
                                                                   double longitude) const {
    std::optional<std::chrono::sys_seconds> nearest;
    double nearestDistance = 0;
    for (const Run& run : runs_) {
        for (const stats::TrackPoint& point : run.points) {
            const double distance =
                tracks::nearnessSquare(latitude, longitude, point.latitude, point.longitude);
            if (!nearest || distance < nearestDistance ||
                (distance == nearestDistance && *point.time < *nearest)) {
                nearest = point.time;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

Placement TrackTimeline::outsideRuns(std::chrono::sys_seconds time) const {
    if (runs_.empty()) {
        return {std::nullopt, Miss::NoTrackPoints, std::chrono::seconds(0)};
    }
    if (time < runs_.front().start()) {
        return {std::nullopt, Miss::BeforeTracks, runs_.front().start() - time};
    }
    std::chrono::seconds nearest = std::chrono::seconds::max();
    std::chrono::sys_seconds lastEnd = runs_.front().end();
    for (const Run& run : runs_) {
        nearest = std::min(nearest, run.end() < time ? time - run.end() : run.start() - time);
        lastEnd = std::max(lastEnd, run.end());
    }
    return {std::nullopt, time > lastEnd ? Miss::AfterTracks : Miss::BetweenTracks, nearest};
}

}  // namespace tramor::geotag
