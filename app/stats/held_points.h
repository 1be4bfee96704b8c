#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "form/string_grid.h"
#include "tracks/track_point.h"

namespace tramor::stats {

// The points of rows `first` to `last` of a grid that holds track store rows
// (time, latitude, longitude, altitude, speed, heart rate, as the user sees
// them), read with the decimal separator and the time zone (whole hours) the
// cells are written in. A row without a readable time or position, or at 0,0,
// is left out; an altitude, speed or heart rate that is no number is left empty.
std::vector<tracks::TrackPoint> heldTrackPoints(const form::StringGrid& rows, int first, int last,
                                                std::string_view separator, int timeZoneHours);

// The same reading with one entry for each row from `first` to `last`, so that
// entry i stands for row first + i: empty for a row without a readable time or
// position; a point at 0,0 is kept (it has no position but may have a time).
std::vector<std::optional<tracks::TrackPoint>> heldRowPoints(const form::StringGrid& rows,
                                                             int first, int last,
                                                             std::string_view separator,
                                                             int timeZoneHours);

}  // namespace tramor::stats
