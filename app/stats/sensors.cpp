/*
 * Sums cadence, power and temperature each on its own over the points that carry it, giving an
 * average and a maximum for each.
 */
#include "stats/sensors.h"

#include <algorithm>

namespace tramor::stats {

namespace {

ChannelFigures figuresOf(std::span<const tracks::TrackPoint> points,
                         std::optional<double> tracks::TrackPoint::*channel) {
    ChannelFigures figures;
    double sum = 0;
    std::size_t count = 0;
    for (const tracks::TrackPoint& point : points) {
        // The member pointer picks the channel, so one loop serves all three. An empty value is
        // skipped, but a 0 counts.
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

Sensors measureSensors(std::span<const tracks::TrackPoint> points) {
    return {figuresOf(points, &tracks::TrackPoint::cadence),
            figuresOf(points, &tracks::TrackPoint::power),
            figuresOf(points, &tracks::TrackPoint::temperature)};
}

}  // namespace tramor::stats
