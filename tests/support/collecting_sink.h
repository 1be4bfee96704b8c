#pragma once

// Keeps what a track reader hands over, for tests that look at the points
// and at the waypoints and routes beside the tracks.
#include <string>
#include <vector>

#include "files/track_sink.h"

namespace tramor::testing_support {

struct CollectedTrack {
    std::string name;
    std::vector<tracks::TrackPoint> points;
};

class CollectingSink : public files::TrackSink {
  public:
    void beginTrack(const std::string& name) override { tracks.push_back({name, {}}); }
    void point(const tracks::TrackPoint& point) override { tracks.back().points.push_back(point); }
    void endTrack() override { ++ended; }
    void waypoint(const files::FileWaypoint& waypoint) override { waypoints.push_back(waypoint); }
    void route(const files::FileRoute& route) override { routes.push_back(route); }

    std::vector<CollectedTrack> tracks;
    int ended = 0;
    std::vector<files::FileWaypoint> waypoints;
    std::vector<files::FileRoute> routes;
};

}  // namespace tramor::testing_support
