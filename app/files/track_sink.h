#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/track_set.h"

namespace tramor::files {

// Where a reader hands the tracks of a file, point by point, and what a
// writer takes them as: only tracks with points are begun.
class TrackSink {
  public:
    virtual ~TrackSink() = default;
    virtual void beginTrack(const std::string& name) = 0;
    // The colour the track is shown in (0x00BBGGRR, as the track records keep
    // it), before its first point; sources that keep no colour never tell it.
    virtual void trackColour(std::int32_t) {}
    virtual void point(const FilePoint& point) = 0;
    virtual void endTrack() = 0;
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
    void point(const FilePoint& point) override;
    void endTrack() override;

  private:
    void startSegmentTrack();

    TrackSet& set_;
    int timeZoneHours_;
    bool leftOut_ = false;
    std::optional<std::int32_t> colour_;
};

}  // namespace tramor::files
