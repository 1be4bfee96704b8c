#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/track_sink.h"

namespace tramor::pages {

// The tracks handed to it, kept whole so that they can be handed on later
// and on another thread: the window's tracks copied for work that must not
// touch the window's store.
class HeldTracksCopy : public files::TrackSink {
  public:
    void beginTrack(const std::string& name) override { tracks_.push_back({name, {}, {}}); }
    void trackColour(std::int32_t colour) override { tracks_.back().colour = colour; }
    void point(const files::FilePoint& point) override { tracks_.back().points.push_back(point); }
    void endTrack() override {}

    // Hands the tracks on as they came.
    void replay(files::TrackSink& sink) const {
        for (const Track& track : tracks_) {
            sink.beginTrack(track.name);
            if (track.colour) {
                sink.trackColour(*track.colour);
            }
            for (const files::FilePoint& point : track.points) {
                sink.point(point);
            }
            sink.endTrack();
        }
    }

  private:
    struct Track {
        std::string name;
        std::optional<std::int32_t> colour;
        std::vector<files::FilePoint> points;
    };
    std::vector<Track> tracks_;
};

}  // namespace tramor::pages
