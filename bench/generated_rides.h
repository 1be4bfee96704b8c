#pragma once

// Rides of the emulator's track generator as the file readers hand points over.
#include <chrono>
#include <cstdint>
#include <vector>

#include "files/track_set.h"
#include "fixtures/track_generator.h"

namespace tramor::bench {

// A ride of `points` points, one a second from `start`, with altitude, speed
// and heart rate.
inline std::vector<tracks::TrackPoint> generatedRide(std::chrono::sys_seconds start, int points,
                                                     std::uint32_t seed) {
    sim::TrackRecipe recipe;
    recipe.activity = sim::Activity::Ride;
    recipe.points = points;
    recipe.intervalSeconds = 1;
    recipe.heartRate = true;
    recipe.start = start;
    std::vector<tracks::TrackPoint> out;
    for (const auto& p : sim::generateTrack(recipe, seed).points) {
        tracks::TrackPoint& point = out.emplace_back();
        point.time = p.time;
        point.latitude = p.latitude;
        point.longitude = p.longitude;
        point.elevation = p.altitude;
        point.speedKmh = p.speedKmh;
        point.heartRate = static_cast<double>(p.heartRate);
    }
    return out;
}

}  // namespace tramor::bench
