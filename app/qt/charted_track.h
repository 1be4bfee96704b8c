#pragma once

#include <QVector>
#include <optional>
#include <string>
#include <vector>

#include "form/chart.h"
#include "main_form.h"
#include "stats/track_progress.h"
#include "tracks/track_point.h"

namespace tramor::qt {

// What the chart's x axis shows.
enum class ChartX { TimeOfDay, ElapsedTime, Distance };

// One track as the chart draws and reads it out: charted point i is row
// i + 1 of the point grid that shows the track. The grid leaves out store
// rows without a time, so the shared point is the track's point
// `storePoints[i]`. A track opened from a file carries the cadence, power
// and temperature of its points as the file gave them.
struct ChartedTrack {
    int track = -1;  // row of the track list - 1
    std::string name;
    std::vector<int> storePoints;
    std::vector<std::string> times;  // as the point grid shows them
    std::vector<std::optional<tracks::TrackPoint>> points;
    std::vector<stats::Progress> progress;
    // The track's series as the Data page plots the shown track.
    std::vector<form::ChartSeries> series;

    int size() const { return static_cast<int>(points.size()); }
    // The values of a channel of bike and foot sensors at the charted points.
    std::vector<tracks::SensorSample> sensorSamples(tracks::SensorChannel channel) const;
    // The track's point of a charted point; -1 when it has none.
    int storePoint(int charted) const;
    // The charted point of one of the track's points; -1 when it is not charted.
    int chartedPoint(int storePoint) const;
    // Where the points lie on the x axis; for time of day, at their indexes.
    QVector<double> keys(ChartX x, tracks::Units units) const;
};

// The value of a sensor channel that a point carries.
std::optional<double> sensorValue(const tracks::TrackPoint& point, tracks::SensorChannel channel);

// The track in the point grid, without series (the Data page's chart holds them).
ChartedTrack shownChartedTrack(const TfmMain& form);

// Track `track` of the store, read as the point grid would show it, with its
// series plotted as the Data page would plot them.
ChartedTrack storedChartedTrack(const TfmMain& form, int track);

// The point whose key is nearest `key`, in keys that never decrease; -1 for no keys.
int nearestPoint(const QVector<double>& keys, double key);

}  // namespace tramor::qt
