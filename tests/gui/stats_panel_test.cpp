// The statistics box of the Track page with a track of known figures.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "fixtures/track_region_writer.h"
#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "open_files.h"
#include "qt/bindings.h"
#include "qt/main_window.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// One point of a generated GPX track: the minute of its timestamp within one fixed hour, latitude
// in degrees, elevation in metres, heart rate in beats per minute.
struct Point {
    int minute;
    double latitude;
    int elevation;
    int heartRate;
};

// Longitude is fixed at 8 and latitude is printed to four decimals; the minute is zero-padded into
// the time, so only 0 to 59 give a valid timestamp.
std::string gpxPoint(const Point& p) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "<trkpt lat=\"%.4f\" lon=\"8.0000\"><ele>%d</ele>"
                  "<time>2026-05-03T08:%02d:00Z</time><extensions><gpxtpx:TrackPointExtension>"
                  "<gpxtpx:hr>%d</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions></trkpt>\n",
                  p.latitude, p.elevation, p.minute, p.heartRate);
    return text;
}

// All points go into a single trkseg, so each call yields a track of one segment.
std::string gpxTrack(const std::string& name, const std::vector<Point>& points) {
    std::string text = "<trk><name>" + name + "</name><trkseg>\n";
    for (const Point& point : points) {
        text += gpxPoint(point);
    }
    return text + "</trkseg></trk>\n";
}

// "Walk": ten minutes north up 100 m at a rate of 150, a five-minute stop at
// 100, then five minutes north down 50 m at 175; every step is 0.001 degree
// of latitude (111 m). The time from a point to the next counts in the zone
// of the first: the step into the stop is one more minute at 150.
// "Short": two points one minute apart, without altitude or heart rate.
std::string knownTracks() {
    // Eleven points at minutes 0 to 10 climb from 47.000 to 47.010 and from 400 to 500 m.
    std::vector<Point> walk;
    double latitude = 47.0;
    for (int minute = 0; minute <= 10; ++minute, latitude += 0.001) {
        walk.push_back({minute, latitude, 400 + 10 * minute, 150});
    }
    // The loop's last increment overshoots by one step; undoing it keeps the stop at 47.010, so
    // the interval from minute 10 to 11 covers no distance.
    latitude -= 0.001;
    // Minutes 11 to 15 stand still: with the step from minute 10 that makes five zero-length
    // minutes, the 0:5:0 of pauses.
    for (int minute = 11; minute <= 15; ++minute) {
        walk.push_back({minute, latitude, 500, 100});
    }
    // Minutes 16 to 20 go on from 47.011 to 47.015 and down from 490 to 450 m; 15 steps of about
    // 111.32 m make 1669.8 m, shown as 1.670 km.
    for (int minute = 16; minute <= 20; ++minute) {
        latitude += 0.001;
        walk.push_back({minute, latitude, 500 - 10 * (minute - 15), 175});
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n" +
           gpxTrack("Walk", walk) +
           "<trk><name>Short</name><trkseg>\n"
           "<trkpt lat=\"47.0000\" lon=\"8.0000\"><time>2026-05-03T09:00:00Z</time></trkpt>\n"
           "<trkpt lat=\"47.0010\" lon=\"8.0000\"><time>2026-05-03T09:01:00Z</time></trkpt>\n"
           "</trkseg></trk>\n</gpx>\n";
}

class StatsPanelTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        // The window keeps the maximum heart rate through fm.settings, so it is pointed at the
        // in-memory store before the window is shown.
        fm.settings = &settings;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Opens the written file as the user would, then makes the Track page holding the box
        // active.
        openOnTheirPages(fm, {dir.write("known.gpx", knownTracks())});
        fm.pgctlMain.setActivePage(fm.sheetTrack);
    }

    // A missing label yields a marker text instead of a null, so the joined comparison fails
    // naming it rather than crashing.
    QString figure(const char* name) {
        auto* label = window.findChild<QLabel*>(QString("stats") + name);
        return label == nullptr ? QString("no label %1").arg(name) : label->text();
    }

    // Waits for the box to show `distance`, then reads every figure.
    std::string figures(const QString& distance) {
        // The box fills in after the track is chosen; waiting for the distance first keeps the
        // other figures from being read half-updated. The result is ignored: on a timeout the
        // comparison of the returned string fails and shows what was there.
        waitFor([&] { return figure("Fulldistance") == distance; });
        QStringList texts;
        // Same order as the expected strings in the tests.
        for (const char* name :
             {"Fulldistance", "Totaltime", "Movingtime", "Pauses", "Averagespeed", "Movingaverage",
              "Maximumspeed", "Ascent", "Descent", "Altitude", "Heartrate", "Averageheartrate",
              "Zone1", "Zone2", "Zone3", "Zone4", "Zone5"}) {
            texts << figure(name);
        }
        return texts.join(" | ").toStdString();
    }

    // The unit buttons sit on the Data page, so it is made active for the click and the Track page
    // is brought back for reading the box.
    void clickUnits(const char* radioButton) {
        fm.pgctlMain.setActivePage(fm.sheetData);
        auto* button = qobject_cast<QRadioButton*>(window.widgetFor(radioButton));
        ASSERT_NE(button, nullptr);
        // A real mouse click inside the button, 8 pixels from its left edge, goes through the
        // button's own handling rather than setting its state directly.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        fm.pgctlMain.setActivePage(fm.sheetTrack);
    }

    // Declared before window so that the window, which works through fm and its pointer to
    // settings, is destroyed first.
    testing_support::TempDir dir;
    form::MemorySettings settings;
    MainWindow window{fm};
};

