#pragma once

#include <optional>
#include <span>

#include "tracks/track_point.h"

namespace tramor::stats {

// The average and the highest value of one channel over the points that
// carry it; both empty when none does.
struct ChannelFigures {
    std::optional<double> average;
    std::optional<double> max;
};

// The figures of the channels of bike and foot sensors.
struct Sensors {
    ChannelFigures cadence;      // revolutions or steps per minute
    ChannelFigures power;        // watts
    ChannelFigures temperature;  // degrees Celsius
};

// Every value a point carries counts, a 0 too (a crank that stood still, a
// rider who coasted): what a point lacks is not made a 0.
Sensors measureSensors(std::span<const tracks::TrackPoint> points);

}  // namespace tramor::stats
