#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/track_set.h"
#include "files/waypoints.h"

namespace tramor::files {

// Where a reader hands the tracks of a file, point by point, and what a
// writer takes them as: only tracks with points are begun. The waypoints and
// routes beside the tracks are handed over whole as they are read, outside
// any track and in no set order with the tracks; a sink that keeps tracks
// alone leaves them.
class TrackSink {
  public:
    virtual ~TrackSink() = default;
    virtual void beginTrack(const std::string& name) = 0;
    // The colour the track is shown in (0x00BBGGRR, as the track records keep
    // it), before its first point; sources that keep no colour never tell it.
    virtual void trackColour(std::int32_t) {}
    virtual void point(const tracks::TrackPoint& point) = 0;
    virtual void endTrack() = 0;
    virtual void waypoint(const FileWaypoint&) {}
    virtual void route(const FileRoute&) {}
};

// A sink that writes the tracks to a file of one format as they are handed
// over; finish() ends the document after the last track.
class TrackWriter : public TrackSink {
  public:
    virtual void finish() = 0;
    // Why a track could not be written; empty when all were.
    virtual std::string error() const { return {}; }
    // What the format cannot hold and was left out, told to the user.
    virtual std::vector<std::string> notices() const { return {}; }
};

// A track as a reader handed it over: its name, its colour when the source
// keeps one, and its points.
struct CollectedTrack {
    std::string name;
    std::optional<std::int32_t> colour;
    std::vector<tracks::TrackPoint> points;
};

// Gathers the points of each track a reader hands over and gives the whole
// track to `trackDone` when it ends; the track may be moved from there.
class TrackCollector : public TrackSink {
  public:
    using TrackDone = std::function<void(CollectedTrack&)>;
    explicit TrackCollector(TrackDone trackDone) : trackDone_(std::move(trackDone)) {}

    void beginTrack(const std::string& name) override;
    void trackColour(std::int32_t colour) override { track_.colour = colour; }
    void point(const tracks::TrackPoint& point) override { track_.points.push_back(point); }
    void endTrack() override { trackDone_(track_); }

  private:
    TrackDone trackDone_;
    CollectedTrack track_;
};

// Collects the tracks into a set within the store's limits, counting what
// does not fit; times are shown `timeZoneHours` ahead of UTC. Each segment
// after the first of a track becomes a track of its own, of the same name and
// colour, as the device's log starts a new track where its recording resumed.
class TrackSetSink : public TrackSink {
  public:
    // The store's rows are reserved at once: the points come one by one and a
    // growing vector would move them again and again. Rows never used take
    // no memory.
    TrackSetSink(TrackSet& set, int timeZoneHours) : set_(set), timeZoneHours_(timeZoneHours) {
        set_.rows.reserve(tracks::kTrackStoreRows);
    }

    void beginTrack(const std::string& name) override;
    void trackColour(std::int32_t colour) override;
    void point(const tracks::TrackPoint& point) override;
    void endTrack() override;

  private:
    void startSegmentTrack();

    TrackSet& set_;
    int timeZoneHours_;
    bool leftOut_ = false;
    std::optional<std::int32_t> colour_;
};

}  // namespace tramor::files