TEST_F(StatsPanelTest, ShowsTheFiguresOfTheShownTrackInBothUnitSystems) {
    // 1.670 km in 20 min is 5.0 km/h, in the 15 moving minutes 6.7 km/h, as is one 111 m step a
    // minute. 144 bpm is the plain mean of the 21 points, (11×150 + 5×100 + 5×175) / 21 = 144.05.
    // At the default maximum 190: 5 min at 100 in zone 1, 11 at 150 in zone 3, 4 at 175 in zone 5.
    // Durations show unpadded minutes and seconds.
    EXPECT_EQ(figures("1.670 km"),
              "1.670 km | 0:20:0 | 0:15:0 | 0:5:0 | 5.0 km/h | 6.7 km/h | 6.7 km/h | "
              "100 m | 50 m | 400 to 500 m | 100 to 175 bpm | 144 bpm | "
              "0:5:0 | 0:0:0 | 0:11:0 | 0:0:0 | 0:4:0");
    EXPECT_TRUE(saveScreenshot(window, "stats-panel-metric"));

    // Same figures converted: 1669.8 m is 1.038 mi, 100 m is 328 ft, 400 to 500 m is 1312 to 1640
    // ft; heart rates and durations do not change.
    clickUnits("rbImperial");
    ASSERT_TRUE(fm.rbImperial.checked());
    EXPECT_EQ(figures("1.038 mi"),
              "1.038 mi | 0:20:0 | 0:15:0 | 0:5:0 | 3.1 mph | 4.2 mph | 4.2 mph | "
              "328 ft | 164 ft | 1312 to 1640 ft | 100 to 175 bpm | 144 bpm | "
              "0:5:0 | 0:0:0 | 0:11:0 | 0:0:0 | 0:4:0");
    EXPECT_TRUE(saveScreenshot(window, "stats-panel-imperial"));

    clickUnits("rbMetric");
    // Only the distance is checked on the way back; seeing the km text already shows the switch
    // took effect.
    EXPECT_EQ(figures("1.670 km").substr(0, 8), "1.670 km");
}

TEST_F(StatsPanelTest, FollowsTheTrackChosenInTheList) {
    // Waits for the first track's figures so the change to the second is seen as a change.
    figures("1.670 km");
    // Rows count from 1: row 2 is the track "Short".
    fm.gridTrackName.click(2);
    // One 0.001-degree step in one minute: 0.111 km, 6.7 km/h, no pause. Without altitude, ascent
    // and descent read 0 m while altitude, heart rate and zones read "-".
    EXPECT_EQ(figures("0.111 km"),
              "0.111 km | 0:1:0 | 0:1:0 | 0:0:0 | 6.7 km/h | 6.7 km/h | 6.7 km/h | 0 m | 0 m | "
              "- | - | - | - | - | - | - | -");
    fm.gridTrackName.click(1);
    EXPECT_EQ(figures("1.670 km").substr(0, 8), "1.670 km");
}

