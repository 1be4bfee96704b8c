/*
 * Turns the rows of a string grid, as the user sees and edits them, into track points. heldPoint
 * reads the six cells of one row through readHeldRow and shifts the shown time back to UTC.
 * heldTrackPoints keeps only the readable rows that have a position. heldRowPoints keeps one entry
 * for each row.
 */
#include "stats/held_points.h"

#include <algorithm>

#include "tracks/held_row.h"

namespace tramor::stats {

namespace {

std::optional<tracks::TrackPoint> heldPoint(const form::StringGrid& rows, int row,
                                            std::string_view separator, std::chrono::hours zone) {
    const tracks::HeldRow held =
        tracks::readHeldRow({rows.cell(0, row), rows.cell(1, row), rows.cell(2, row),
                             rows.cell(3, row), rows.cell(4, row), rows.cell(5, row)},
                            separator);
    if (!held.readable()) {
        return std::nullopt;
    }
    tracks::TrackPoint point;
    if (held.shownTime) {
        // The cells show local time: with timeZoneHours of 2, a shown 08:00 becomes 06:00 UTC.
        point.time = *held.shownTime - zone;
    }
    point.latitude = *held.latitude;
    point.longitude = *held.longitude;
    point.elevation = held.elevation;
    point.speedKmh = held.speedKmh;
    point.heartRate = held.heartRate;
    return point;
}

}  // namespace

std::vector<tracks::TrackPoint> heldTrackPoints(const form::StringGrid& rows, int first, int last,
                                                std::string_view separator, int timeZoneHours) {
    std::vector<tracks::TrackPoint> points;
    last = std::min(last, rows.rowCount() - 1);
    // Clamping at 0 keeps an empty or reversed range from going negative and wrapping into a huge
    // size.
    points.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    for (int row = std::max(first, 0); row <= last; ++row) {
        const auto point = heldPoint(rows, row, separator, std::chrono::hours(timeZoneHours));
        if (point && point->hasPosition()) {
            points.push_back(*point);
        }
    }
    return points;
}

std::vector<std::optional<tracks::TrackPoint>> heldRowPoints(const form::StringGrid& rows,
                                                             int first, int last,
                                                             std::string_view separator,
                                                             int timeZoneHours) {
    std::vector<std::optional<tracks::TrackPoint>> points;
    last = std::min(last, rows.rowCount() - 1);
    // first is not clamped, so rows below 0 give empty entries and entry i stays row first + i. A
    // range from -2 to 1 gives four entries, two of them empty.
    for (int row = first; row <= last; ++row) {
        points.push_back(row < 0
                             ? std::nullopt
                             : heldPoint(rows, row, separator, std::chrono::hours(timeZoneHours)));
    }
    return points;
}

}  // namespace tramor::stats
