#include "stats/held_points.h"

#include <algorithm>

#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::stats {

namespace {

std::optional<TrackPoint> heldPoint(const form::StringGrid& rows, int row,
                                    std::string_view separator, std::chrono::hours zone) {
    const std::string& time = rows.cell(0, row);
    const auto latitude = form::parseCellNumber(rows.cell(1, row), separator);
    const auto longitude = form::parseCellNumber(rows.cell(2, row), separator);
    const bool timed = time != tracks::kNoPointTime;
    const auto local = timed ? tracks::parsePointTime(time) : std::nullopt;
    if ((timed && !local) || !latitude || !longitude) {
        return std::nullopt;
    }
    TrackPoint point;
    if (local) {
        point.time = *local - zone;
    }
    point.latitude = *latitude;
    point.longitude = *longitude;
    point.elevation = form::parseCellNumber(rows.cell(3, row), separator);
    point.speedKmh = form::parseCellNumber(rows.cell(4, row), separator);
    point.heartRate = form::parseCellNumber(rows.cell(5, row), separator);
    if (!point.hasPosition()) {
        return std::nullopt;
    }
    return point;
}

}  // namespace

std::vector<TrackPoint> heldTrackPoints(const form::StringGrid& rows, int first, int last,
                                        std::string_view separator, int timeZoneHours) {
    std::vector<TrackPoint> points;
    last = std::min(last, rows.rowCount() - 1);
    points.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    for (int row = std::max(first, 0); row <= last; ++row) {
        if (auto point = heldPoint(rows, row, separator, std::chrono::hours(timeZoneHours))) {
            points.push_back(*point);
        }
    }
    return points;
}

}  // namespace tramor::stats
