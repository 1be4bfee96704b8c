// The Data page's chart with real mouse input: the x axis, the crosshair and
// the shared point, several tracks compared, and the chart saved as a picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QTest>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "open_files.h"
#include "qt/main_window.h"
#include "qt/track_chart.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// One point a minute, each 0.001 degree of latitude (111.3 m) north of the
// one before: "Walk" 21 points climbing 10 m a minute from 140 bpm, "Ride" 11
// points two steps a minute climbing 30 m a minute from 110 bpm; the heart
// rate rises by one a minute. At minutes 1, 5, 9 ... a track stands `bump`
// metres higher.
std::string gpxTrack(const std::string& name, int points, int stepsPerMinute, int climb, int bump,
                     int heartRate) {
    std::string text = "<trk><name>" + name + "</name><trkseg>\n";
    for (int minute = 0; minute < points; ++minute) {
        char point[400];
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.4f\" lon=\"8.0000\"><ele>%d</ele>"
                      "<time>2026-05-03T08:%02d:00Z</time><extensions>"
                      "<gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr>"
                      "<gpxtpx:speed>%.3f</gpxtpx:speed></gpxtpx:TrackPointExtension>"
                      "</extensions></trkpt>\n",
                      47.0 + 0.001 * stepsPerMinute * minute,
                      400 + climb * minute + (minute % 4 == 1 ? bump : 0), minute,
                      heartRate + minute, 1.855 * stepsPerMinute);
        text += point;
    }
    return text + "</trkseg></trk>\n";
}

std::string twoTracks() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n" +
           gpxTrack("Walk", 21, 1, 10, 15, 140) + gpxTrack("Ride", 11, 2, 30, 0, 110) + "</gpx>\n";
}

class TrackChartTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        fm.settings = &settings;
        fm.cbPathHRM.setChecked(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        openOnTheirPages(fm, {dir.write("two.gpx", twoTracks())});
        fm.pgctlMain.setActivePage(fm.sheetData);
        view = qobject_cast<ChartView*>(window.widgetFor("chartAltitude"));
        ASSERT_NE(view, nullptr);
        chart = view->findChild<TrackChart*>("trackChart");
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(waitFor([this] { return view->isVisible() && !chart->tracks().empty(); }));
    }

    // Chooses the x axis with the keyboard, as a user would.
    void chooseX(ChartX x) {
        auto* axis = window.findChild<QComboBox*>("chartXAxis");
        ASSERT_NE(axis, nullptr);
        axis->setFocus();
        while (axis->currentIndex() != static_cast<int>(x)) {
            QTest::keyClick(axis,
                            axis->currentIndex() < static_cast<int>(x) ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_EQ(chart->x(), x);
    }

    // Moves the mouse over the chart to where the bottom axis shows `key`.
    void moveMouseTo(double key) {
        const int y = view->axisRect()->rect().center().y();
        QTest::mouseMove(view, QPoint(view->xAxis->coordToPixel(key), y));
        QCoreApplication::processEvents();
    }

    QStringList legend() const {
        QStringList names;
        for (int i = 0; i < view->legend->itemCount(); ++i) {
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(view->legend->item(i))) {
                names << item->plottable()->name();
            }
        }
        return names;
    }

    // Clicks a row of the track list, with the keys held.
    void clickTrack(int row, Qt::KeyboardModifiers keys = {}) {
        auto* list = qobject_cast<QTableView*>(window.widgetFor("gridTrackName"));
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, cell.center());
        // The list settles a click once no double click can follow it, as it does for a user.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }

    // Selects the first two tracks of the list with clicks and compares them against `x`.
    void compareFirstTwoTracks(ChartX x) {
        fm.pgctlMain.setActivePage(fm.sheetTrack);
        clickTrack(0);
        clickTrack(1, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([this] { return window.trackFocus().tracks().size() == 2; }));
        fm.pgctlMain.setActivePage(fm.sheetData);
        chooseX(x);
    }

    // Clicks a check box or radio button of the Data page, as a user would.
    void clickButton(const char* name) {
        auto* button = qobject_cast<QAbstractButton*>(window.widgetFor(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    testing_support::TempDir dir;
    form::MemorySettings settings;
    MainWindow window{fm};
    ChartView* view = nullptr;
    TrackChart* chart = nullptr;
};

TEST_F(TrackChartTest, TheXAxisShowsTimeOfDayElapsedTimeOrDistance) {
    const double step = 0.1113;  // km between points of "Walk"
    const struct {
        ChartX x;
        double fifthKey;
        double tolerance;
        const char* axisLabel;
    } cases[] = {{ChartX::ElapsedTime, 300, 0, "Elapsed time (h:m:s)"},
                 {ChartX::Distance, 5 * step, 0.001, "Distance (km)"},
                 {ChartX::TimeOfDay, 5, 0, ""}};
    for (const auto& c : cases) {
        chooseX(c.x);
        for (int series : {0, 2}) {  // altitude and heart rate are checked
            ASSERT_EQ(view->graph(series)->dataCount(), 21) << c.axisLabel;
            EXPECT_NEAR(view->graph(series)->data()->at(5)->key, c.fifthKey, c.tolerance)
                << c.axisLabel;
        }
        EXPECT_EQ(view->xAxis->label(), c.axisLabel);
        EXPECT_EQ(legend(), QStringList({"Altitude", "Heart rate"}));
    }
    EXPECT_EQ(fm.chartAltitude.series()[0].points[5].x, 5) << "the model keeps the point indexes";
    EXPECT_EQ(fm.chartAltitude.series()[0].points[5].label, fm.gridTrack.cell(0, 6))
        << "and the time labels";

    chooseX(ChartX::Distance);
    QTest::mouseClick(qobject_cast<QWidget*>(window.widgetFor("rbImperial")), Qt::LeftButton, {},
                      QPoint(8, 8));
    ASSERT_TRUE(fm.rbImperial.checked());
    EXPECT_EQ(view->xAxis->label(), "Distance (mi)");
    EXPECT_NEAR(view->graph(0)->data()->at(5)->key, 5 * step * 0.6214, 0.001);
}

// Where a graph is drawn: the side of its value axis, the axis's place on
// that side counted from the plot, and the axis's title.
struct AxisPlace {
    QCPAxis::AxisType side;
    int place;
    QString title;
    bool operator==(const AxisPlace&) const = default;
};

void PrintTo(const AxisPlace& at, std::ostream* out) {
    *out << (at.side == QCPAxis::atLeft ? "left " : "right ") << at.place << " \""
         << at.title.toStdString() << "\"";
}

AxisPlace axisPlaceOf(const QCPGraph& graph) {
    QCPAxis* axis = graph.valueAxis();
    return {axis->axisType(),
            static_cast<int>(axis->axisRect()->axes(axis->axisType()).indexOf(axis)),
            axis->label()};
}

// Checks that graph g (altitude, speed, heart rate) is drawn at `places[g]`,
// or not at all when that is empty; that no two graphs share an axis; that
// each fills most of its axis's height; and that no axis without a graph shows
// but the left one.
void expectEachGraphOnItsOwnAxis(const ChartView& view,
                                 const std::array<std::optional<AxisPlace>, 3>& places) {
    QList<const QCPAxis*> used;
    for (int g = 0; g < 3; ++g) {
        const QCPGraph& graph = *view.graph(g);
        const std::optional<AxisPlace>& expected = places[static_cast<std::size_t>(g)];
        if (!expected) {
            EXPECT_EQ(graph.dataCount(), 0) << g;
            continue;
        }
        ASSERT_GT(graph.dataCount(), 0) << g;
        EXPECT_EQ(axisPlaceOf(graph), *expected) << g;
        const QCPAxis* axis = graph.valueAxis();
        EXPECT_TRUE(axis->visible()) << g;
        EXPECT_FALSE(used.contains(axis)) << g << " shares its axis";
        used << axis;
        bool found = false;
        const QCPRange values = graph.getValueRange(found);
        ASSERT_TRUE(found) << g;
        EXPECT_TRUE(axis->range().contains(values.lower) && axis->range().contains(values.upper))
            << g;
        if (values.size() > 0) {
            EXPECT_GE(values.size() / axis->range().size(), 0.5) << g << " is drawn flat";
        }
    }
    for (QCPAxis* axis : view.axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
        if (!used.contains(axis)) {
            EXPECT_EQ(axis->visible(), axis == view.yAxis) << axis->label().toStdString();
        }
    }
}

// Ticked one after another, altitude, speed and heart rate each get an axis
// of their own that names them and their unit, in both unit systems, and
// heart rate keeps the height of its axis whatever the altitudes are.
TEST_F(TrackChartTest, EachTickedSeriesHasAnAxisOfItsOwnNamingItsUnit) {
    using Places = std::array<std::optional<AxisPlace>, 3>;
    const AxisPlace left{QCPAxis::atLeft, 0, {}};
    const AxisPlace right{QCPAxis::atRight, 0, {}};
    const AxisPlace outerRight{QCPAxis::atRight, 1, {}};
    const auto titled = [](AxisPlace place, const char* title) {
        place.title = title;
        return place;
    };

    clickButton("cbPathAltitude");
    clickButton("cbPathHRM");
    ASSERT_FALSE(fm.cbPathAltitude.checked() || fm.cbPathSpeed.checked() || fm.cbPathHRM.checked());
    expectEachGraphOnItsOwnAxis(*view, Places{});

    const struct {
        const char* box;
        Places places;
    } ticks[] = {
        {"cbPathAltitude", {titled(left, "Altitude (m)"), std::nullopt, std::nullopt}},
        {"cbPathSpeed",
         {titled(left, "Altitude (m)"), titled(right, "Speed (km/h)"), std::nullopt}},
        {"cbPathHRM",
         {titled(left, "Altitude (m)"), titled(right, "Speed (km/h)"),
          titled(outerRight, "HR (bpm)")}},
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.box);
        clickButton(tick.box);
        expectEachGraphOnItsOwnAxis(*view, tick.places);
    }
    EXPECT_EQ(legend(), QStringList({"Altitude", "Speed", "Heart rate"}));
    const QCPRange metricHeartRate = view->graph(2)->valueAxis()->range();
    saveScreenshot(window, "chart-three-axes-metric");

    clickButton("rbImperial");
    ASSERT_TRUE(fm.rbImperial.checked());
    expectEachGraphOnItsOwnAxis(*view,
                                {titled(left, "Altitude (ft)"), titled(right, "Speed (mile/h)"),
                                 titled(outerRight, "HR (bpm)")});
    EXPECT_EQ(view->graph(2)->valueAxis()->range(), metricHeartRate) << "beats are not converted";
    EXPECT_EQ(view->graph(2)->data()->at(6)->value, 146);
    EXPECT_NEAR(view->graph(0)->data()->at(6)->value, 460 / 0.3048, 0.01);
    saveScreenshot(window, "chart-three-axes-imperial");

    clickButton("cbPathSpeed");
    expectEachGraphOnItsOwnAxis(
        *view, {titled(left, "Altitude (ft)"), std::nullopt, titled(right, "HR (bpm)")});
    clickButton("cbPathSpeed");
    EXPECT_EQ(legend(), QStringList({"Altitude", "Speed", "Heart rate"})) << "in the same order";
}

// Tracks compared against distance keep the axes: every graph is drawn on
// the axis that names its series.
TEST_F(TrackChartTest, ComparedTracksDrawEachSeriesOnTheAxisNamingIt) {
    clickButton("cbPathSpeed");
    ASSERT_TRUE(fm.cbPathAltitude.checked() && fm.cbPathSpeed.checked() && fm.cbPathHRM.checked());
    compareFirstTwoTracks(ChartX::Distance);

    const std::pair<QString, QString> titles[] = {
        {"Altitude", "Altitude (m)"}, {"Speed", "Speed (km/h)"}, {"Heart rate", "HR (bpm)"}};
    int compared = 0;
    for (int g = 3; g < view->graphCount(); ++g) {
        const QCPGraph* graph = view->graph(g);
        for (const auto& [series, title] : titles) {
            if (graph->name().endsWith(series)) {
                EXPECT_EQ(graph->valueAxis()->label(), title) << graph->name().toStdString();
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 6) << "three series of two tracks";
}

TEST_F(TrackChartTest, TheCrosshairFollowsTheMouseAndMovesTheSharedPoint) {
    chooseX(ChartX::Distance);
    moveMouseTo(7.2 * 0.1113);
    EXPECT_EQ(window.trackFocus().place(), (TrackFocus::Place{0, 7}));
    ASSERT_TRUE(chart->crosshair().key());
    EXPECT_NEAR(*chart->crosshair().key(), 7 * 0.1113, 0.001) << "on the nearest point";
    const QString readout = chart->crosshair().readout();
    EXPECT_EQ(readout.toStdString(),
              "Walk: " + fm.gridTrack.cell(0, 8) + "   0.779 km   470 m   6.7 km/h   147 bpm");
    auto* title = qobject_cast<QCPTextElement*>(view->plotLayout()->element(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text().toStdString(), "Walk");
    saveScreenshot(window, "chart-against-distance");

    moveMouseTo(19.9 * 0.1113);
    EXPECT_EQ(window.trackFocus().place(), (TrackFocus::Place{0, 20}));
    EXPECT_TRUE(chart->crosshair().readout().contains("2.226 km   600 m"));
}

TEST_F(TrackChartTest, TheCrosshairGoesWhereTheSharedPointMovesFromElsewhere) {
    chooseX(ChartX::ElapsedTime);
    const QObject map;
    window.trackFocus().moveTo({0, 12}, &map);
    ASSERT_TRUE(chart->crosshair().key());
    EXPECT_EQ(*chart->crosshair().key(), 720);
    EXPECT_TRUE(chart->crosshair().readout().contains("1.336 km   520 m"));

    window.trackFocus().moveTo({5, 3}, &map);
    EXPECT_EQ(*chart->crosshair().key(), 720) << "a track the chart does not draw";
    window.trackFocus().moveTo({0, 21}, &map);
    EXPECT_EQ(*chart->crosshair().key(), 720) << "a point past the track's end";
}

// The point grid and the chart leave out a store row without a time; the
// shared point still names the track's own point.
TEST_F(TrackChartTest, ARowWithoutATimeShiftsTheChartedPointsAgainstTheTracksPoints) {
    const int first = fm.trackWorkspace.rowsOfTrack(0).first;
    fm.trackWorkspace.trackStore.setCell(0, first + 3, "");
    fm.pgctlMain.setActivePage(fm.sheetTrack);
    clickTrack(1);
    clickTrack(0);
    fm.pgctlMain.setActivePage(fm.sheetData);
    ASSERT_TRUE(waitFor([this] { return view->graph(0)->dataCount() == 20; }));

    moveMouseTo(7);
    EXPECT_EQ(window.trackFocus().place(), (TrackFocus::Place{0, 8}));
    const QObject map;
    window.trackFocus().moveTo({0, 12}, &map);
    ASSERT_TRUE(chart->crosshair().key());
    EXPECT_EQ(*chart->crosshair().key(), 11);
    window.trackFocus().moveTo({0, 3}, &map);
    EXPECT_EQ(*chart->crosshair().key(), 11) << "the point without a time is not charted";
}

TEST_F(TrackChartTest, SeveralSelectedTracksAreComparedAgainstElapsedTimeOrDistance) {
    fm.pgctlMain.setActivePage(fm.sheetTrack);
    clickTrack(0);
    clickTrack(1, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this] {
        return window.trackFocus().tracks() == QList<int>({1, 0});
    })) << "the track shown last comes first";
    fm.pgctlMain.setActivePage(fm.sheetData);

    chooseX(ChartX::Distance);
    EXPECT_EQ(legend(), QStringList({"Ride \u2014 Altitude", "Ride \u2014 Heart rate",
                                     "Walk \u2014 Altitude", "Walk \u2014 Heart rate"}));
    ASSERT_EQ(chart->tracks().size(), 2u);
    const QCPGraph* ride = view->graph(3);
    const QCPGraph* walk = view->graph(5);
    EXPECT_EQ(ride->dataCount(), 11);
    EXPECT_EQ(walk->dataCount(), 21);
    EXPECT_NEAR(ride->data()->at(10)->key, walk->data()->at(20)->key, 0.001) << "equal distance";
    EXPECT_NE(ride->pen().color(), walk->pen().color());
    EXPECT_EQ(view->graph(0)->dataCount(), 0) << "the shown track is drawn once";

    moveMouseTo(5 * 0.2226);
    EXPECT_EQ(window.trackFocus().place(), (TrackFocus::Place{1, 5}));
    const QStringList lines = chart->crosshair().readout().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Ride: ") &&
                lines[0].contains("1.113 km   550 m   13.4 km/h   115 bpm"));
    EXPECT_TRUE(lines[1].startsWith("Walk: ") &&
                lines[1].contains("1.113 km   500 m   6.7 km/h   150 bpm"));
    saveScreenshot(window, "chart-two-tracks");

    chooseX(ChartX::TimeOfDay);
    EXPECT_EQ(legend(), QStringList({"Altitude", "Heart rate"})) << "one track";
    EXPECT_EQ(view->graph(0)->dataCount(), 11);

    fm.pgctlMain.setActivePage(fm.sheetTrack);
    clickTrack(0);
    EXPECT_TRUE(waitFor([this] { return window.trackFocus().tracks() == QList<int>({0}); }));
}

TEST_F(TrackChartTest, SavesTheChartAsPngOrSvgOrSaysWhyNot) {
    chooseX(ChartX::Distance);
    moveMouseTo(3 * 0.1113);
    auto* save = window.findChild<QPushButton*>("btnSaveChart");
    ASSERT_NE(save, nullptr);

    const std::string png = dir.file("chart.png");
    dialogs.saveNames.push_back(png);
    QTest::mouseClick(save, Qt::LeftButton);
    QImage picture(QString::fromStdString(png));
    EXPECT_EQ(picture.size(), view->size());

    const std::string svg = dir.file("chart.svg");
    dialogs.saveNames.push_back(svg);
    QTest::mouseClick(save, Qt::LeftButton);
    QSvgRenderer drawing(QString::fromStdString(svg));
    EXPECT_TRUE(drawing.isValid());
    EXPECT_EQ(drawing.viewBox(), QRect(QPoint(0, 0), view->size()));
    EXPECT_TRUE(dialogs.messages.empty());

    const struct {
        std::string path;
        const char* reason;
    } refusals[] = {{dir.file("missing/chart.png"), ": "},
                    {dir.file("chart.bmp"), ": the chart is saved as a .png or .svg file"}};
    for (const auto& [refused, reason] : refusals) {
        dialogs.saveNames.push_back(refused);
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_FALSE(dialogs.messages.empty()) << refused;
        EXPECT_TRUE(dialogs.messages.back().text.starts_with(refused + reason))
            << dialogs.messages.back().text;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(refused)));
    }
    dialogs.saveNames.push_back(std::nullopt);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 2u) << "cancelled";
}

