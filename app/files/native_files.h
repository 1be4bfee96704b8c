#pragma once

#include <functional>
#include <string>

#include "files/track_set.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// ".trk": the 64 track records (4224 bytes) and the rows of the track store,
// each row its six cells ended by CR LF, then "@#".
std::string trackFileContent(const tracks::TrackWorkspace& store);

struct TrackFileRead {
    ReadStatus status;
    TrackSet tracks;
    std::size_t bodyBytes = 0;
};

// Told the body bytes taken so far and the body's size while rows are read.
using TrackFileProgress = std::function<void(std::size_t taken, std::size_t total)>;

// Reads ".trk" files of versions 2, 3 and 4 and the older five-line form.
TrackFileRead readTrackFile(const std::string& path, const TrackFileProgress& progress = {});
TrackFileRead parseTrackFile(const std::string& path, std::string_view content,
                             const TrackFileProgress& progress = {});

}  // namespace tramor::files
