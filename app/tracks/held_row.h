#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "tracks/track_workspace.h"

namespace tramor::tracks {

// The values of one row of the track store, read from its six cells with
// the decimal separator they are written with.
struct HeldRow {
    bool timed = false;                                 // the time cell is not the "no time" text
    std::optional<std::chrono::sys_seconds> shownTime;  // as shown, when timed and readable
    std::optional<double> latitude;
    std::optional<double> longitude;
    // Empty for an empty cell or one that holds no number.
    std::optional<double> elevation;
    std::optional<double> speedKmh;
    std::optional<double> heartRate;

    // Whether the time (when there is one) and the position could be read.
    bool readable() const { return latitude && longitude && (!timed || shownTime); }
};

HeldRow readHeldRow(const std::array<std::string_view, kTrackColumns>& cells,
                    std::string_view separator);

}  // namespace tramor::tracks
