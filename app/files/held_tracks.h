#pragma once

#include <string>
#include <string_view>

#include "files/track_set.h"
#include "files/track_sink.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Hands every listed track of the store to `sink`, point by point, in list
// order. A row with an empty time cell ends its track; points at 0,0 (no
// position) are left out. The store's cells are read with `separator` and
// its times taken as shown `timeZoneHours` ahead of UTC. Returns why a point
// cannot be handed over, naming the track, the point and the value; empty
// when all were.
std::string writeHeldTracks(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            int timeZoneHours, TrackSink& sink);

// The same for the tracks of a set read from a track file, whose cells use "."
std::string writeTrackSet(const TrackSet& set, int timeZoneHours, TrackSink& sink);

}  // namespace tramor::files
