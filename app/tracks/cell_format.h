#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::tracks {

// Cell texts of trackStore points.

// "2011/5/3  8:5:0": numbers without leading zeros, two blanks between date and time.
std::string formatPointTime(int year, unsigned month, unsigned day, long hour, long minute,
                            long second);
std::string formatPointTime(std::chrono::sys_seconds time);

// The time cell of a point that has no time.
inline constexpr std::string_view kNoPointTime = "2012/1/1 0:0:0";

// The instant of a date and clock time whose fields are all in range (a real
// calendar day, hours 0 to 23, minutes 0 to 59, seconds 0 to below 61, rounded
// to whole ones); empty otherwise.
std::optional<std::chrono::sys_seconds> calendarTime(int year, int month, int day, int hour,
                                                     int minute, double second);

// A time cell ("2011/5/3  8:5:0", one or more blanks between date and time)
// as a time; empty when the cell is no date and time.
std::optional<std::chrono::sys_seconds> parsePointTime(std::string_view text);

// The time cell moved by whole hours, with as many blanks between date and
// time as it had. A cell that holds no time, or the time of a point that has
// none, stays as it is.
std::string shiftPointTime(std::string_view text, int hours);

// Latitude or longitude in degrees, "0.00000".
std::string formatDegrees(double degrees, std::string_view separator);
// Altitude in metres, "0.0".
std::string formatAltitude(double metres, std::string_view separator);

}  // namespace tramor::tracks
