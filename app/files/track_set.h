#pragma once

#include <string>
#include <vector>

#include "tracks/track_info.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Tracks read from a file, held apart until the whole file has been read so
// that a file that fails leaves the tracks the user holds untouched.
struct TrackSet {
    tracks::TrackInfoTable infos{};
    int trackCount = 0;
    std::vector<tracks::TrackRow> rows;
    // What the file holds beyond what the store keeps.
    tracks::LeftOut leftOut;

    bool full() const { return rows.size() >= static_cast<std::size_t>(tracks::kTrackStoreRows); }
    bool tableFull() const { return trackCount >= static_cast<int>(tracks::kMaxTracks); }
    // Starts record `trackCount` for a track read from KML or GPX.
    tracks::TrackInfo& startTrack(const std::string& name);
    // Keeps the started track when it got rows; forgets it otherwise.
    void endTrack();
    // Sums the great-circle steps of the current track from its stored cells.
    void measureCurrentTrack();
};

// How a file read went: Ok, or why not, for the message the user sees.
struct ReadStatus {
    enum class Kind {
        Ok,
        Missing,   // the file does not exist
        Unusable,  // not a file of that kind, or nothing usable in it
        NoRows,    // a track file whose body holds no row
        Damaged,   // not well-formed, or a value that is not a number
    };
    Kind kind = Kind::Ok;
    std::string detail;  // names the file and what is wrong (with a line for XML)

    bool ok() const { return kind == Kind::Ok; }
};

}  // namespace tramor::files
