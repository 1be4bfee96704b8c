#pragma once

#include <cstddef>
#include <string>

#include "files/track_set.h"

namespace tramor::files {

// What the body of a track file held.
struct TrackFileBody {
    std::size_t rows = 0;    // whole rows, those kept and those left out
    bool rowCutOff = false;  // text after the last whole row
};

// Holds the track records of a file's header against the rows of its body.
// When the file is sound, `set` is left as it is and the result is "". When it
// is damaged, `set` keeps only what is sound: a row whose time, latitude,
// longitude or altitude is no value (or out of its range) is dropped, a track
// whose rows are missing or dropped in part keeps the others, a track without
// any row is dropped, and a name no text can hold becomes "Track" and its number. The result then
// says, naming `path`, what was wrong, what was kept and what was dropped.
std::string keepSoundTracks(TrackSet& set, const TrackFileBody& body, const std::string& path);

}  // namespace tramor::files
