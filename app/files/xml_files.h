#pragma once

#include <chrono>
#include <string>

#include "files/plans_and_pois.h"

namespace tramor::files {

// Whether a path names a KML or a GPX file, by its extension.
bool isKmlPath(const std::string& path);
bool isGpxPath(const std::string& path);

// The plans of a KML or GPX file (chosen by its extension), at most `room` of them.
PlanRead readPlansFromXml(const std::string& path, int room);
// The POIs of a KML or GPX file; one without a time gets `readAt`.
PoiRead readPoisFromXml(const std::string& path, int timeZoneHours,
                        std::chrono::sys_seconds readAt);

}  // namespace tramor::files
