/*
 * Turns the track grid into chart series for altitude, speed and heart rate, and builds series for
 * extra sensor channels. RebuildChartSeries must run first: it copies the grid's columns into
 * ChartValues, in the chosen units and with the chosen decimal separator. sheetDataShow then
 * clears the chart and asks plotPlan which series go on which axis. plotSeries reads ChartValues
 * to make the points, writing filled-in heart rates back into ChartValues as it goes, and smooths
 * speed when the track is long.
 */
#include "tracks/chart_series.h"

#include <algorithm>

#include "form/number_text.h"
#include "tracks/units.h"

namespace tramor::tracks {

namespace {

constexpr int kMaxChartPoints = 32767;
constexpr const char* kDefaultHeartRate = "70";

// One series to plot, the axis it goes on, and whether its points carry the time labels; only the
// first step of each plan does.
struct PlotStep {
    ChartSeriesIndex series;
    form::ChartAxis axis;
    bool labels;
};

// The plotting order for each combination of checked series. Every series
// has an axis of its own, so each axis title names one series and its unit.
std::vector<PlotStep> plotPlan(ChartSelection s) {
    using form::ChartAxis;
    if (s.altitude && s.speed && s.heartRate) {
        return {{kSeriesAltitude, ChartAxis::Left, true},
                {kSeriesSpeed, ChartAxis::Right, false},
                {kSeriesHeartRate, ChartAxis::OuterRight, false}};
    }
    if (s.altitude && s.speed) {
        return {{kSeriesAltitude, ChartAxis::Left, true}, {kSeriesSpeed, ChartAxis::Right, false}};
    }
    if (s.altitude && s.heartRate) {
        return {{kSeriesAltitude, ChartAxis::Left, true},
                {kSeriesHeartRate, ChartAxis::Right, false}};
    }
    if (s.altitude) {
        return {{kSeriesAltitude, ChartAxis::Left, true}};
    }
    if (s.speed && s.heartRate) {
        return {{kSeriesSpeed, ChartAxis::Left, true}, {kSeriesHeartRate, ChartAxis::Right, false}};
    }
    if (s.speed) {
        return {{kSeriesSpeed, ChartAxis::Left, true}};
    }
    if (s.heartRate) {
        return {{kSeriesHeartRate, ChartAxis::Left, true}};
    }
    return {};
}

// Altitude and speed titles take the language's column title and the unit of the chosen units;
// heart rate has the same fixed title in every language.
std::string axisTitle(ChartSeriesIndex series, Units units, const HeaderTexts& headers) {
    const bool metric = units == Units::Metric;
    switch (series) {
        case kSeriesAltitude:
            return headers[kHeaderAltitude] + (metric ? " (m)" : " (ft)");
        case kSeriesSpeed:
            return headers[kHeaderSpeed] + (metric ? " (km/h)" : " (mile/h)");
        case kSeriesHeartRate:
            break;
    }
    return "HR (bpm)";
}

void showAxis(const PlotStep& step, Units units, const HeaderTexts& headers, form::Chart& chart) {
    chart.axis(step.axis) = {axisTitle(step.series, units, headers), true};
}

std::vector<std::string>& valuesOf(ChartSeriesIndex series, ChartValues& values) {
    switch (series) {
        case kSeriesAltitude:
            return values.altitudeValues;
        case kSeriesSpeed:
            return values.speedValues;
        case kSeriesHeartRate:
            break;
    }
    return values.heartRateValues;
}

// Colour given to each point that has a value; gap points keep the ChartPoint default.
std::int32_t pointColour(ChartSeriesIndex series) {
    switch (series) {
        case kSeriesAltitude:
            return 0x008000;
        case kSeriesSpeed:
            return 0xFF0000;
        case kSeriesHeartRate:
            break;
    }
    return 0x0000FF;
}

// Turns every '.' in the cell into the chosen separator, so values parse the same way whatever the
// cell was written with.
std::string normalised(const std::string& text, std::string_view separator) {
    return separator == "." ? text : form::replaceAll(text, ".", separator);
}

// Text that is no number, such as an empty cell, is kept as it is, so the end of the data stays
// marked.
std::string converted(const std::string& text, double factor, std::string_view separator) {
    const auto value = form::parseCellNumber(text, separator);
    return value ? form::formatGeneral(*value * factor, separator) : text;
}

// Whole-number speeds thousands of points long alternate so fast that their
// line fills the chart; a centred mean over about one point in 500 draws what
// the speed did. Gaps (stops) stay gaps and take no part in the means.
void smoothDenseSeries(std::vector<form::ChartPoint>& points) {
    // half is the window's reach on each side: 2500 points give 2500 / 500 / 2 = 2, a five-point
    // window; under 1000 points it is 0 and nothing changes.
    constexpr std::size_t kReadablePoints = 500;
    const std::size_t half = points.size() / kReadablePoints / 2;
    if (half == 0) {
        return;
    }
    // Prefix sums and counts of the non-gap points, one longer than the series, so any window's
    // sum and count take two subtractions.
    std::vector<double> sums(points.size() + 1, 0);
    std::vector<std::size_t> counts(points.size() + 1, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool counted = !points[i].isNull;
        sums[i + 1] = sums[i] + (counted ? points[i].y : 0);
        counts[i + 1] = counts[i] + (counted ? 1 : 0);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].isNull) {
            continue;
        }
        const std::size_t first = i >= half ? i - half : 0;
        const std::size_t end = std::min(points.size(), i + half + 1);
        // The count is never 0, since point i itself is not a gap; the window is clipped at both
        // ends of the series.
        points[i].y = (sums[end] - sums[first]) / static_cast<double>(counts[end] - counts[first]);
    }
}

