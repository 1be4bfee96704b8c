#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/track_set.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// GPX 1.1 document of every listed track, one "trk" with one "trkseg" each.
// Empty with `error` set when a cell cannot be converted.
pugi::xml_document trackGpx(const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName,
                            std::string_view decimalSeparator, int timeZoneHours,
                            std::string& error);

struct TrackGpxRead {
    ReadStatus status;
    TrackSet tracks;
};
// Reads the first segment of every "trk" into tracks, times shown in the time zone.
TrackGpxRead readTrackGpx(const std::string& path, const pugi::xml_document& document,
                          int timeZoneHours);

}  // namespace tramor::files
