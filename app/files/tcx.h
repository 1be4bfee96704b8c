#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/spilled_track.h"
#include "files/track_sink.h"

namespace tramor::files {

// Reads every Activity and Course of a Training Center (TCX) file as it
// streams by into `sink`, each one track named by its Id (the start time) or
// its Name. Within a lap, each "Track" after the first starts a segment: a
// device begins one where its recording resumed after a pause. A point
// carries its time, position, altitude, heart rate, cadence (the bike's, or
// a runner's RunCadence), and the speed and power of the activity extension.
// A "Trackpoint" without a position (an indoor sensor reading, a pause) is
// left out and counted in the status's warning. A file without a track with
// positions is Unusable.
ReadStatus readTrackTcx(const std::string& path, TrackSink& sink);
// The same for a TCX text in memory.
ReadStatus readTrackTcxText(const std::string& path, std::string_view text, TrackSink& sink);

// Writes tracks as TCX activities, as training sites take them: one Activity
// a track of one Lap (its totals the sums over its segments) of one Track a
// segment, each point with its time, position, altitude, distance so far,
// heart rate, cadence, and speed and power in the activity extension. TCX
// holds only timed points and no temperature: what is left out is told by
// notices(). The points of a track wait in a temporary file until the lap's
// totals, which come first, are known.
class TcxTrackWriter : public TrackWriter {
  public:
    explicit TcxTrackWriter(std::ostream& out);
    void beginTrack(const std::string& name) override;
    void point(const tracks::TrackPoint& point) override;
    void endTrack() override;
    void finish() override;
    std::string error() const override { return points_.error(); }
    std::vector<std::string> notices() const override;

  private:
    void writeTrackpoint(const tracks::TrackPoint& point, double metres);

    std::ostream& out_;
    std::string name_;
    SpilledTrack points_;
    // The next timed point starts a segment (one may begin at a point left out).
    bool segmentPending_ = false;
    tracks::PointTime start_{};
    tracks::TrackPoint last_;
    // The lap's totals, which are written before its points.
    double seconds_ = 0;
    double metres_ = 0;
    std::size_t untimedPoints_ = 0;
    std::size_t temperatures_ = 0;
};

}  // namespace tramor::files