// The cadence of each point of each segment of a GPX file, read line by line
// apart from the program's reader: a point without a position is left out,
// a point without cadence is empty.
std::vector<std::vector<std::optional<double>>> cadencesBySegment(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::vector<std::optional<double>>> segments;
    const std::regex cadence("<gpxtpx:cad>([0-9.]+)</gpxtpx:cad>");
    for (std::string line; std::getline(file, line);) {
        std::smatch m;
        if (line.starts_with("<trkseg>")) {
            segments.emplace_back();
        } else if (line.starts_with("<trkpt lat=") && !segments.empty()) {
            segments.back().push_back(std::regex_search(line, m, cadence)
                                          ? std::optional(std::stod(m[1]))
                                          : std::nullopt);
        }
    }
    return segments;
}

// Another device's hike, 5 Hz with cadence, power and temperature, in two
// segments an hour apart, opened with the Open button: each segment is a
// track of the list, and its sensor channels are offered on the Data page.
class SensorChartTest : public TrackChartTest {
  protected:
    void SetUp() override {
        TrackChartTest::SetUp();
        openWithTheButton(hike);
        fm.pgctlMain.setActivePage(fm.sheetData);
        ASSERT_TRUE(waitFor([this] { return box("chartCadence")->isEnabled(); }));
    }

