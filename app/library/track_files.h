#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/library.h"

namespace tramor::library {

// Adds the tracks of a file of any track format read in one import, its
// source the file's absolute path; a .trk file's times are taken as shown
// `timeZoneHours` ahead of UTC. What the file lost goes to `notices`.
ImportResult importTrackFile(Library& library, const std::string& path, int timeZoneHours,
                             std::vector<std::string>& notices);

// Hands the stored tracks `ids`, in that order, to `sink`; the error text,
// empty when all were.
std::string writeStoredTracks(Library& library, const std::vector<std::int64_t>& ids,
                              files::TrackSink& sink);

// Why tracks cannot be exported to `out` (a format written as the tracks
// stream by is needed); empty when they can.
std::string exportRefusal(const std::string& out);
// Writes the tracks `ids` in that order into one file of such a format,
// through a temporary file; `pushpinHost` serves the KML pushpin. The error
// text, empty on success.
std::string exportTracks(Library& library, const std::vector<std::int64_t>& ids,
                         const std::string& out, const std::string& pushpinHost);

}  // namespace tramor::library