void plotSeries(const PlotStep& step, Units units, const HeaderTexts& headers,
                const form::StringGrid& gridTrack, std::string_view separator, ChartValues& values,
                form::Chart& chart) {
    showAxis(step, units, headers, chart);
    form::ChartSeries& series = chart.series()[step.series];
    series.axis = step.axis;
    series.points.clear();
    // ChartValues is numbered like the grid rows, so entry i + 1 gives point i.
    std::vector<std::string>& entries = valuesOf(step.series, values);
    // Rows run while the grid has times; an empty value (a point read from a
    // file without it) is a gap.
    for (int i = 0;
         i < kMaxChartPoints && i + 1 < gridTrack.rowCount() && !gridTrack.cell(0, i + 1).empty();
         ++i) {
        form::ChartPoint point;
        point.x = i;
        if (step.labels) {
            point.label = form::replaceAll(gridTrack.cell(0, i + 1), "  ", "\n");
        }
        const double value = form::parseCellNumber(entries[i + 1], separator).value_or(0);
        // A value of 0, like an empty or unreadable one, is drawn as a gap rather than as a point
        // at 0.
        if (value != 0) {
            point.y = value;
            point.colour = pointColour(step.series);
        } else if (step.series == kSeriesHeartRate) {
            // A missing heart rate repeats the one before it (70 at the start).
            entries[i + 1] = i == 0 ? kDefaultHeartRate : entries[i];
            point.isNull = true;
            point.y = form::parseCellNumber(entries[i + 1], separator).value_or(0);
        } else {
            point.isNull = true;
            point.y = value;
        }
        series.points.push_back(std::move(point));
    }
    if (step.series == kSeriesSpeed) {
        smoothDenseSeries(series.points);
    }
}

// How a sensor channel is named, labelled, rounded and coloured.
struct SensorLook {
    int nameLine;
    const char* unit;
    int decimals;
    std::int32_t colour;  // 0x00BBGGRR
};

SensorLook lookOf(SensorChannel channel) {
    switch (channel) {
        case SensorChannel::Cadence:
            return {123, "rpm", 0, 0x808000};
        case SensorChannel::Power:
            return {124, "W", 0, 0x0080FF};
        case SensorChannel::Temperature:
            break;
    }
    // Temperature is the only channel left after the switch, so it takes the final return.
    return {125, "\u00b0C", 1, 0x004080};
}

}  // namespace