    void openWithTheButton(const std::string& path) {
        fm.pgctlMain.setActivePage(fm.sheetTrack);
        dialogs.openNames = {path};
        QTest::mouseClick(window.widgetFor("btnOpenTrackFile"), Qt::LeftButton);
        ASSERT_TRUE(dialogs.openNames.empty());
    }

    QCheckBox* box(const char* name) { return window.findChild<QCheckBox*>(name); }

    void clickBox(const char* name) {
        QCheckBox* checkBox = box(name);
        ASSERT_NE(checkBox, nullptr) << name;
        QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(8, checkBox->height() / 2));
    }

    std::vector<const QCPGraph*> graphsNamed(const QString& name) const {
        std::vector<const QCPGraph*> found;
        for (int g = 0; g < view->graphCount(); ++g) {
            if (view->graph(g)->name().endsWith(name) && view->graph(g)->dataCount() > 0) {
                found.push_back(view->graph(g));
            }
        }
        return found;
    }

    // The values of a graph's points, empty at a gap.
    static std::vector<std::optional<double>> valuesOf(const QCPGraph& graph) {
        std::vector<std::optional<double>> values;
        for (auto at = graph.data()->constBegin(); at != graph.data()->constEnd(); ++at) {
            values.push_back(std::isnan(at->value) ? std::nullopt : std::optional(at->value));
        }
        return values;
    }

    const std::string hike = std::string(TRAMOR_DEVICES_DIR) + "/hand/hike-two-segments.gpx";
};

