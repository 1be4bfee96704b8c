/*
 * Converts between degrees in cell text and the device's integer units of 1/100000 degree, and
 * judges whether a stored position lies on the globe. devicePosition parses both cells, rounds
 * them through stored, and applies the same positionFault test that a file check applies. As a
 * result, any position it accepts passes that check.
 */
#include "records/device_coordinates.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::records {

namespace {

// Degrees as the device stores them: × 100000, rounded to the nearest unit
// (8.03 is 803000, not the 802999 its binary fraction truncates to); empty
// when the value does not fit.
std::optional<std::int32_t> stored(double degrees) {
    // Rounding, not truncation: 8.03 × 100000 is 802999.99… in binary, and std::round makes it
    // 803000.
    const double scaled = std::round(degrees * 100000);
    // The range is checked before the cast, because converting an out-of-range double to int32_t
    // is undefined.
    if (scaled < std::numeric_limits<std::int32_t>::min() ||
        scaled > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(scaled);
}

}  // namespace

std::string coordinateText(std::int32_t stored, std::string_view decimalSeparator) {
    // Scales back to degrees, for example 803000 gives 8.03.
    return tracks::formatDegrees(stored * 0.00001, decimalSeparator);
}

std::string positionFault(std::int32_t latitude, std::int32_t longitude) {
    constexpr std::int32_t kMaxLatitude = 90 * 100000;
    constexpr std::int32_t kMaxLongitude = 180 * 100000;
    // Both values are widened to 64 bits first, because std::abs of the lowest int32_t overflows
    // in 32 bits. The bounds include the poles and the antimeridian, so 9000000, which is 90
    // degrees, passes.
    if (std::abs(static_cast<std::int64_t>(latitude)) <= kMaxLatitude &&
        std::abs(static_cast<std::int64_t>(longitude)) <= kMaxLongitude) {
        return {};
    }
    // The message always uses '.' as its decimal separator.
    return "lies off the globe (" + coordinateText(latitude, ".") + ", " +
           coordinateText(longitude, ".") + ")";
}

std::optional<DevicePosition> devicePosition(std::string_view latitude, std::string_view longitude,
                                             std::string_view decimalSeparator,
                                             std::string& fault) {
    // The raw cells are quoted for the fault messages, for example "a", "1".
    const std::string cells =
        "\"" + std::string(latitude) + "\", \"" + std::string(longitude) + "\"";
    const auto latitudeDegrees = form::parseCellNumber(latitude, decimalSeparator);
    const auto longitudeDegrees = form::parseCellNumber(longitude, decimalSeparator);
    if (!latitudeDegrees || !longitudeDegrees) {
        fault = "has a position that is not a number: " + cells;
        return std::nullopt;
    }
    const auto storedLatitude = stored(*latitudeDegrees);
    const auto storedLongitude = stored(*longitudeDegrees);
    // A value too large for int32_t is reported the same way as one beyond ±90 or ±180, as off the
    // globe.
    if (!storedLatitude || !storedLongitude ||
        !positionFault(*storedLatitude, *storedLongitude).empty()) {
        fault = "has a position off the globe: " + cells +
                " (latitudes lie within -90 to 90 degrees, longitudes within -180 to 180)";
        return std::nullopt;
    }
    return DevicePosition{*storedLatitude, *storedLongitude};
}

}  // namespace tramor::records