int sensorNameLine(SensorChannel channel) {
    return lookOf(channel).nameLine;
}

const char* sensorUnit(SensorChannel channel) {
    return lookOf(channel).unit;
}

int sensorDecimals(SensorChannel channel) {
    return lookOf(channel).decimals;
}

std::string sensorAxisTitle(SensorChannel channel, const std::string& name) {
    return name + " (" + sensorUnit(channel) + ")";
}

form::ChartSeries sensorSeries(SensorChannel channel, std::span<const SensorSample> samples) {
    form::ChartSeries series;
    series.colour = lookOf(channel).colour;
    // With no value at all the series comes back with its colour but no points.
    const bool any = std::any_of(samples.begin(), samples.end(), [](const SensorSample& sample) {
        return sample.value.has_value();
    });
    if (!any) {
        return series;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        form::ChartPoint point;
        point.x = static_cast<double>(i);
        // An extra null point at the same x breaks the line: samples 5, then 6 that starts a
        // segment, give 5 at x 0, a null at x 1 and 6 at x 1.
        if (samples[i].startsSegment && i > 0) {
            form::ChartPoint gap = point;
            gap.isNull = true;
            series.points.push_back(gap);
        }
        point.isNull = !samples[i].value;
        point.y = samples[i].value.value_or(0);
        point.colour = series.colour;
        series.points.push_back(point);
    }
    return series;
}

// One more entry than kChartValueCount, so that indices run from 1 like grid rows and index 0
// stays unused.
ChartValues::ChartValues()
    : altitudeValues(kChartValueCount + 1),
      speedValues(kChartValueCount + 1),
      heartRateValues(kChartValueCount + 1) {}

form::Chart makeAltitudeChart() {
    // The series are listed in ChartSeriesIndex order, which chart.series()[step.series] relies
    // on; the axes given here are only a start, since plotSeries sets each one.
    return form::Chart("chartAltitude", {{"serAltitude", 0x800080, form::ChartAxis::Left, {}},
                                         {"serSpeed", 0xFF0000, form::ChartAxis::Left, {}},
                                         {"serHRM", 0x0000FF, form::ChartAxis::Left, {}}});
}

void RebuildChartSeries(const form::StringGrid& gridTrack, Units units, std::string_view separator,
                        ChartValues& values) {
    // Clearing first leaves empty texts after the new track's last row, and an empty text ends the
    // data.
    for (auto* entries : {&values.altitudeValues, &values.speedValues, &values.heartRateValues}) {
        std::fill(entries->begin(), entries->end(), std::string());
    }
    const int rows = std::min(gridTrack.rowCount(), kChartValueCount);
    // Row 0 holds the titles and the first empty time cell ends the track. Columns 3, 4 and 5 hold
    // altitude, speed and heart rate; only the first two are converted.
    for (int i = 1; i < rows && !gridTrack.cell(0, i).empty(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        values.altitudeValues[at] = normalised(gridTrack.cell(3, i), separator);
        values.speedValues[at] = normalised(gridTrack.cell(4, i), separator);
        values.heartRateValues[at] = normalised(gridTrack.cell(5, i), separator);
        if (units == Units::Imperial) {
            values.altitudeValues[at] =
                converted(values.altitudeValues[at], kFeetPerMetre, separator);
            values.speedValues[at] = converted(values.speedValues[at], kMilesPerKm, separator);
        }
    }
}

void sheetDataShow(ChartSelection selection, Units units, const HeaderTexts& headers,
                   const form::StringGrid& gridTrack, std::string_view separator,
                   ChartValues& values, form::Chart& chart) {
    // Everything is cleared before plotting, so a series no longer checked is left with no points
    // and no axis.
    chart.title.clear();
    for (form::ChartSeries& series : chart.series()) {
        series.points.clear();
    }
    chart.clearAxes();
    for (const PlotStep& step : plotPlan(selection)) {
        plotSeries(step, units, headers, gridTrack, separator, values, chart);
    }
    // Called once, after every checked series is in place.
    chart.publish();
}

}  // namespace tramor::tracks
