#pragma once

#include <chrono>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/plans_and_pois.h"
#include "files/track_set.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Writes the GPX 1.1 text of every listed track, one "trk" with one "trkseg"
// each: elevation and time where a point has them, heart rate and speed (in
// metres per second) in a Garmin TrackPointExtension v2 where it has them.
// Returns why a cell cannot be converted, empty when all were written.
std::string writeTrackGpx(std::ostream& out, const tracks::TrackWorkspace& store,
                          const form::StringGrid& gridTrackName, std::string_view decimalSeparator,
                          int timeZoneHours);
// Plans as GPX routes, named points as route points.
pugi::xml_document planGpx(const std::vector<HeldPlan>& plans);
// POIs as GPX waypoints with their time, altitude and symbol.
pugi::xml_document poiGpx(const std::vector<FilePoi>& pois);

struct TrackGpxRead {
    ReadStatus status;
    TrackSet tracks;
};
// Reads every "trk", its segments joined, into tracks, times shown in the time zone.
TrackGpxRead readTrackGpx(const std::string& path, const pugi::xml_document& document,
                          int timeZoneHours);

// Reads the routes as plans; a file without routes gives its tracks as plans.
PlanRead readPlanGpx(const std::string& path, const pugi::xml_document& document, int room);

// Reads the waypoints as POIs; one without a time gets `readAt`.
PoiRead readPoiGpx(const std::string& path, const pugi::xml_document& document, int timeZoneHours,
                   std::chrono::sys_seconds readAt);

}  // namespace tramor::files