// The zones are parts of the maximum heart rate typed at the bottom of the
// box, which is kept for the next start.
TEST_F(StatsPanelTest, TheZonesFollowTheMaximumHeartRateTypedInTheBox) {
    figures("1.670 km");
    auto* maximum = window.findChild<QSpinBox*>("statsMaxHeartRate");
    ASSERT_NE(maximum, nullptr);
    // 190 is the maximum when nothing is stored.
    EXPECT_EQ(maximum->value(), 190);

    // Double-click, select all and typing replace the value by keyboard input as a user would, so
    // the spin box's own signals drive the update.
    QTest::mouseDClick(maximum, Qt::LeftButton, {}, QPoint(10, maximum->height() / 2));
    QTest::keyClick(maximum, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(maximum, "160");
    // Zone 5 reaching 0:15:0 shows the new maximum is applied. At 160 the bounds are 80, 96, 112,
    // 128 and 144: 100 bpm falls in zone 2 for 5 min, and both 150 and 175 pass 144, giving zone 5
    // the 11 + 4 minutes.
    ASSERT_TRUE(waitFor([&] { return figure("Zone5") == "0:15:0"; }));
    const std::string shown = figures("1.670 km");
    ASSERT_NE(shown.find("144 bpm"), std::string::npos) << shown;
    // Everything from the average heart rate on; the figures before it do not depend on the
    // maximum.
    EXPECT_EQ(shown.substr(shown.find("144 bpm")),
              "144 bpm | 0:0:0 | 0:5:0 | 0:0:0 | 0:0:0 | 0:15:0");
    QStringList zoneNames;
    // The zone names carry their bounds, so they are found by their text rather than by object
    // name.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().startsWith("Zone")) {
            zoneNames << label->text();
        }
    }
    // Each bound is a tenth of 160 above the previous: 50 to 90 percent of the maximum.
    EXPECT_EQ(zoneNames.join(", ").toStdString(),
              "Zone 1 (80-96), Zone 2 (96-112), Zone 3 (112-128), Zone 4 (128-144), Zone 5 (144+)");
    EXPECT_EQ(settings.read("MaxHeartRate"), "160");

    // A second window on the same harness reads the stored value back, as a next start would.
    MainWindow next{fm};
    EXPECT_EQ(next.findChild<QSpinBox*>("statsMaxHeartRate")->value(), 160);
}

TEST_F(StatsPanelTest, SitsBesideThePointGridWithoutCoveringAnyControl) {
    QWidget* panel = window.findChild<QWidget*>("statsPanel");
    ASSERT_NE(panel, nullptr);
    QWidget* page = panel->parentWidget();
    // Checked at the window's starting size and again after growing it.
    for (const QSize size : {window.size(), window.size() + QSize(317, 211)}) {
        window.resize(size);
        // Lets the layout settle after the resize before geometries are read.
        QTest::qWait(50);
        EXPECT_TRUE(page->rect().contains(panel->geometry()));
        // Only the page's direct children share the coordinate system of the panel's geometry.
        for (QWidget* sibling : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling != panel && sibling->isVisible()) {
                EXPECT_FALSE(sibling->geometry().intersects(panel->geometry()))
                    << sibling->objectName().toStdString();
            }
        }
        // Top and height match the point grid, so the box sits level beside it.
        EXPECT_EQ(panel->geometry().top(), window.widgetFor("gridTrack")->geometry().top());
        EXPECT_EQ(panel->height(), window.widgetFor("gridTrack")->height());
        // A minimum size hint larger than the shown size would mean some figure's text is clipped.
        EXPECT_LE(panel->minimumSizeHint().width(), panel->width()) << "a figure is cut";
        EXPECT_LE(panel->minimumSizeHint().height(), panel->height()) << "a figure is cut";
    }
}

