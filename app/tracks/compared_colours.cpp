/*
 * Picks distinct colours for tracks shown together: a track keeps its list colour unless an
 * earlier one took it, in which case it takes the next unused palette colour.
 */
#include "tracks/compared_colours.h"

#include <algorithm>

namespace tramor::tracks {

std::vector<std::int32_t> comparedTrackColours(const TrackWorkspace& workspace,
                                               std::span<const int> tracks) {
    std::vector<std::int32_t> colours;
    const auto taken = [&colours](std::int32_t colour) {
        return std::find(colours.begin(), colours.end(), colour) != colours.end();
    };
    std::size_t spare = 0;
    for (const int track : tracks) {
        std::int32_t colour = workspace.listColour(track + 1);
        // The palette is walked only forward, and once it runs out a clashing colour stays; three
        // red tracks give red, then the first two palette colours.
        while (taken(colour) && spare < kComparedTrackPalette.size()) {
            colour = kComparedTrackPalette[spare++];
        }
        colours.push_back(colour);
    }
    return colours;
}

}  // namespace tramor::tracks
