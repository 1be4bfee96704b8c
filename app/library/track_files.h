#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/library.h"

namespace tramor::library {

// Adds the tracks of a .gpx, .kml or .trk file in one import, its source the
// file's absolute path; a .trk file's times are taken as shown
// `timeZoneHours` ahead of UTC. What a damaged .trk file lost goes to `notices`.
ImportResult importTrackFile(Library& library, const std::string& path, int timeZoneHours,
                             std::vector<std::string>& notices);

// Hands the stored tracks `ids`, in that order, to `sink`; the error text,
// empty when all were.
std::string writeStoredTracks(Library& library, const std::vector<std::int64_t>& ids,
                              files::TrackSink& sink);

// Writes the tracks `ids` in that order into one .gpx or .kml file, through
// a temporary file; `pushpinHost` serves the KML pushpin. The error text,
// empty on success.
std::string exportTracks(Library& library, const std::vector<std::int64_t>& ids,
                         const std::string& out, const std::string& pushpinHost);

}  // namespace tramor::library
