#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/track_set.h"

namespace tramor::files {

// The points of one track, kept in a temporary file while a writer that must
// see the whole track before writing it (KML's lists, TCX's lap totals)
// waits for its end, so a track of any length takes the same memory.
class SpilledTrack {
  public:
    SpilledTrack() = default;
    ~SpilledTrack();
    SpilledTrack(const SpilledTrack&) = delete;
    SpilledTrack& operator=(const SpilledTrack&) = delete;

    // Forgets the points of the last track; the file is made at the first track.
    void begin();
    void add(const tracks::TrackPoint& point);

    std::size_t count() const { return count_; }
    std::size_t segments() const { return segmentStarts_.size(); }
    // Hands the points of segment `segment` back to `write` in their order.
    void replay(std::size_t segment, const std::function<void(const tracks::TrackPoint&)>& write);
    // Why the points could not be kept or read back; empty when they were.
    const std::string& error() const { return error_; }

  private:
    void fail(std::string why);

    std::FILE* file_ = nullptr;
    std::size_t count_ = 0;
    // The index of the first point of each segment of the track.
    std::vector<std::size_t> segmentStarts_;
    std::string error_;
};

}  // namespace tramor::files
