#pragma once

#include <cstdint>
#include <string_view>

#include "form/string_grid.h"
#include "map/page_bridge.h"

namespace tramor::map {

// Draws the track shown in gridTrack on the Map page as one line in its
// colour, centred on its first position. The last four rows are not drawn.
void drawShownTrack(PageBridge& bridge, const form::StringGrid& gridTrack, std::int32_t colour,
                    std::string_view decimalSeparator);

// Adds a position of a track being drawn to the Map page's next line, shifted
// by the calibration offsets (asked for at the track's first position), and
// widens `drawn` by it.
void addDrawnPosition(PageBridge& bridge, double latitude, double longitude, bool firstOfTrack,
                      MapBounds& drawn);

}  // namespace tramor::map
