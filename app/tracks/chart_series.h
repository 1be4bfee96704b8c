#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "form/chart.h"
#include "form/string_grid.h"
#include "tracks/header_texts.h"

namespace tramor::tracks {

enum class Units { Metric, Imperial };

inline constexpr int kChartValueCount = 32768;

// Index of each series in the chart.
enum ChartSeriesIndex { kSeriesAltitude, kSeriesSpeed, kSeriesHeartRate };

// Chart values of the shown track, numbered from 1 like the grid rows; an
// empty text ends the data.
struct ChartValues {
    ChartValues();
    std::vector<std::string> altitudeValues;
    std::vector<std::string> speedValues;
    std::vector<std::string> heartRateValues;
};

struct ChartSelection {
    bool altitude = true;
    bool speed = false;
    bool heartRate = false;
};

// The channels of bike and foot sensors that files carry beyond the store's
// columns, charted beside the three series.
enum class SensorChannel { Cadence, Power, Temperature };
inline constexpr std::array<SensorChannel, 3> kSensorChannels = {
    SensorChannel::Cadence, SensorChannel::Power, SensorChannel::Temperature};

// The language line that names the channel.
int sensorNameLine(SensorChannel channel);
// "rpm", "W", "°C".
const char* sensorUnit(SensorChannel channel);
// The decimals a value of the channel is shown with.
int sensorDecimals(SensorChannel channel);
// "Cadence (rpm)": the channel's name, as the language file gives it, and its unit.
std::string sensorAxisTitle(SensorChannel channel, const std::string& name);

// One charted point's value of a sensor channel.
struct SensorSample {
    std::optional<double> value;
    // The recording stopped before this point.
    bool startsSegment = false;
};

// The series of one sensor channel: sample i at x = i, a sample without a
// value a null point (a 0 is a value: a crank that stood still), and a null
// point before a sample that starts a segment, so that no line joins two
// segments across the time the recording stopped. Empty when no sample has a value.
form::ChartSeries sensorSeries(SensorChannel channel, std::span<const SensorSample> samples);

// The chart with its three series: altitude (purple), speed (blue), heart rate (red).
form::Chart makeAltitudeChart();

// Rebuilds the three value arrays from the rows of the shown track, in the units chosen.
void RebuildChartSeries(const form::StringGrid& gridTrack, Units units,
                        std::string_view decimalSeparator, ChartValues& values);

// Plots the checked series, each on an axis of its own titled with its name
// and unit: the first on the left, the second on the right, a third on the
// right beside the second.
void sheetDataShow(ChartSelection selection, Units units, const HeaderTexts& headers,
                   const form::StringGrid& gridTrack, std::string_view decimalSeparator,
                   ChartValues& values, form::Chart& chart);

}  // namespace tramor::tracks
