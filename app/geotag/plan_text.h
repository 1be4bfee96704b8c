#pragma once

#include <chrono>
#include <string>

#include "geotag/track_timeline.h"

namespace tramor::geotag {

// "2026-05-01 08:00:25 UTC", or "2026-05-01 08:00:25.250 UTC" with a part of a second.
std::string utcText(Moment time);

// "47.000250, 8.000500, 405.0 m, 2026-05-01 08:00:25 UTC"; without an
// altitude, the latitude, longitude and time alone.
std::string positionText(const GpsPosition& position);

}  // namespace tramor::geotag
