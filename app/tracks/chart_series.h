#pragma once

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
