#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "files/track_set.h"

namespace tramor::files {

// The values of a point as GPX writes them, read from their texts. Each
// returns why its text is wrong, empty when the value was taken.

// The "lat" and "lon" attributes.
std::string readPosition(std::string_view latitude, std::string_view longitude, FilePoint& point);
// A number a point may carry, within -`limit` to `limit`; a blank text is no value.
std::string readOptionalNumber(std::string_view text, const char* what, double limit,
                               std::optional<double>& value);
// A speed in metres per second, held in km/h.
std::string readOptionalSpeed(std::string_view text, FilePoint& point);
// The sensor readings a point may carry.
enum class Sensor { HeartRate, Cadence, Power, Temperature };
// A sensor's reading, within the largest value such a sensor gives; a blank
// text is no reading.
std::string readOptionalSensor(Sensor sensor, std::string_view text, FilePoint& point);
// An XML date and time; a blank text is no time.
std::string readOptionalTime(std::string_view text, std::optional<PointTime>& time);

}  // namespace tramor::files
