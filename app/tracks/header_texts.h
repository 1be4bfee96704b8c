/*
 * HeaderTexts holds the ten column titles in HeaderIndex order, starting from defaultHeaderTexts.
 */
#pragma once

#include <array>
#include <string>

namespace tramor::tracks {

// Column titles of the grids, replaced by language lines 1..10.
enum HeaderIndex {
    kHeaderTrackName,
    kHeaderColor,
    kHeaderSelect,
    kHeaderTime,
    kHeaderLongitude,
    kHeaderLatitude,
    kHeaderAltitude,
    kHeaderSpeed,
    kHeaderTitle,
    kHeaderDateTime,
};

using HeaderTexts = std::array<std::string, 10>;

// The order must match HeaderIndex, since titles are looked up by its values.
inline HeaderTexts defaultHeaderTexts() {
    return {"Track Name", "Color",    "Select", "Time",  "Longitude",
            "Lanititude", "Altitude", "Speed",  "Title", "Date&Time"};
}

}  // namespace tramor::tracks
