#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tracks/track_workspace.h"

namespace tramor::tracks {

// Colours for tracks shown together whose list colours are alike (0x00BBGGRR):
// blue, green, purple, orange, brown, pink, grey. Red is left out: it is the
// colour every track gets at first.
inline constexpr std::array<std::int32_t, 7> kComparedTrackPalette = {
    0xB87E37, 0x4AAF4D, 0xA34E98, 0x007FFF, 0x2856A6, 0xBF81F7, 0x999999};

// The colours of the tracks (rows of the track list, from 0) shown together,
// in their order: each track's colour in the list, or, where an earlier track
// has that colour already, the first colour of the palette that none has. The
// chart and the map show the tracks in the same colours.
std::vector<std::int32_t> comparedTrackColours(const TrackWorkspace& workspace,
                                               std::span<const int> tracks);

}  // namespace tramor::tracks
