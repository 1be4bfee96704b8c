#pragma once

#include <vector>

#include "files/track_sink.h"

namespace tramor::pages {

// The tracks handed to it, kept whole so that they can be handed on later
// and on another thread: the window's tracks copied for work that must not
// touch the window's store.
class HeldTracksCopy : public files::TrackCollector {
  public:
    HeldTracksCopy()
        : TrackCollector(
              [this](files::CollectedTrack& track) { tracks_.push_back(std::move(track)); }) {}

    // Hands the tracks on as they came.
    void replay(files::TrackSink& sink) const {
        for (const files::CollectedTrack& track : tracks_) {
            sink.beginTrack(track.name);
            if (track.colour) {
                sink.trackColour(*track.colour);
            }
            for (const tracks::TrackPoint& point : track.points) {
                sink.point(point);
            }
            sink.endTrack();
        }
    }

  private:
    std::vector<files::CollectedTrack> tracks_;
};

}  // namespace tramor::pages
