/*
 * Reads a track-store row's six cells in order: time, latitude, longitude, elevation, speed and
 * heart rate.
 */
#include "tracks/held_row.h"

#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::tracks {

HeldRow readHeldRow(const std::array<std::string_view, kTrackColumns>& cells,
                    std::string_view separator) {
    HeldRow row;
    // The no-time text is compared before any parsing, so such a row is readable without a time.
    row.timed = cells[0] != kNoPointTime;
    if (row.timed) {
        row.shownTime = parsePointTime(cells[0]);
    }
    row.latitude = form::parseCellNumber(cells[1], separator);
    row.longitude = form::parseCellNumber(cells[2], separator);
    row.elevation = form::parseCellNumber(cells[3], separator);
    row.speedKmh = form::parseCellNumber(cells[4], separator);
    row.heartRate = form::parseCellNumber(cells[5], separator);
    return row;
}

}  // namespace tramor::tracks