TEST_F(SensorChartTest, ACadenceTickedIsDrawnOnAnAxisOfItsOwnWithTheFilesValues) {
    const auto cadences = cadencesBySegment(hike);
    ASSERT_EQ(cadences.size(), 2u);
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2) << "a track for each segment";
    for (const char* name : {"chartCadence", "chartPower", "chartTemperature"}) {
        EXPECT_TRUE(box(name)->isEnabled()) << name;
        EXPECT_FALSE(box(name)->isChecked()) << name;
    }
    EXPECT_EQ(box("chartCadence")->text(), "Cadence");
    QWidget* controls = window.findChild<QWidget*>("chartControls");
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->parentWidget()->rect().contains(controls->geometry()))
        << "the row of the chart's controls fits its box";
    EXPECT_TRUE(graphsNamed("Cadence").empty()) << "drawn only once ticked";

    clickBox("chartCadence");
    ASSERT_TRUE(box("chartCadence")->isChecked());
    std::vector<const QCPGraph*> drawn = graphsNamed("Cadence");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(valuesOf(*drawn[0]), cadences[0]) << "the first segment, point by point";
    const QCPAxis* axis = drawn[0]->valueAxis();
    EXPECT_EQ(axis->label(), "Cadence (rpm)");
    EXPECT_TRUE(axis->visible());
    EXPECT_EQ(axis->axisType(), QCPAxis::atRight);
    for (const QCPGraph* other : graphsNamed("")) {
        EXPECT_TRUE(other == drawn[0] || other->valueAxis() != axis) << "an axis of its own";
    }
    EXPECT_TRUE(axis->range().contains(60) && axis->range().contains(64));
    moveMouseTo(5);
    EXPECT_TRUE(chart->crosshair().readout().endsWith("105 bpm   60 rpm   185 W   12.5 \u00b0C"))
        << chart->crosshair().readout().toStdString();
    saveScreenshot(window, "chart-cadence");

    // The second segment, chosen in the list, is the other half of the file's values.
    fm.pgctlMain.setActivePage(fm.sheetTrack);
    clickTrack(1);
    fm.pgctlMain.setActivePage(fm.sheetData);
    ASSERT_TRUE(waitFor([&] {
        drawn = graphsNamed("Cadence");
        return drawn.size() == 1 && drawn[0]->dataCount() == static_cast<int>(cadences[1].size());
    }));
    EXPECT_EQ(valuesOf(*drawn[0]), cadences[1]);

    clickBox("chartCadence");
    EXPECT_TRUE(graphsNamed("Cadence").empty());
    EXPECT_FALSE(axis->visible());
}

