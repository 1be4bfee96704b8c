#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::records {

// A cell's degrees as the device stores them: × 100000, truncated toward
// zero; empty when the text is not a number or the value does not fit.
std::optional<std::int32_t> deviceCoordinate(std::string_view cell,
                                             std::string_view decimalSeparator);

// The device's 1/100000 degrees as a cell text ("0.00000").
std::string coordinateText(std::int32_t stored, std::string_view decimalSeparator);

// "" when a stored position lies on the globe (latitude within ±90 degrees,
// longitude within ±180); otherwise "lies off the globe (LAT, LNG)".
std::string positionFault(std::int32_t latitude, std::int32_t longitude);

}  // namespace tramor::records
