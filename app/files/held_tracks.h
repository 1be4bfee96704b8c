#pragma once

#include <string>
#include <string_view>

#include "files/track_set.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// What a writer does with the tracks the program holds.
class HeldTrackWriter {
  public:
    virtual ~HeldTrackWriter() = default;
    virtual void beginTrack(const tracks::TrackInfo& info) = 0;
    virtual void point(const FilePoint& point) = 0;
    virtual void endTrack() = 0;
};

// Hands every listed track of the store to `writer`, point by point, in
// list order. A row with an empty time cell ends its track; points at 0,0
// (no position) are left out. The store's cells are read with `separator`
// and its times taken as shown `timeZoneHours` ahead of UTC. Returns why a
// point cannot be written, naming the track, the point and the value;
// empty when all were handed over.
std::string writeHeldTracks(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            int timeZoneHours, HeldTrackWriter& writer);

}  // namespace tramor::files