// A device track, ten seconds a point along the meridian of 8 E: ten steps
// of 0.0005 degree (55.7 m) at 20 km/h, ten points standing while the
// position wanders 0.0001 degree (11.1 m) to and fro, then five steps more.
sim::FixtureTrack trackWithAStand() {
    using namespace std::chrono;
    sim::FixtureTrack track;
    const sys_seconds start = sys_days(2026y / May / 3) + hours(8);
    const auto add = [&track, start](double latitude, double speedKmh) {
        // Index × 10 gives a point every ten seconds from the start.
        const auto second = static_cast<int>(track.points.size()) * 10;
        track.points.push_back({start + seconds(second), latitude, 8.0, 400, speedKmh, 0});
    };
    // Eleven points from 47.0000 to 47.0050: ten steps of 55.66 m at 20 km/h.
    for (int step = 0; step <= 10; ++step) {
        add(47.0 + 0.0005 * step, 20);
    }
    // Ten points alternate between 47.0051 and 47.0050, starting north: ten moves of 0.0001
    // degree, about 111.3 m in all, at speed 0.
    for (int stand = 1; stand <= 10; ++stand) {
        add(47.005 + 0.0001 * (stand % 2), 0);
    }
    // Five more steps end at 47.0075, so 15 steps of 0.0005 degree, 835 m, besides the wandering.
    for (int step = 1; step <= 5; ++step) {
        add(47.005 + 0.0005 * step, 20);
    }
    return track;
}

// What the Track Summaries call their distance, in each shipped language.
struct SummaryWords {
    // Value stored under "Language" before the window takes it.
    const char* language;
    const char* name;  // of the test case, in ASCII
    // Expected text of the Track Summaries' distance name, shown whole.
    const char* label;
    // Expected start of the tooltip on that name and on both distance fields.
    const char* hintStart;
};

class TrackDistancesTest : public ::testing::TestWithParam<SummaryWords>,
                           protected testing::FormHarness {
  protected:
    void SetUp() override {
        fm.process.startDirectory = TRAMOR_BIN_DIR;
        // The language is stored and the settings attached before the combo is filled and its
        // change handler run, so the window comes up in that language.
        settings.write("Language", GetParam().language);
        fm.settings = &settings;
        fm.FillLanguageCombo(false);
        fm.comboLangChange();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The track enters through an encoded device track region and the decoder, so its record
        // carries a distance of its own besides the points.
        loadDeviceBuffer(sim::encodeTrackRegion({trackWithAStand()}).bytes);
        fm.decodeTrackImage();
        fm.pgctlMain.setActivePage(fm.sheetTrack);
    }

    template <typename Widget>
    Widget* shown(const char* name) {
        // Records a failure for a missing or hidden widget but still returns it, so the test
        // carries on to report the rest.
        auto* widget = qobject_cast<Widget*>(window.widgetFor(name));
        EXPECT_TRUE(widget != nullptr && widget->isVisible()) << name;
        return widget;
    }

    // The name shown in the Statistics box beside the figure `value`.
    static QLabel* nameBeside(QLabel& value) {
        // The value's place in its parent's grid gives the row; the name is the widget in column 0
        // of that row. The spans written by getItemPosition are not used.
        auto* grid = qobject_cast<QGridLayout*>(value.parentWidget()->layout());
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        grid->getItemPosition(grid->indexOf(&value), &row, &column, &rows, &columns);
        return qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
    }

    form::MemorySettings settings;
    MainWindow window{fm};
};

