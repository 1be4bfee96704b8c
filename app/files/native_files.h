#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files/track_set.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// ".trk": the 64 track records (4224 bytes) and the rows of the track store,
// each row its six cells ended by CR LF, then "@#".
std::string trackFileContent(const tracks::TrackWorkspace& store);
// The same for tracks read from a file.
std::string trackFileContent(const TrackSet& set);

struct TrackFileRead {
    ReadStatus status;
    TrackSet tracks;
    std::size_t bodyBytes = 0;
    // For a damaged file of which the sound part was taken: what was wrong,
    // kept and dropped; "" for a sound file.
    std::string damage;
};

// Told the body bytes taken so far and the body's size while rows are read.
using TrackFileProgress = std::function<void(std::size_t taken, std::size_t total)>;

// Reads ".trk" files of versions 2, 3 and 4 and the older five-line form.
TrackFileRead readTrackFile(const std::string& path, const TrackFileProgress& progress = {});
TrackFileRead parseTrackFile(const std::string& path, std::string_view content,
                             const TrackFileProgress& progress = {});

// Refuse a ".rte" file (a plan image) or a ".wpt" file (flat POI records)
// that is damaged, naming the file and the fault; Ok when it is sound. A
// damaged one is refused whole: these files go to the device as they are.
ReadStatus checkPlanFile(const std::string& path, std::span<const std::uint8_t> image);
ReadStatus checkPoiFile(const std::string& path, std::span<const std::uint8_t> records);

}  // namespace tramor::files
