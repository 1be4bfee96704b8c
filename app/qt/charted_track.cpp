/*
 * Builds ChartedTrack records, either from the point grid or from store rows laid out the same
 * way. readTrack takes the times from column 0 of the rows below the header and parses those rows
 * into points and progress. It then fetches the store indexes of the timed points and copies the
 * sensor channels the grid lacks from the file's points. The record's methods translate between
 * charted and store indexes and give x keys and sensor samples. nearestPoint finds the point under
 * a key.
 */
#include "qt/charted_track.h"

#include <algorithm>

#include "stats/held_points.h"
#include "stats/units.h"

namespace tramor::qt {

namespace {

// Gives the charted points the channels the store has no column for, from
// the points as the file gave them.
void addSensorValues(const TfmMain& form, ChartedTrack& charted) {
    const std::span<const tracks::TrackPoint> read = form.fileTrackPoints.segmentPoints(
        charted.track, form.trackWorkspace.rowsOfTrack(charted.track).count);
    for (int i = 0; i < charted.size() && !read.empty(); ++i) {
        const int stored = charted.storePoint(i);
        std::optional<tracks::TrackPoint>& point = charted.points[static_cast<std::size_t>(i)];
        // Points the grid could not parse, and store indexes beyond what the file gave, are left
        // without sensor values.
        if (!point || stored < 0 || stored >= static_cast<int>(read.size())) {
            continue;
        }
        const tracks::TrackPoint& given = read[static_cast<std::size_t>(stored)];
        point->cadence = given.cadence;
        point->power = given.power;
        point->temperature = given.temperature;
        point->startsSegment = given.startsSegment;
    }
}

// Reads the points, times and progress of rows 1 on of a grid like the point grid.
ChartedTrack readTrack(const TfmMain& form, int track, const form::StringGrid& rows) {
    ChartedTrack charted;
    charted.track = track;
    charted.name = form.gridTrackName.cell(0, track + 1);
    int last = 0;
    // Counts rows up to the first empty time: with rows 1 to 3 filled and row 4 empty, last is 3
    // and three times are read.
    while (last + 1 < rows.rowCount() && !rows.cell(0, last + 1).empty()) {
        ++last;
        charted.times.push_back(rows.cell(0, last));
    }
    charted.points = stats::heldRowPoints(rows, 1, last, form.process.decimalSeparator,
                                          form.process.timeZoneHours);
    charted.progress = stats::trackProgress(charted.points);
    charted.storePoints = form.trackWorkspace.timedPoints(track);
    addSensorValues(form, charted);
    return charted;
}

}  // namespace

std::optional<double> sensorValue(const tracks::TrackPoint& point, tracks::SensorChannel channel) {
    // Temperature, and any value outside the listed channels, falls through to the temperature.
    switch (channel) {
        case tracks::SensorChannel::Cadence:
            return point.cadence;
        case tracks::SensorChannel::Power:
            return point.power;
        case tracks::SensorChannel::Temperature:
            break;
    }
    return point.temperature;
}

std::vector<tracks::SensorSample> ChartedTrack::sensorSamples(tracks::SensorChannel channel) const {
    std::vector<tracks::SensorSample> samples;
    samples.reserve(points.size());
    for (const std::optional<tracks::TrackPoint>& point : points) {
        // A point that failed to parse still gets a default sample, so sample i stays with charted
        // point i.
        samples.push_back(
            point ? tracks::SensorSample{sensorValue(*point, channel), point->startsSegment}
                  : tracks::SensorSample{});
    }
    return samples;
}

int ChartedTrack::storePoint(int charted) const {
    return charted >= 0 && charted < static_cast<int>(storePoints.size())
               ? storePoints[static_cast<std::size_t>(charted)]
               : -1;
}

int ChartedTrack::chartedPoint(int storePoint) const {
    // The binary search relies on storePoints rising: with {0, 2, 5}, store point 2 gives 1 and
    // store point 3 gives -1. A match at or past size() has no parsed point and also gives -1.
    const auto at = std::lower_bound(storePoints.begin(), storePoints.end(), storePoint);
    return at != storePoints.end() && *at == storePoint && at - storePoints.begin() < size()
               ? static_cast<int>(at - storePoints.begin())
               : -1;
}

QVector<double> ChartedTrack::keys(ChartX x, tracks::Units units) const {
    QVector<double> keys;
    keys.reserve(size());
    for (int i = 0; i < size(); ++i) {
        const stats::Progress& at = progress[static_cast<std::size_t>(i)];
        const double km = at.distanceM / 1000;
        switch (x) {
            case ChartX::TimeOfDay:
                // Time of day uses the index, so the chart view's bottom labels can name the
                // points by index.
                keys.push_back(i);
                break;
            case ChartX::ElapsedTime:
                keys.push_back(at.elapsedSeconds);
                break;
            case ChartX::Distance:
                keys.push_back(units == tracks::Units::Imperial ? stats::kilometresToMiles(km)
                                                                : km);
                break;
        }
    }
    return keys;
}

ChartedTrack shownChartedTrack(const TfmMain& form) {
    // The track list's current row minus its header row is the track number.
    return readTrack(form, form.gridTrackName.row() - 1, form.gridTrack);
}

ChartedTrack storedChartedTrack(const TfmMain& form, int track) {
    const tracks::TrackWorkspace& store = form.trackWorkspace;
    const int first = store.rowsOfTrack(track).first;
    const std::vector<int> shown = store.timedPoints(track);
    // The rows as the point grid would show them.
    form::StringGrid rows("gridTrack", tracks::kTrackColumns, static_cast<int>(shown.size()) + 1);
    // Row 0 is left for the header, so store point shown[i] goes to row i + 1, as in the point
    // grid.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        rows.copyRowFrom(store.trackStore, first + shown[i], static_cast<int>(i) + 1);
    }
    ChartedTrack charted = readTrack(form, track, rows);
    // The series are rebuilt into a throwaway chart, as the Data page would build them, and only
    // its series are kept.
    tracks::ChartValues values;
    form::Chart chart = tracks::makeAltitudeChart();
    tracks::RebuildChartSeries(rows, form.units(), form.process.decimalSeparator, values);
    tracks::sheetDataShow(form.chartSelection(), form.units(), form.headerTexts, rows,
                          form.process.decimalSeparator, values, chart);
    charted.series = std::move(chart.series());
    return charted;
}

int nearestPoint(const QVector<double>& keys, double key) {
    if (keys.isEmpty()) {
        return -1;
    }
    // Ties go to the earlier point: with keys {0, 10, 20}, key 15 gives 1, key 25 gives 2 and key
    // -3 gives 0.
    const auto after = std::lower_bound(keys.begin(), keys.end(), key);
    if (after == keys.begin()) {
        return 0;
    }
    if (after == keys.end() || key - *(after - 1) <= *after - key) {
        return static_cast<int>(after - 1 - keys.begin());
    }
    return static_cast<int>(after - keys.begin());
}

}  // namespace tramor::qt
