/*
 * Finds where a photo was at a moment from the points of GPS tracks. The constructor keeps each
 * track's points that have a time and a position as a run sorted by time, and sorts the runs by
 * their start. locate asks onRun about every run that spans the moment and keeps the best answer;
 * only when none spans it does outsideRuns name the miss. missReason turns a Placement into text,
 * and timeNearest searches every point for the one closest to a place.
 */
#include "geotag/track_timeline.h"

#include <algorithm>

#include "form/number_text.h"
#include "tracks/geodesy.h"

namespace tramor::geotag {

namespace {

// "120 s", or "0.5 s" for a time that is no whole number of seconds.
std::string secondsText(std::chrono::milliseconds time) {
    // 120000 ms reads "120 s", while 500 ms reads "0.5 s" with one decimal.
    if (time.count() % 1000 == 0) {
        return std::to_string(time.count() / 1000) + " s";
    }
    return form::formatFixed(static_cast<double>(time.count()) / 1000, 1, ".") + " s";
}

double between(double from, double to, double fraction) {
    return from + (to - from) * fraction;
}

// Longitudes are interpolated the short way round, across the 180th meridian too.
double longitudeBetween(double from, double to, double fraction) {
    // The step is brought into -180..180: from 179 to -179 the raw step is -358, which becomes +2,
    // so halfway lands on 180.
    double step = to - from;
    if (step > 180) {
        step -= 360;
    } else if (step < -180) {
        step += 360;
    }
    double longitude = from + step * fraction;
    // A result past 180 wraps to the other side: 179 plus three quarters of a +2 step is 180.5,
    // which becomes -179.5.
    if (longitude > 180) {
        longitude -= 360;
    } else if (longitude < -180) {
        longitude += 360;
    }
    return longitude;
}

GpsPosition interpolate(const GpsPosition& before, const GpsPosition& after, Moment time) {
    // The fraction runs from 0 at before to 1 at after: points at 10:00:00 and 10:00:10 and a time
    // of 10:00:04 give 0.4. onRun calls this only when before.time < time < after.time, so the
    // divisor is never zero.
    const double fraction = static_cast<double>((time - before.time).count()) /
                            static_cast<double>((after.time - before.time).count());
    GpsPosition position{time, between(before.latitude, after.latitude, fraction),
                         longitudeBetween(before.longitude, after.longitude, fraction),
                         std::nullopt};
    // An altitude only when both ends have one; otherwise the position has none.
    if (before.altitude && after.altitude) {
        position.altitude = between(*before.altitude, *after.altitude, fraction);
    }
    return position;
}

// A placed moment beats one that is not; otherwise the nearer point wins.
bool better(const Placement& candidate, const Placement& best) {
    if (candidate.position.has_value() != best.position.has_value()) {
        return candidate.position.has_value();
    }
    // best is replaced only on a strict win, so between equally good runs the earlier-starting one
    // stays.
    return candidate.nearest < best.nearest;
}

// The timed points of a track with a position, in time order.
std::vector<GpsPosition> timedPlaces(const std::vector<tracks::TrackPoint>& points) {
    std::vector<GpsPosition> places;
    places.reserve(points.size());
    for (const tracks::TrackPoint& point : points) {
        if (point.time && point.hasPosition()) {
            places.push_back({*point.time, point.latitude, point.longitude, point.elevation});
        }
    }
    // stable_sort keeps points with the same time in their order in the file.
    std::stable_sort(places.begin(), places.end(),
                     [](const GpsPosition& a, const GpsPosition& b) { return a.time < b.time; });
    return places;
}

}  // namespace

// Every Miss is handled in the switch; the final return only covers a value outside the enum.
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

TrackTimeline::TrackTimeline(std::vector<std::vector<tracks::TrackPoint>> tracks) {
    for (const std::vector<tracks::TrackPoint>& points : tracks) {
        std::vector<GpsPosition> places = timedPlaces(points);
        if (places.empty()) {
            continue;
        }
        // Only the points kept in a run are counted.
        pointCount_ += places.size();
        runs_.push_back({std::move(places)});
    }
    // locate depends on this order to stop at the first run that starts after the moment.
    std::stable_sort(runs_.begin(), runs_.end(),
                     [](const Run& a, const Run& b) { return a.start() < b.start(); });
}

Placement TrackTimeline::locate(Moment time, std::chrono::seconds maxGap) const {
    std::optional<Placement> best;
    for (const Run& run : runs_) {
        // Runs are sorted by start, so no later run can span the moment either.
        if (run.start() > time) {
            break;
        }
        // A run that ended before the moment is skipped here; it counts only in outsideRuns, when
        // no run spans the moment.
        if (run.end() < time) {
            continue;
        }
        // Tracks may overlap in time, so several runs can span the moment; the best of their
        // answers wins.
        const Placement here = onRun(run, time, maxGap);
        if (!best || better(here, *best)) {
            best = here;
        }
    }
    return best ? *best : outsideRuns(time);
}

Placement TrackTimeline::onRun(const Run& run, Moment time, std::chrono::milliseconds maxGap) {
    // upper_bound gives the first point strictly later than time. Since the run starts at or
    // before time, prev(after) is valid. When time equals the run's last point, after is end(),
    // but the exact match below returns before after is dereferenced.
    const auto after = std::upper_bound(
        run.points.begin(), run.points.end(), time,
        [](Moment moment, const GpsPosition& point) { return moment < point.time; });
    const GpsPosition& before = *std::prev(after);
    if (before.time == time) {
        return {before, Miss::None, std::chrono::milliseconds(0)};
    }
    // With points at 10:00:00 and 10:02:00 and a time of 10:00:30, the nearest is 30 s.
    const std::chrono::milliseconds nearest = std::min(time - before.time, after->time - time);
    // The gap is tested against the nearer point only, so a moment 30 s from one point and 10 min
    // from the other is still interpolated when maxGap is 60 s.
    if (nearest > maxGap) {
        return {std::nullopt, Miss::GapTooLong, nearest};
    }
    return {interpolate(before, *after, time), Miss::None, nearest};
}

std::optional<Moment> TrackTimeline::timeNearest(double latitude, double longitude) const {
    std::optional<Moment> nearest;
    double nearestDistance = 0;
    for (const Run& run : runs_) {
        for (const GpsPosition& point : run.points) {
            const double distance =
                tracks::nearnessSquare(latitude, longitude, point.latitude, point.longitude);
            // Distances are compared as tracks::nearnessSquare returns them. nearestDistance is
            // read only once nearest is set, and a tie goes to the earlier time.
            if (!nearest || distance < nearestDistance ||
                (distance == nearestDistance && point.time < *nearest)) {
                nearest = point.time;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

Placement TrackTimeline::outsideRuns(Moment time) const {
    if (runs_.empty()) {
        return {std::nullopt, Miss::NoTrackPoints, std::chrono::milliseconds(0)};
    }
    // No run spans the moment at this point, so a moment before the first start lies before every
    // track.
    if (time < runs_.front().start()) {
        return {std::nullopt, Miss::BeforeTracks, runs_.front().start() - time};
    }
    std::chrono::milliseconds nearest = std::chrono::milliseconds::max();
    Moment lastEnd = runs_.front().end();
    for (const Run& run : runs_) {
        // Since no run spans the moment, each run either ended before it or starts after it, and
        // the distance is taken to that end. With runs from 9:00 to 10:00 and from 11:00 to 12:00,
        // a moment of 10:20 gives min(20 min, 40 min) = 20 min.
        nearest = std::min(nearest, run.end() < time ? time - run.end() : run.start() - time);
        // Runs are sorted by start, not by end, so the latest end must be searched for.
        lastEnd = std::max(lastEnd, run.end());
    }
    // After the latest end means after every track; otherwise the moment falls in a gap between
    // runs.
    return {std::nullopt, time > lastEnd ? Miss::AfterTracks : Miss::BetweenTracks, nearest};
}

}  // namespace tramor::geotag