// The device leaves the wandering of the stand out of the distance it keeps
// with the track; the statistics measure along every point. Both boxes show
// their distance, and each says which one it is.
TEST_P(TrackDistancesTest, EachBoxSaysWhichOfTheTwoDistancesItShows) {
    const SummaryWords& words = GetParam();
    auto* statsValue = window.findChild<QLabel*>("statsFulldistance");
    ASSERT_NE(statsValue, nullptr);
    // Along every point: 835 m of steps plus 111.3 m of wandering makes 0.946 km.
    ASSERT_TRUE(waitFor([&] { return statsValue->text() == "0.946 km"; }))
        << statsValue->text().toStdString();
    QLabel* statsName = nameBeside(*statsValue);
    ASSERT_NE(statsName, nullptr);

    // The device's distance leaves the stand out: 15 × 55.66 m is 0.835 km.
    EXPECT_NEAR(fm.trackWorkspace.trackInfos[0].distanceKm, 15 * 0.05566, 0.0005)
        << "the device's distance is kept in the track's record";
    // The fields show that stored distance, 0.835 km and 0.519 mi, each with a trailing space.
    EXPECT_EQ(shown<QLineEdit>("edDistance")->text(), "0.835 ");
    EXPECT_EQ(shown<QLineEdit>("edMile")->text(), "0.519 ");

    auto* summaryName = shown<QLabel>("lblDistance");
    ASSERT_NE(summaryName, nullptr);
    // The label must show its whole text; kFullTextProperty holds the same text, checked next.
    EXPECT_EQ(summaryName->text().toStdString(), words.label) << "whole, not cut";
    EXPECT_EQ(summaryName->property(kFullTextProperty).toString().toStdString(), words.label);
    for (const char* control : {"lblDistance", "edDistance", "edMile"}) {
        const std::string hint = window.widgetFor(control)->toolTip().toStdString();
        EXPECT_TRUE(hint.starts_with(words.hintStart)) << control << ": " << hint;
    }
    // The statistics name stays "Full distance" in both languages, and its tooltip sets it against
    // the logged distance.
    EXPECT_EQ(statsName->text(), "Full distance");
    for (QLabel* figure : {statsName, statsValue}) {
        EXPECT_TRUE(figure->toolTip().startsWith("The full distance, along every point"));
        EXPECT_TRUE(figure->toolTip().contains("Track Summaries show the logged distance"));
    }
    // Guards that the two boxes never share a name.
    EXPECT_NE(summaryName->text(), statsName->text());
    EXPECT_TRUE(saveScreenshot(window, QString("two-distances-") + words.name));
}

// The ASCII name field becomes the test name, since test names take only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Languages, TrackDistancesTest,
                         ::testing::Values(SummaryWords{"English", "English", "Logged distance",
                                                        "The distance stored with the track"},
                                           SummaryWords{"简体中文", "SimplifiedChinese", "记录距离",
                                                        "随轨迹保存的距离"}),
                         [](const auto& info) { return std::string(info.param.name); });

// "3725" for "1:2:5" or "1:02:05"; other texts as they are.
std::string inSeconds(const std::string& duration) {
    // Any count of digits per part is accepted, so the box's unpadded "0:5:0" and a printed
    // "0:05:00" both become 300.
    std::smatch parts;
    if (!std::regex_match(duration, parts, std::regex(R"((\d+):(\d+):(\d+))"))) {
        // "-", "(hidden)" and other texts come back unchanged and are compared as text.
        return duration;
    }
    return std::to_string(std::stol(parts[1]) * 3600 + std::stol(parts[2]) * 60 +
                          std::stol(parts[3]));
}

