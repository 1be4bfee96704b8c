#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "geotag/geotag_plan.h"
#include "geotag/track_timeline.h"

namespace tramor::geotag {

// A camera-clock correction found from one photo, or why there is none.
struct ClockOffset {
    std::optional<std::chrono::seconds> offset;
    std::string reason;
};

// The correction that makes `photo` taken at `loggerTime` (UTC): for a
// photo of the logger's own clock showing that time.
ClockOffset offsetFromLoggerClock(const PhotoTags& photo, Moment loggerTime,
                                  const GeotagSettings& settings);

// The correction that places `photo` at the track point nearest to the
// place the user says it was taken.
ClockOffset offsetFromPlace(const PhotoTags& photo, const TrackTimeline& tracks, double latitude,
                            double longitude, const GeotagSettings& settings);

}  // namespace tramor::geotag
