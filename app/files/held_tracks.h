#pragma once

#include <string>
#include <string_view>

#include "files/file_point_tracks.h"
#include "files/track_set.h"
#include "files/track_sink.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Hands every listed track of the store to `sink`, point by point, in list
// order. A track read from a file hands over the points the file gave
// (`filePoints`: to the millisecond, with every channel), and the store
// tracks that were segments of one track of the file, still in order under
// the same name and colour, go as that one track again with its segment
// breaks. Other tracks are read from the store's cells: a row with an empty
// time cell ends its track; points at 0,0 (no position) are left out; the
// cells are read with `separator` and their times taken as shown
// `timeZoneHours` ahead of UTC. Returns why a point cannot be handed over,
// naming the track, the point and the value; empty when all were.
std::string writeHeldTracks(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            int timeZoneHours, const FilePointTracks& filePoints, TrackSink& sink);

// The same for the tracks of a set read from a track file, whose cells use "."
std::string writeTrackSet(const TrackSet& set, int timeZoneHours, TrackSink& sink);

}  // namespace tramor::files
