#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace tramor::geotag {

// The time a camera writes, "YYYY:MM:DD HH:MM:SS", as a clock reading
// without a zone; nullopt when it is not one (cameras without a set clock
// write blanks or zeros).
std::optional<std::chrono::local_seconds> parseExifDateTime(std::string_view text);

// The farthest a clock's time zone is from UTC, in whole hours.
inline constexpr int kMostZoneHours = 14;

// The offset from UTC a camera writes beside it, "+HH:MM" or "-HH:MM".
std::optional<std::chrono::seconds> parseExifOffset(std::string_view text);

// The fraction of a second a camera writes beside its time, as the digits
// after the point ("25" is 0.25 s), to the millisecond; zero when it is
// none (blanks, or anything but digits).
std::chrono::milliseconds subSecondOf(std::string_view digits);

}  // namespace tramor::geotag