// Both segments compared: each is drawn apart, so no line joins the last
// point of the first to the first of the second across the hour between them.
TEST_F(SensorChartTest, TheSegmentsComparedAreSeparateLines) {
    const auto cadences = cadencesBySegment(hike);
    clickBox("chartPower");
    clickBox("chartTemperature");
    compareFirstTwoTracks(ChartX::ElapsedTime);
    for (const QString channel : {"Power", "Temperature"}) {
        SCOPED_TRACE(channel.toStdString());
        const std::vector<const QCPGraph*> drawn = graphsNamed("Hike \u2014 " + channel);
        ASSERT_EQ(drawn.size(), 2u);
        std::set<int> counts;
        for (const QCPGraph* graph : drawn) {
            counts.insert(graph->dataCount());
            bool found = false;
            EXPECT_LT(graph->getKeyRange(found).upper, 60) << "no step across the hour";
        }
        EXPECT_EQ(counts, (std::set<int>{static_cast<int>(cadences[0].size()),
                                         static_cast<int>(cadences[1].size())}));
        EXPECT_NE(drawn[0]->pen().color(), drawn[1]->pen().color());
    }
    saveScreenshot(window, "chart-segments-power-temperature");
}

// A track without sensor values offers none: the boxes are cleared and
// disabled, as the HRM box is for a track without heart rates.
TEST_F(SensorChartTest, ATrackWithoutSensorValuesOffersNone) {
    clickBox("chartCadence");
    ASSERT_FALSE(graphsNamed("Cadence").empty());
    openWithTheButton(dir.write("two.gpx", twoTracks()));
    fm.pgctlMain.setActivePage(fm.sheetData);
    ASSERT_TRUE(waitFor([this] { return !box("chartCadence")->isEnabled(); }));
    for (const char* name : {"chartCadence", "chartPower", "chartTemperature"}) {
        EXPECT_FALSE(box(name)->isEnabled()) << name;
        EXPECT_FALSE(box(name)->isChecked()) << name;
    }
    EXPECT_TRUE(graphsNamed("Cadence").empty());
}

// The boxes and the axis are named from the language file.
TEST_F(SensorChartTest, TheChannelsAreNamedInTheLanguageChosen) {
    fm.process.startDirectory = TRAMOR_BIN_DIR;
    settings.write("Language", "简体中文");
    fm.FillLanguageCombo(false);
    fm.comboLangChange();
    ASSERT_TRUE(waitFor([this] { return box("chartCadence")->text() == "踏频"; }));
    EXPECT_EQ(box("chartPower")->text(), "功率");
    EXPECT_EQ(box("chartTemperature")->text(), "温度");
    clickBox("chartTemperature");
    const std::vector<const QCPGraph*> drawn = graphsNamed("温度");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->valueAxis()->label(), "温度 (\u00b0C)");
    saveScreenshot(window, "chart-temperature-chinese");
}

}  // namespace
}  // namespace tramor::qt
