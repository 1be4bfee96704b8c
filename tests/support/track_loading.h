#pragma once

#include <chrono>
#include <vector>

#include "fixtures/track_generator.h"
#include "fixtures/track_region_writer.h"
#include "main_form.h"

namespace tramor::testing_support {

// Loads generated tracks of the given point counts into the form through the
// device image decoder; the tracks flagged in `heartRate` (by default the odd
// ones) carry heart rate.
inline void loadGeneratedTracks(TfmMain& fm, const std::vector<std::size_t>& points,
                                const std::vector<bool>& heartRate = {}) {
    using namespace std::chrono;
    std::vector<sim::FixtureTrack> tracks;
    for (std::size_t i = 0; i < points.size(); ++i) {
        sim::TrackRecipe recipe;
        recipe.points = points[i];
        recipe.start = sys_days(2026y / June / 14) + hours(8 * i);
        recipe.heartRate = i < heartRate.size() ? heartRate[i] : i % 2 == 1;
        tracks.push_back(sim::generateTrack(recipe, static_cast<std::uint32_t>(i)));
    }
    const auto image = sim::encodeTrackRegion(tracks).bytes;
    std::copy(image.begin(), image.end(), fm.process.DeviceBuffer.begin());
    fm.decodeTrackImage();
}

}  // namespace tramor::testing_support
