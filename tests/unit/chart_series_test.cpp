/*
 * Tests how the chart code turns the track grid into plotted series: RebuildChartSeries converts
 * the altitude, speed and heart rate columns into text in ChartValues, and sheetDataShow plots
 * those values with the checked series spread over the left, right and outer right axes. The
 * fixture fills grid rows and runs both, in that order, through plot. Further tests cover unit
 * conversion, the decimal separator, gaps for zero and missing values, smoothing of long speed
 * series, the 32767 point cap and the sensor channel series.
 */
#include <gtest/gtest.h>

#include <set>

#include "form/number_text.h"
#include "support/test_names.h"
#include "tracks/chart_series.h"

namespace tramor::tracks {
namespace {

class ChartTest : public testing::Test {
  protected:
    // Rows of (altitude, speed, heart rate) under times "2011/5/3  8:5:<i>".
    void setRows(const std::vector<std::array<std::string, 3>>& rows) {
        // Data starts at row 1, so the grid needs one row more than the data; columns 1 and 2 are
        // left unset.
        gridTrack.setRowCount(static_cast<int>(rows.size()) + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            // The row number becomes the seconds, e.g. the second row gets "2011/5/3  8:5:1".
            gridTrack.setCell(0, r, "2011/5/3  8:5:" + std::to_string(i));
            gridTrack.setCell(3, r, rows[i][0]);
            gridTrack.setCell(4, r, rows[i][1]);
            gridTrack.setCell(5, r, rows[i][2]);
        }
    }

    // RebuildChartSeries runs first so that values match the grid before sheetDataShow is given
    // them.
    void plot(ChartSelection selection, Units units = Units::Metric) {
        RebuildChartSeries(gridTrack, units, separator, values);
        sheetDataShow(selection, units, headers, gridTrack, separator, values, chart);
    }

    const form::ChartSeries& series(ChartSeriesIndex index) { return chart.series()[index]; }

