/*
 * Links points of tracks in the track store with positions on the Map page. A TrackPoint names a
 * track and an offset among that track's rows, and the position is read from columns 1 and 2 of
 * trackStore. showPoint adds the calibration offsets to a stored position, and takeClickedPoint
 * subtracts them from a click, using the same shift that addDrawnPosition applies when drawing.
 * drawTogether draws each listed track as its own line and names it.
 */
#include "map/track_map_link.h"

#include <algorithm>

#include "form/number_text.h"
#include "map/track_drawing.h"
#include "tracks/compared_colours.h"
#include "tracks/geodesy.h"

namespace tramor::map {

namespace {

// A row's position; empty when a cell is not a number or the row is at 0, 0
// (no fix: such rows are never drawn).
std::optional<std::array<double, 2>> rowPosition(const form::StringGrid& store, int row,
                                                 const std::string& separator) {
    const auto lat = form::parseCellNumber(store.cell(1, row), separator);
    const auto lng = form::parseCellNumber(store.cell(2, row), separator);
    if (!lat || !lng || *lat == 0 || *lng == 0) {
        return std::nullopt;
    }
    return std::array{*lat, *lng};
}

}  // namespace

std::optional<std::array<double, 2>> trackPointPosition(const tracks::TrackWorkspace& workspace,
                                                        TrackPoint at,
                                                        const std::string& decimalSeparator) {
    const auto rows = workspace.rowsOfTrack(at.track);
    // The offset is checked against the track's own row count, so it never reads a row belonging
    // to another track.
    if (at.point < 0 || at.point >= rows.count) {
        return std::nullopt;
    }
    return rowPosition(workspace.trackStore, rows.first + at.point, decimalSeparator);
}

std::optional<int> nearestTrackPoint(const tracks::TrackWorkspace& workspace, int track,
                                     double latitude, double longitude,
                                     const std::string& decimalSeparator) {
    const auto rows = workspace.rowsOfTrack(track);
    std::optional<int> nearest;
    double nearestSquare = 0;
    // Checks every point of the track. Because the comparison is strict, a tie keeps the earlier
    // point.
    for (int point = 0; point < rows.count; ++point) {
        const auto at = rowPosition(workspace.trackStore, rows.first + point, decimalSeparator);
        if (!at) {
            continue;
        }
        const double square = tracks::nearnessSquare(latitude, longitude, (*at)[0], (*at)[1]);
        // The first point that has a position is always taken, so the starting value of 0 for
        // nearestSquare is never compared.
        if (!nearest || square < nearestSquare) {
            nearest = point;
            nearestSquare = square;
        }
    }
    return nearest;
}

std::optional<int> pointOfGridRow(const tracks::TrackWorkspace& workspace, int track, int gridRow) {
    const std::vector<int> shown = workspace.timedPoints(track);
    // Grid row 1 is shown[0]; for example, grid row 3 maps to shown[2].
    if (gridRow < 1 || gridRow > static_cast<int>(shown.size())) {
        return std::nullopt;
    }
    return shown[static_cast<std::size_t>(gridRow - 1)];
}

bool TrackMapLink::showPoint(TrackPoint at) {
    const auto position = trackPointPosition(workspace_, at, separator_);
    if (!position) {
        // A point without a position hides the focus and returns false.
        bridge_.hideTrackFocus();
        return false;
    }
    // Stored positions are unshifted, so the offsets are added to place the focus on the line as
    // drawn.
    bridge_.showTrackFocus(at.track, (*position)[0] + bridge_.calibrationOffsetLat,
                           (*position)[1] + bridge_.calibrationOffsetLng);
    return true;
}

std::optional<TrackPoint> TrackMapLink::takeClickedPoint() {
    const auto click = bridge_.takeTrackClick();
    if (!click) {
        return std::nullopt;
    }
    // The click is in shifted page coordinates. The current offsets are subtracted before
    // comparing it with stored positions.
    const auto point =
        nearestTrackPoint(workspace_, click->track, click->latitude - bridge_.calibrationOffsetLat,
                          click->longitude - bridge_.calibrationOffsetLng, separator_);
    if (!point) {
        return std::nullopt;
    }
    return TrackPoint{click->track, *point};
}

void TrackMapLink::drawTogether(std::span<const int> tracks) {
    MapBounds drawn;
    const std::vector<std::int32_t> colours = tracks::comparedTrackColours(workspace_, tracks);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto rows = workspace_.rowsOfTrack(tracks[i]);
        // Stays true until the track's first position is added, so each track asks for calibration
        // at its own first drawn position.
        bool first = true;
        for (int row = rows.first; row < rows.first + rows.count; ++row) {
            if (const auto at = rowPosition(workspace_.trackStore, row, separator_)) {
                addDrawnPosition(bridge_, (*at)[0], (*at)[1], first, drawn);
                first = false;
            }
        }
        // A track with no usable position gets no line and no name, but the tracks after it are
        // still drawn.
        if (first) {
            continue;
        }
        // colours[i] is the colour given to tracks[i].
        bridge_.drawPoints(colours[i]);
        bridge_.nameDrawnTrack(tracks[i]);
    }
    // The map is fitted once, after every line is drawn, so all the tracks fit in one view.
    bridge_.FitMap(bridge_.views().webMap, drawn, kDrawingFitZoom);
}

}  // namespace tramor::map
