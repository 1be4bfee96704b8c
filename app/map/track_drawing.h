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

}  // namespace tramor::map
