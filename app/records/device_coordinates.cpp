#include "records/device_coordinates.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::records {

std::optional<std::int32_t> deviceCoordinate(std::string_view cell,
                                             std::string_view decimalSeparator) {
    const auto degrees = form::parseCellNumber(cell, decimalSeparator);
    if (!degrees) {
        return std::nullopt;
    }
    const double scaled = std::trunc(*degrees * 100000);
    if (scaled < std::numeric_limits<std::int32_t>::min() ||
        scaled > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(scaled);
}

std::string coordinateText(std::int32_t stored, std::string_view decimalSeparator) {
    return tracks::formatDegrees(stored * 0.00001, decimalSeparator);
}

std::string positionFault(std::int32_t latitude, std::int32_t longitude) {
    constexpr std::int32_t kMaxLatitude = 90 * 100000;
    constexpr std::int32_t kMaxLongitude = 180 * 100000;
    if (std::abs(static_cast<std::int64_t>(latitude)) <= kMaxLatitude &&
        std::abs(static_cast<std::int64_t>(longitude)) <= kMaxLongitude) {
        return {};
    }
    return "lies off the globe (" + coordinateText(latitude, ".") + ", " +
           coordinateText(longitude, ".") + ")";
}

}  // namespace tramor::records
