#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/track_sink.h"
#include "files/xml_time.h"
#include "tracks/track_point.h"

namespace tramor::geotag {

// Keeps the points of every track a reader hands over, one vector per track.
class TrackPointSink : public files::TrackCollector {
  public:
    TrackPointSink()
        : TrackCollector([this](files::CollectedTrack& track) {
              tracks.push_back(std::move(track.points));
          }) {}

    std::vector<std::vector<tracks::TrackPoint>> tracks;
};

// A moment in UTC, to the millisecond: cameras and loggers write parts of a second.
using Moment = tracks::PointTime;

// A place on a track at a moment, in degrees and metres above sea level.
struct GpsPosition {
    Moment time;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitude;
};

// Why a moment has no place on the tracks.
enum class Miss {
    None,
    NoTrackPoints,  // no track holds a point with a time and a position
    BeforeTracks,   // earlier than every track
    AfterTracks,    // later than every track
    BetweenTracks,  // after one track has ended and before the next begins
    GapTooLong,     // on a track, but its nearest point is too far away in time
};

struct Placement {
    std::optional<GpsPosition> position;  // set when placed
    Miss miss = Miss::None;
    // How far in time the nearest track point is (for a miss outside the
    // tracks, the nearest end of a track).
    std::chrono::milliseconds nearest{0};
};

// "no track point within 120 s (the nearest is 300 s away)", or the like;
// empty for a placed moment.
std::string missReason(const Placement& placement, std::chrono::seconds maxGap);

// The tracks as time-ordered runs of points, for finding the place at a
// moment. Points without a time or a position are left out; each track is a
// run of its own, and a moment is never placed across the gap between two.
class TrackTimeline {
  public:
    explicit TrackTimeline(std::vector<std::vector<tracks::TrackPoint>> tracks);

    // The place at `time`: interpolated between the two points around it
    // (altitude too, when both have one), provided the nearer of the two is
    // at most `maxGap` away.
    Placement locate(Moment time, std::chrono::seconds maxGap) const;

    // The time of the track point nearest to the place (the earliest of
    // equally near ones); nullopt without points.
    std::optional<Moment> timeNearest(double latitude, double longitude) const;

    std::size_t pointCount() const { return pointCount_; }

  private:
    struct Run {
        std::vector<GpsPosition> points;  // sorted by time
        Moment start() const { return points.front().time; }
        Moment end() const { return points.back().time; }
    };

    Placement outsideRuns(Moment time) const;
    static Placement onRun(const Run& run, Moment time, std::chrono::milliseconds maxGap);

    std::vector<Run> runs_;  // sorted by start
    std::size_t pointCount_ = 0;
};

}  // namespace tramor::geotag
