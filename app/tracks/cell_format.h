#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tramor::tracks {

// Cell texts of trackStore points.

// "2011/5/3  8:5:0": numbers without leading zeros, two blanks between date and time.
std::string formatPointTime(int year, unsigned month, unsigned day, long hour, long minute,
                            long second);
std::string formatPointTime(std::chrono::sys_seconds time);

// Latitude or longitude in degrees, "0.00000".
std::string formatDegrees(double degrees, std::string_view separator);
// Altitude in metres, "0.0".
std::string formatAltitude(double metres, std::string_view separator);

}  // namespace tramor::tracks
