#pragma once

#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/track_set.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Writes the GPX 1.1 text of every listed track, one "trk" with one "trkseg"
// each. Returns why a cell cannot be converted, empty when all were written.
std::string writeTrackGpx(std::ostream& out, const tracks::TrackWorkspace& store,
                          const form::StringGrid& gridTrackName, std::string_view decimalSeparator,
                          int timeZoneHours);

struct TrackGpxRead {
    ReadStatus status;
    TrackSet tracks;
};
// Reads the first segment of every "trk" into tracks, times shown in the time zone.
TrackGpxRead readTrackGpx(const std::string& path, const pugi::xml_document& document,
                          int timeZoneHours);

}  // namespace tramor::files
