/*
 * Draws positions from gridTrack on the Map page. Each usable position goes through
 * addDrawnPosition, which shifts it by the bridge's calibration offsets, queues it with addPoints
 * and widens a MapBounds. The queued points are then drawn as one line with drawPoints, and the
 * map is fitted to the bounds. track_map_link uses addDrawnPosition in the same way.
 */
#include "map/track_drawing.h"

#include "form/number_text.h"

namespace tramor::map {

namespace {

constexpr int kUndrawnRows = 4;

// A cell that is not a number reads as 0, which the drawing treats as "no position".
double cellNumber(const form::StringGrid& grid, int col, int row, std::string_view separator) {
    return form::parseCellNumber(grid.cell(col, row), separator).value_or(0);
}

}  // namespace

void drawShownTrack(PageBridge& bridge, const form::StringGrid& gridTrack, std::int32_t colour,
                    std::string_view separator) {
    const int rows = gridTrack.rowCount();
    if (gridTrack.cell(1, 1).empty()) {
        return;
    }
    // For example, with 10 rows, end is 6, so only rows 1 to 5 can be drawn.
    const int end = rows - kUndrawnRows;
    int first = 1;
    // Skips leading rows with a zero latitude. If every candidate row has one, the function
    // returns without drawing or fitting.
    if (rows >= 5) {
        while (first < end && cellNumber(gridTrack, 1, first, separator) == 0) {
            ++first;
        }
        if (first >= end) {
            return;
        }
    }
    MapBounds drawn;
    for (int j = first; j < end; ++j) {
        // Stops when this row or the next has an empty first cell. With rows 1 to 3 filled and row
        // 4 empty, the loop stops at row 3, so row 3 is not drawn.
        if (gridTrack.cell(0, j).empty() || gridTrack.cell(0, j + 1).empty()) {
            break;
        }
        const double lat = cellNumber(gridTrack, 1, j, separator);
        const double lng = cellNumber(gridTrack, 2, j, separator);
        // A zero latitude or longitude means no fix; that row is skipped, but the rows after it
        // are still drawn.
        if (lat == 0 || lng == 0) {
            continue;
        }
        addDrawnPosition(bridge, lat, lng, j == first, drawn);
    }
    bridge.drawPoints(colour);
    bridge.FitMap(bridge.views().webMap, drawn, kDrawingFitZoom);
}

void addDrawnPosition(PageBridge& bridge, double latitude, double longitude, bool firstOfTrack,
                      MapBounds& drawn) {
    // The offsets are read only after calibrateAt has run for this position.
    bridge.calibrateAt(latitude, longitude, firstOfTrack);
    const double shownLat = latitude + bridge.calibrationOffsetLat;
    const double shownLng = longitude + bridge.calibrationOffsetLng;
    bridge.addPoints(shownLat, shownLng);
    // The bounds grow by the shifted position, so the fitted view matches the line as drawn.
    drawn.extend(shownLat, shownLng);
}

}  // namespace tramor::map
