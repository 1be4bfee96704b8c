#pragma once

// Keeps what a track reader hands over, for tests that look at the points.
#include <string>
#include <vector>

#include "files/track_sink.h"

namespace tramor::testing_support {

struct CollectedTrack {
    std::string name;
    std::vector<files::FilePoint> points;
};

class CollectingSink : public files::TrackSink {
  public:
    void beginTrack(const std::string& name) override { tracks.push_back({name, {}}); }
    void point(const files::FilePoint& point) override { tracks.back().points.push_back(point); }
    void endTrack() override { ++ended; }

    std::vector<CollectedTrack> tracks;
    int ended = 0;
};

}  // namespace tramor::testing_support
