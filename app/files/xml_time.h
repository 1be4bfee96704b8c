#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::files {

// Reads an xsd:dateTime as GPX and KML files carry it: "2011-05-03T08:05:59Z",
// also with fractional seconds (rounded to whole ones), with an offset
// ("+02:00", "-0530") or without a zone (taken as UTC), and with unpadded
// fields ("2011-5-3T8:5:0Z"). Empty when it is no date and time of the years
// 1 to 9999.
std::optional<std::chrono::sys_seconds> xmlDateTime(std::string_view text);

// "2011-05-03T08:05:00Z": zero-padded UTC, as GPX 1.1 and KML require.
std::string xmlDateTimeText(std::chrono::sys_seconds time);

// Whether the instant's year lies in 1 to 9999, the years xsd:dateTime writes.
bool xmlWritableYear(std::chrono::sys_seconds time);

}  // namespace tramor::files