    form::StringGrid gridTrack{"gridTrack", 6, 2};
    std::string separator = ".";
    HeaderTexts headers = defaultHeaderTexts();
    ChartValues values;
    form::Chart chart = makeAltitudeChart();
};

TEST_F(ChartTest, ImperialUnitsConvertAltitudeAndSpeedButNotHeartRate) {
    setRows({{"100.0", "100", "90"}});
    RebuildChartSeries(gridTrack, Units::Imperial, separator, values);
    // 100 m at 3.28084 ft a metre gives 328.084; values are indexed like grid rows, so row 1 is
    // index 1.
    EXPECT_NEAR(std::stod(values.altitudeValues[1]), 328.084, 1e-3);
    EXPECT_NEAR(std::stod(values.speedValues[1]), 62.139, 1e-3);
    EXPECT_EQ(values.heartRateValues[1], "90");
    // Index 2 lies past the single data row and stays empty.
    EXPECT_EQ(values.altitudeValues[2], "");
    // Rebuilding twice gives the same values.
    const std::string once = values.altitudeValues[1];
    RebuildChartSeries(gridTrack, Units::Imperial, separator, values);
    EXPECT_EQ(values.altitudeValues[1], once);
}

TEST_F(ChartTest, CellsWithADotConvertUnderACommaLocale) {
    separator = ",";
    setRows({{"100.5", "12.5", ""}});
    RebuildChartSeries(gridTrack, Units::Imperial, separator, values);
    // "100.5" is read with a dot although the separator is a comma, and 100.5 × 3.28084 = 329.724
    // is written back with a comma.
    EXPECT_EQ(values.altitudeValues[1].substr(0, 7), "329,724");
    plot({true, false, false});
    // plot rebuilds in metric, so the point holds the metres unconverted.
    EXPECT_DOUBLE_EQ(series(kSeriesAltitude).points[0].y, 100.5);
}

TEST_F(ChartTest, TheDataEndsAtTheFirstRowWithoutATime) {
    setRows({{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}});
    // Clearing the second row's time ends the series after row 1, even though row 3 still has a
    // time.
    gridTrack.setCell(0, 2, "");
    plot({true, false, false});
    EXPECT_EQ(series(kSeriesAltitude).points.size(), 1u);
}

struct PlanCase {
    // Checks for altitude, speed and heart rate, in that order.
    ChartSelection selection;
    // Axis of altitude, speed and heart rate: 'L' left, 'R' right, 'O' outer
    // right, or '-' when not plotted.
    std::array<char, 3> axes;
    // The one series whose points carry time labels.
    ChartSeriesIndex labelled;
    // Titles of the left, right and outer right axes; empty for a hidden one.
    std::array<const char*, 3> titles;
};

// Only 'L' and 'R' are matched; any other letter, '-' included, gives OuterRight, so callers
// handle '-' first.
form::ChartAxis axisOf(char letter) {
    return letter == 'L' ? form::ChartAxis::Left
                         : (letter == 'R' ? form::ChartAxis::Right : form::ChartAxis::OuterRight);
}

class ChartPlanTest : public ChartTest, public testing::WithParamInterface<PlanCase> {};

TEST_P(ChartPlanTest, PlacesTheCheckedSeriesOnTheirAxes) {
    const PlanCase& c = GetParam();
    setRows({{"410", "12", "120"}, {"412", "13", "121"}});
    plot(c.selection);
    // s indexes both the series and the axes array, so altitude, speed and heart rate are taken as
    // series 0, 1 and 2.
    for (int s = 0; s < 3; ++s) {
        const auto& ser = series(static_cast<ChartSeriesIndex>(s));
        const char axis = c.axes[static_cast<std::size_t>(s)];
        if (axis == '-') {
            EXPECT_TRUE(ser.points.empty()) << s;
            continue;
        }
        ASSERT_EQ(ser.points.size(), 2u) << s;
        EXPECT_EQ(ser.axis, axisOf(axis)) << s;
        const bool labelled = s == c.labelled;
        // Only the second point's label is checked: its time with the two spaces turned into one
        // line break.
        EXPECT_EQ(ser.points[1].label, labelled ? "2011/5/3\n8:5:1" : "") << s;
    }
    for (std::size_t a = 0; a < form::kChartAxisCount; ++a) {
        const form::ChartValueAxis& axis = chart.axis(form::kChartAxes[a]);
        EXPECT_EQ(axis.title, c.titles[a]) << a;
        // The left axis stays visible even when empty; any other axis shows only when it has a
        // title.
        EXPECT_EQ(axis.visible, a == 0 || !axis.title.empty()) << a << " the left axis stays";
    }
}

// One case per combination of the three checks; unchecked series let the rest move left, e.g.
// speed and heart rate alone put speed on the left and heart rate on the right.
INSTANTIATE_TEST_SUITE_P(
    Combinations, ChartPlanTest,
    testing::Values(
        PlanCase{{true, true, true},
                 {'L', 'R', 'O'},
                 kSeriesAltitude,
                 {"Altitude (m)", "Speed (km/h)", "HR (bpm)"}},
        PlanCase{{true, true, false},
                 {'L', 'R', '-'},
                 kSeriesAltitude,
                 {"Altitude (m)", "Speed (km/h)", ""}},
        PlanCase{{true, false, true},
                 {'L', '-', 'R'},
                 kSeriesAltitude,
                 {"Altitude (m)", "HR (bpm)", ""}},
        PlanCase{{true, false, false}, {'L', '-', '-'}, kSeriesAltitude, {"Altitude (m)", "", ""}},
        PlanCase{
            {false, true, true}, {'-', 'L', 'R'}, kSeriesSpeed, {"Speed (km/h)", "HR (bpm)", ""}},
        PlanCase{{false, true, false}, {'-', 'L', '-'}, kSeriesSpeed, {"Speed (km/h)", "", ""}},
        PlanCase{{false, false, true}, {'-', '-', 'L'}, kSeriesHeartRate, {"HR (bpm)", "", ""}},
        PlanCase{{false, false, false}, {'-', '-', '-'}, kSeriesAltitude, {"", "", ""}}),
    [](const auto& info) {
        const auto& axes = info.param.axes;
        // Non-alphanumeric letters become "_", so the case {'L', '-', 'R'} is named "AxesL_R".
        return std::string("Axes") + testing_support::testNameOf({axes.begin(), axes.end()});
    });

// What each series's axis title must name, in each unit system.
struct TitleWords {
    ChartSeriesIndex series;
    Units units;
    const char* name;
    const char* unit;
};

// Heart rate keeps bpm in both unit systems.
constexpr TitleWords kTitleWords[] = {
    {kSeriesAltitude, Units::Metric, "Altitude", "(m)"},
    {kSeriesAltitude, Units::Imperial, "Altitude", "(ft)"},
    {kSeriesSpeed, Units::Metric, "Speed", "(km/h)"},
    {kSeriesSpeed, Units::Imperial, "Speed", "(mile/h)"},
    {kSeriesHeartRate, Units::Metric, "HR", "(bpm)"},
    {kSeriesHeartRate, Units::Imperial, "HR", "(bpm)"},
};

// Whatever is checked, in either unit system, a reader of an axis title knows
// which series the axis measures and in what unit: no axis carries two series.
TEST_F(ChartTest, EverySeriesIsOnAnAxisOfItsOwnTitledWithItsNameAndUnit) {
    setRows({{"410", "12", "120"}, {"412", "13", "121"}});
    for (const Units units : {Units::Metric, Units::Imperial}) {
        // Bit 0 checks altitude, bit 1 speed and bit 2 heart rate, so 1 to 7 covers every
        // non-empty selection; e.g. 5 checks altitude and heart rate.
        for (int checked = 1; checked < 8; ++checked) {
            const ChartSelection selection{(checked & 1) != 0, (checked & 2) != 0,
                                           (checked & 4) != 0};
            plot(selection, units);
            const std::string context = "units " + std::to_string(static_cast<int>(units)) +
                                        ", checked " + std::to_string(checked);
            std::array<int, form::kChartAxisCount> seriesOnAxis{};
            for (const TitleWords& words : kTitleWords) {
                const form::ChartSeries& plotted = series(words.series);
                // Skips the other unit system's rows and unplotted series, so each plotted series
                // is counted once per selection.
                if (words.units != units || plotted.points.empty()) {
                    continue;
                }
                // The counts rely on each ChartAxis value matching its position in kChartAxes,
                // which the loop below also assumes.
                ++seriesOnAxis[static_cast<std::size_t>(plotted.axis)];
                const form::ChartValueAxis& axis = chart.axis(plotted.axis);
                EXPECT_TRUE(axis.visible) << context;
                // A find result of 0 means the title starts with the series name.
                EXPECT_EQ(axis.title.find(words.name), 0u) << context << ": " << axis.title;
                EXPECT_TRUE(axis.title.ends_with(words.unit)) << context << ": " << axis.title;
            }
            for (std::size_t a = 0; a < form::kChartAxisCount; ++a) {
                EXPECT_LE(seriesOnAxis[a], 1) << context << ", axis " << a;
                EXPECT_EQ(chart.axis(form::kChartAxes[a]).visible, a == 0 || seriesOnAxis[a] == 1)
                    << context << ", axis " << a;
            }
        }
    }
}

TEST_F(ChartTest, NothingCheckedPlotsNothing) {
    setRows({{"410", "12", "120"}});
    plot({false, false, false});
    for (const auto& s : chart.series()) {
        EXPECT_TRUE(s.points.empty());
    }
    // The left axis is not checked, since it stays visible either way.
    EXPECT_FALSE(chart.axis(form::ChartAxis::Right).visible);
    EXPECT_FALSE(chart.axis(form::ChartAxis::OuterRight).visible);
}

TEST_F(ChartTest, ImperialAxisTitlesUseTheCurrentHeaderTexts) {
    // Only altitude's header text changes, so the left title shows the header text and the right
    // title the default speed name, each followed by its imperial unit.
    headers[kHeaderAltitude] = "Höhe";
    setRows({{"410", "12", "120"}});
    plot({true, true, false}, Units::Imperial);
    EXPECT_EQ(chart.axis(form::ChartAxis::Left).title, "Höhe (ft)");
    EXPECT_EQ(chart.axis(form::ChartAxis::Right).title, "Speed (mile/h)");
}

// Whole-number speeds that alternate point by point are drawn as the speed
// they average to once the track is long; a short track is drawn as it is.
TEST_F(ChartTest, LongSpeedSeriesAreDrawnAsTheirTrend) {
    // The length at which smoothing starts lies between 400 and 3000; the test tells the two apart
    // with count < 1000.
    for (const int count : {400, 3000}) {
        std::vector<std::array<std::string, 3>> rows;
        for (int i = 0; i < count; ++i) {
            // Speeds alternate 4 and 6, averaging 5, with a single 0 in the middle.
            rows.push_back({"410", i == count / 2 ? "0" : (i % 2 == 0 ? "4" : "6"), ""});
        }
        setRows(rows);
        plot({false, true, false});
        const auto& points = series(kSeriesSpeed).points;
        ASSERT_EQ(points.size(), static_cast<std::size_t>(count));
        // The zero speed stays a null point at both lengths, smoothed or not.
        EXPECT_TRUE(points[static_cast<std::size_t>(count / 2)].isNull) << count;
        for (const std::size_t at : {std::size_t{100}, std::size_t{101}}) {
            if (count < 1000) {
                EXPECT_EQ(points[at].y, at % 2 == 0 ? 4 : 6);
            } else {
                EXPECT_NEAR(points[at].y, 5, 0.2) << at;
            }
        }
    }
}

TEST_F(ChartTest, ZeroAltitudeLeavesAGap) {
    setRows({{"410", "1", ""}, {"0", "1", ""}, {"412", "1", ""}});
    plot({true, false, false});
    const auto& points = series(kSeriesAltitude).points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FALSE(points[0].isNull);
    EXPECT_EQ(points[0].colour, 0x008000);
    // The zero altitude becomes a null point at y 0 that keeps x 1, so the line breaks there
    // instead of drawing down to 0.
    EXPECT_TRUE(points[1].isNull);
    EXPECT_EQ(points[1].y, 0);
    EXPECT_EQ(points[1].x, 1);
}

TEST_F(ChartTest, MissingHeartRatesRepeatThePreviousValueAsNullPoints) {
    // Zeros before the first real heart rate repeat 70 and zeros after it repeat the last value,
    // 130, both as null points.
    setRows({{"1", "1", "0"}, {"1", "1", "0"}, {"1", "1", "130"}, {"1", "1", "0"}});
    plot({false, false, true});
    const auto& points = series(kSeriesHeartRate).points;
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(points[0].isNull);
    EXPECT_EQ(points[0].y, 70);
    EXPECT_TRUE(points[1].isNull);
    EXPECT_EQ(points[1].y, 70);
    EXPECT_FALSE(points[2].isNull);
    EXPECT_TRUE(points[3].isNull);
    EXPECT_EQ(points[3].y, 130);
    // The text values carry the same repeats, at grid row numbers 1 and 4.
    EXPECT_EQ(values.heartRateValues[1], "70");
    EXPECT_EQ(values.heartRateValues[4], "130");
}

TEST_F(ChartTest, AllZeroHeartRatesDrawNoLine) {
    setRows({{"1", "1", "0"}, {"1", "1", "0"}, {"1", "1", "0"}});
    plot({false, false, true});
    for (const auto& point : series(kSeriesHeartRate).points) {
        EXPECT_TRUE(point.isNull);
    }
    // Even with no real heart rate the text holds 70 while every point stays null.
    EXPECT_EQ(values.heartRateValues[3], "70");
}

TEST_F(ChartTest, ALongTrackIsCutAfter32767Points) {
    // 32768 data rows under row 0, one past the 32767 that are plotted; only the time and altitude
    // columns are filled.
    gridTrack.setRowCount(32769);
    for (int r = 1; r < 32769; ++r) {
        gridTrack.setCell(0, r, "t");
        gridTrack.setCell(3, r, "5");
    }
    plot({true, false, false});
    EXPECT_EQ(series(kSeriesAltitude).points.size(), 32767u);
    // The first row past the cap gets no value text either.
    EXPECT_EQ(values.altitudeValues[32768], "");
}

// "x:y" for each point of a series, "x:-" for a null point.
std::string pointsText(const form::ChartSeries& series) {
    std::string text;
    for (const form::ChartPoint& point : series.points) {
        // x is cast to int for the text, and y goes through formatGeneral with a dot separator.
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(point.x)) + ":" +
                (point.isNull ? "-" : form::formatGeneral(point.y, "."));
    }
    return text;
}

// A sensor channel draws what the points carry: a missing value is a gap, a 0
// is a value, and a segment's start breaks the line before its first point
// without moving any point from its place.
TEST(SensorSeriesTest, GapsAreMissingValuesAndSegmentStarts) {
    using Sample = SensorSample;
    // Each sample is a value, possibly missing, and whether it starts a segment; a segment start
    // after the first point adds a null point at the same x before its own point, e.g. "2:- 2:90".
    const struct {
        const char* name;
        std::vector<Sample> samples;
        const char* points;
    } cases[] = {
        {"every value", {{80, false}, {82.5, false}, {81, false}}, "0:80 1:82.5 2:81"},
        {"a missing value", {{80, false}, {std::nullopt, false}, {81, false}}, "0:80 1:- 2:81"},
        {"a crank that stood still", {{80, false}, {0, false}, {81, false}}, "0:80 1:0 2:81"},
        {"a second segment",
         {{80, false}, {82, false}, {90, true}, {91, false}},
         "0:80 1:82 2:- 2:90 3:91"},
        {"a segment starting without a value",
         {{80, false}, {std::nullopt, true}, {91, false}},
         "0:80 1:- 1:- 2:91"},
        {"the first point", {{80, true}, {81, false}}, "0:80 1:81"},
        {"no value at all", {{std::nullopt, false}, {std::nullopt, true}}, ""},
        {"no point", {}, ""},
    };
    // A series with no value at all gives no points, not even gaps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pointsText(sensorSeries(SensorChannel::Power, c.samples)), c.points);
    }
}

TEST(SensorSeriesTest, EachChannelHasItsLanguageLineUnitAndColour) {
    std::vector<int> lines;
    std::vector<std::int32_t> colours;
    for (const SensorChannel channel : kSensorChannels) {
        lines.push_back(sensorNameLine(channel));
        colours.push_back(sensorSeries(channel, std::vector<SensorSample>{{1, false}}).colour);
    }
    // Language lines follow kSensorChannels order, and the set size shows all three colours
    // differ.
    EXPECT_EQ(lines, (std::vector<int>{123, 124, 125}));
    EXPECT_EQ(std::set<std::int32_t>(colours.begin(), colours.end()).size(), 3u);
    // The title is the given name text, in any script, followed by the channel's unit in brackets.
    EXPECT_EQ(sensorAxisTitle(SensorChannel::Cadence, "Cadence"), "Cadence (rpm)");
    EXPECT_EQ(sensorAxisTitle(SensorChannel::Power, "功率"), "功率 (W)");
    EXPECT_EQ(sensorAxisTitle(SensorChannel::Temperature, "Temperature"), "Temperature (\u00b0C)");
}

}  // namespace
}  // namespace tramor::tracks
