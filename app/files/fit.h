#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "files/track_set.h"
#include "files/track_sink.h"

namespace tramor::files {

// Reads the record messages of a FIT activity file into `sink`: one track for
// each activity in the file (FIT files may be chained one after another),
// named after its start time, or its sport when it has no time. A point
// after a pause of the timer or at the start of a new lap starts a segment.
// Records without a position are left out and told in the status's warning;
// a file cut short or failing its checksum keeps the points read whole and
// tells so in the warning. A file without an activity with positions, or one
// that is no FIT file, is Unusable.
ReadStatus readTrackFit(const std::string& path, TrackSink& sink);
// The same for the bytes of a FIT file in memory.
ReadStatus readTrackFitBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                             TrackSink& sink);
// Whether the bytes start like a FIT file (header size 12 or 14 and ".FIT" at
// byte 8), whatever the file's extension.
bool looksLikeFit(std::span<const std::uint8_t> head);

}  // namespace tramor::files
