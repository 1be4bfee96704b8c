#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::records {

// The device's 1/100000 degrees as a cell text ("0.00000").
std::string coordinateText(std::int32_t stored, std::string_view decimalSeparator);

// A position as the device stores it, in 1/100000 degrees.
struct DevicePosition {
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
};

// The position of a latitude and a longitude cell as the device stores it.
// Empty when it cannot be stored, with `fault` saying why as a phrase that
// follows the row's name: the cells are not numbers, or they lie off the
// globe as positionFault judges them (so nothing is written that a check of
// the file would refuse).
std::optional<DevicePosition> devicePosition(std::string_view latitude, std::string_view longitude,
                                             std::string_view decimalSeparator, std::string& fault);

// "" when a stored position lies on the globe (latitude within ±90 degrees,
// longitude within ±180); otherwise "lies off the globe (LAT, LNG)".
std::string positionFault(std::int32_t latitude, std::int32_t longitude);

}  // namespace tramor::records
