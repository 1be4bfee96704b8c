#include "stats/sensors.h"

#include <algorithm>

namespace tramor::stats {

namespace {

ChannelFigures figuresOf(std::span<const TrackPoint> points,
                         std::optional<double> TrackPoint::*channel) {
    ChannelFigures figures;
    double sum = 0;
    std::size_t count = 0;
    for (const TrackPoint& point : points) {
        if (const auto& value = point.*channel) {
            sum += *value;
            ++count;
            figures.max = std::max(figures.max.value_or(*value), *value);
        }
    }
    if (count > 0) {
        figures.average = sum / static_cast<double>(count);
    }
    return figures;
}

}  // namespace

Sensors measureSensors(std::span<const TrackPoint> points) {
    return {figuresOf(points, &TrackPoint::cadence), figuresOf(points, &TrackPoint::power),
            figuresOf(points, &TrackPoint::temperature)};
}

}  // namespace tramor::stats