// A file's tracks, opened with the Open button: the box shows for each
// track of the list the figures `tramor stats` prints for the file's track it
// is a segment of, from the same points as the file gave them.
class FileFiguresTest : public ::testing::TestWithParam<const char*>,
                        protected testing::FormHarness {
  protected:
    void SetUp() override {
        fm.settings = &settings;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        fm.pgctlMain.setActivePage(fm.sheetTrack);
    }

    void clickOpen(const std::string& path) {
        // The dialog double hands out the queued names; an empty queue afterwards shows the open
        // dialog was asked.
        dialogs.openNames = {path};
        QWidget* open = window.widgetFor("btnOpenTrackFile");
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(dialogs.openNames.empty()) << "the dialog was not asked";
    }

    void clickTrack(int track) {
        auto* list = qobject_cast<QTableView*>(window.widgetFor("gridTrackName"));
        // Clicks the centre of the row's first cell within the viewport, where the table takes its
        // mouse input.
        const QRect cell = list->visualRect(list->model()->index(track, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // Waiting past the double-click interval keeps the next click on a row from being taken as
        // a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }

    // The box's figures under their names, "(hidden)" for a row not shown.
    std::map<std::string, std::string> boxFigures() {
        std::map<std::string, std::string> figures;
        // Every label named "stats…" counts, keyed by the name without its five-letter prefix, so
        // the keys match those printedTracks fills in.
        for (QLabel* label : window.findChildren<QLabel*>()) {
            const QString name = label->objectName();
            if (name.startsWith("stats")) {
                // Hidden rows compare as "(hidden)" whatever text they still hold.
                figures[name.mid(5).toStdString()] =
                    label->isHidden() ? "(hidden)" : label->text().toStdString();
            }
        }
        for (const char* duration :
             {"Totaltime", "Movingtime", "Pauses", "Zone1", "Zone2", "Zone3", "Zone4", "Zone5"}) {
            // Durations are turned to seconds so the box's form equals the printed one; a duration
            // label not found becomes an empty entry.
            figures[duration] = inSeconds(figures[duration]);
        }
        return figures;
    }

    testing_support::TempDir dir;
    form::MemorySettings settings;
    MainWindow window{fm};
};

// One track of `tramor stats`' text: how many segments it has and its
// figures as the box names and writes them.
struct PrintedTrack {
    // From the track's heading; 1 when the heading names no segments.
    int segments = 1;
    std::map<std::string, std::string> figures;
};

// The figures of the box from the lines `tramor stats` prints for one track.
void readPrintedLine(const std::string& line, PrintedTrack& track) {
    // A speed is "-" or a km/h value; a parenthesised note after it is matched but left out.
    const std::string speed = R"((-|[\d.]+ km/h)(?: \([^)]*\))?)";
    const std::string duration = R"((\d+:\d\d:\d\d))";
    std::smatch m;
    auto& f = track.figures;
    // The patterns are tried in turn and only the first match sets figures; lines matching none
    // are ignored.
    if (std::regex_search(line, m, std::regex(R"(^  distance +([\d.]+ km) )"))) {
        f["Fulldistance"] = m[1];
    } else if (std::regex_search(line, m, std::regex("^  total time +" + duration))) {
        f["Totaltime"] = inSeconds(m[1]);
    } else if (std::regex_search(
                   line, m, std::regex("^  moving time +" + duration + ", pauses " + duration))) {
        f["Movingtime"] = inSeconds(m[1]);
        f["Pauses"] = inSeconds(m[2]);
    } else if (std::regex_search(line, m,
                                 std::regex("^  average speed +" + speed + ", moving " + speed))) {
        f["Averagespeed"] = m[1];
        f["Movingaverage"] = m[2];
    } else if (std::regex_search(line, m, std::regex("^  maximum speed +" + speed))) {
        f["Maximumspeed"] = m[1];
    } else if (std::regex_search(line, m,
                                 std::regex(R"(^  ascent +(\d+ m) \(.*\), descent (\d+ m) )"))) {
        f["Ascent"] = m[1];
        f["Descent"] = m[2];
    } else if (std::regex_search(line, m,
                                 std::regex(R"(^  altitude +(-?\d+) m \(.*\) to (-?\d+ m) )"))) {
        // The first altitude loses its unit, giving the box's form, such as "400 to 500 m".
        f["Altitude"] = std::string(m[1]) + " to " + std::string(m[2]);
    } else if (std::regex_search(
                   line, m,
                   std::regex(
                       R"(^  (cadence|power|temperature) +(\S+) (\S+) average, (\S+) highest)"))) {
        std::string name = m[1];
        // Capitalised to the box's names, such as "Cadence"; the figure becomes "average / highest
        // unit".
        name[0] = static_cast<char>(std::toupper(name[0]));
        f[name] = std::string(m[2]) + " / " + std::string(m[4]) + " " + std::string(m[3]);
    } else if (std::regex_search(line, m,
                                 std::regex(R"(^  heart rate +(\d+ to \d+ bpm), average (\d+))"))) {
        f["Heartrate"] = m[1];
        // The printed average lacks the unit the box shows.
        f["Averageheartrate"] = std::string(m[2]) + " bpm";
    } else if (std::regex_search(line, m, std::regex(R"(^  zones \(max 190\))"))) {
        // Only zones printed for a maximum of 190, the box's default, are read; each "  N:
        // h:mm:ss" gives ZoneN in seconds.
        const std::regex zone(R"(  (\d): (\d+:\d\d:\d\d))");
        for (auto at = std::sregex_iterator(line.begin(), line.end(), zone);
             at != std::sregex_iterator(); ++at) {
            f["Zone" + (*at)[1].str()] = inSeconds((*at)[2]);
        }
    }
}

// The tracks of `tramor stats FILE`, run as a process.
std::vector<PrintedTrack> printedTracks(const std::string& path) {
    // The file path is shell-quoted so names with spaces or quotes reach the command whole.
    const testing_support::Command stats = testing_support::run(
        std::string(TRAMOR_CLI) + " stats " + testing_support::shellQuoted(path));
    EXPECT_EQ(stats.exitCode(), 0) << stats.output;
    std::vector<PrintedTrack> tracks;
    std::istringstream lines(stats.output);
    // A heading ends with the point count and, when there are several segments, "in N segments".
    const std::regex head(R"(, track \d+ ".*": \d+ points(?: in (\d+) segments)?$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, head)) {
            tracks.emplace_back();
            // Group 1 matches only when the segments part is present.
            tracks.back().segments = m[1].matched ? std::stoi(m[1]) : 1;
            // What the box shows for what the track lacks.
            auto& f = tracks.back().figures;
            // The box shows a segment count only for more than one segment.
            f["Segments"] = tracks.back().segments > 1 ? m[1].str() : "(hidden)";
            // Defaults for a track without altitude, heart rate or sensors; later lines of the
            // same track overwrite them.
            for (const char* none : {"Altitude", "Heartrate", "Averageheartrate", "Zone1", "Zone2",
                                     "Zone3", "Zone4", "Zone5"}) {
                f[none] = "-";
            }
            for (const char* hidden : {"Cadence", "Power", "Temperature"}) {
                f[hidden] = "(hidden)";
            }
        } else if (!tracks.empty()) {
            readPrintedLine(line, tracks.back());
        }
    }
    return tracks;
}

TEST_P(FileFiguresTest, TheBoxShowsWhatTramorStatsPrintsForEachTrackOfTheFile) {
    const std::string path = std::string(TRAMOR_DEVICES_DIR) + "/" + GetParam();
    const std::vector<PrintedTrack> printed = printedTracks(path);
    ASSERT_FALSE(printed.empty());
    clickOpen(path);
    // held counts rows of the track list: a printed track of N segments fills N consecutive rows,
    // each expected to show the whole track's figures.
    int held = 0;
    for (const PrintedTrack& track : printed) {
        for (int segment = 0; segment < track.segments; ++segment, ++held) {
            SCOPED_TRACE("track " + std::to_string(held) + " of the list");
            ASSERT_LT(held, fm.trackWorkspace.trackCount);
            clickTrack(held);
            // The list's row numbers start at 1.
            ASSERT_EQ(fm.gridTrackName.row(), held + 1);
            const std::string distance = track.figures.at("Fulldistance");
            // Waits for the expected track's distance, then compares the whole map at once.
            ASSERT_TRUE(waitFor([&] { return boxFigures()["Fulldistance"] == distance; }))
                << boxFigures()["Fulldistance"] << " for " << distance;
            EXPECT_EQ(boxFigures(), track.figures);
            auto* scroll = window.findChild<QScrollArea*>("statsScroll");
            ASSERT_NE(scroll, nullptr);
            // The scroll area's content must fit its viewport's width, or a figure is cut.
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
                << "a figure is cut";
        }
    }
    // Every row of the list was matched by a printed segment, with none left over.
    EXPECT_EQ(held, fm.trackWorkspace.trackCount);
    EXPECT_TRUE(saveScreenshot(
        window, QString("stats-of-") + QFileInfo(QString::fromStdString(path)).baseName()));
}

INSTANTIATE_TEST_SUITE_P(OtherDevicesFiles, FileFiguresTest,
                         ::testing::Values("hand/hike-two-segments.gpx",
                                           "hand/watch-run-pauses.kml", "gpxpy/Mojstrovka.gpx",
                                           "gpxpy/korita-zbevnica.gpx"),
                         [](const auto& info) {
                             // Test names allow no '-', so it is replaced by '_' in file base
                             // names.
                             std::string name = QFileInfo(info.param).baseName().toStdString();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace tramor::qt
