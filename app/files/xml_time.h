#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tracks/track_point.h"

namespace tramor::files {

// Reads an xsd:dateTime as GPX and KML files carry it: "2011-05-03T08:05:59Z",
// also with fractional seconds (rounded to milliseconds), with an offset
// ("+02:00", "-0530") or without a zone (taken as UTC), and with unpadded
// fields ("2011-5-3T8:5:0Z"). Empty when it is no date and time of the years
// 1 to 9999.
std::optional<tracks::PointTime> xmlDateTime(std::string_view text);

// "2011-05-03T08:05:00Z": zero-padded UTC, as GPX 1.1 and KML require, with
// the milliseconds ("08:05:00.200Z") when the time has any.
std::string xmlDateTimeText(tracks::PointTime time);

// The time in the whole seconds that the device's records keep, rounded.
std::optional<std::chrono::sys_seconds> wholeSeconds(const std::optional<tracks::PointTime>& time);

// Whether the instant's year lies in 1 to 9999, the years xsd:dateTime writes.
bool xmlWritableYear(tracks::PointTime time);

}  // namespace tramor::files
