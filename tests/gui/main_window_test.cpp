/*
 * Drives the main window built over the harness model fm: its pages and named widgets, the Track
 * page after generated tracks are loaded, selection by mouse and keys, the busy cursor, tab order,
 * page changes by Ctrl+Tab, the progress bar, the status icon and the keyboard shortcuts. Each
 * fixture builds a MainWindow from fm; MainWindowTest shows it and waits for it to be exposed
 * before each test, while StatusIconTest never shows it. The tests change either fm's controls or
 * the Qt widgets and read the other side back through widgetFor, so each one checks that the two
 * stay in step.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <optional>

#include "gui_support.h"
#include "qt/main_window.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

class MainWindowTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void decodeFixture() {
        // Loads three tracks of 400, 500 and 600 points; the flags say which of them carry heart
        // rate, here only the second.
        testing_support::loadGeneratedTracks(fm, {400, 500, 600}, {false, true, false});
        // Lets queued updates from the load reach the widgets before the test reads them.
        QCoreApplication::processEvents();
    }

    template <typename Widget>
    Widget* widget(const std::string& name) {
        // qobject_cast gives null for a widget of another type as well as for a missing one, and
        // both are reported with the name.
        auto* found = qobject_cast<Widget*>(window.widgetFor(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString text(const std::string& edit) { return widget<QLineEdit>(edit)->text(); }

    void saveScreenshot(const QString& name) { EXPECT_TRUE(qt::saveScreenshot(window, name)); }

    // Bases are built before members, so fm already exists when the window is built from it.
    MainWindow window{fm};
};

TEST_F(MainWindowTest, BuildsTheWindowWithItsPages) {
    EXPECT_EQ(window.size(), QSize(983, 630));
    auto* pages = widget<QTabWidget>("pgctlMain");
    ASSERT_EQ(pages->count(), 6);
    EXPECT_EQ(pages->tabText(0), "Map");
    EXPECT_EQ(pages->tabText(4), "Track");
    // Tab 5 exists but is hidden, and the Track page at index 4 is shown first.
    EXPECT_FALSE(pages->isTabVisible(5));
    EXPECT_EQ(pages->currentIndex(), 4);
    for (const char* name : {"webMap", "chartAltitude", "gridPlan", "gridPoi", "gridTrackName",
                             "btnDrawMap", "comboTimeZoneTrk", "imgTool", "sbDevice"}) {
        EXPECT_NE(window.widgetFor(name), nullptr) << name;
    }
    EXPECT_FALSE(widget<QProgressBar>("pbarLoading")->isVisible());
}

TEST_F(MainWindowTest, TheTrackPageShowsADecodedImageAndFollowsTheSelection) {
    decodeFixture();
    auto* list = widget<QTableView>("gridTrackName");
    auto* points = widget<QTableView>("gridTrack");
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "Track Name");
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Track1");
    // The colour column shows a swatch instead of the number.
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), "");
    EXPECT_EQ(list->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(255, 0, 0));
    EXPECT_EQ(points->model()->rowCount(), 400);
    EXPECT_EQ(text("edPoints"), "400");
    EXPECT_EQ(text("edStartTime"), "2026/6/14  0:0:0");
    EXPECT_EQ(text("edTotalTime"), "0:33:15");
    EXPECT_TRUE(text("edDistance").endsWith(' '));
    EXPECT_TRUE(widget<QWidget>("btnSaveTrackFile")->isEnabled());

    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCoreApplication::processEvents();
    // fm's grid counts rows from 1, so the second view row is fm row 2.
    EXPECT_EQ(fm.gridTrackName.row(), 2);
    EXPECT_EQ(points->model()->rowCount(), 500);
    EXPECT_EQ(text("edPoints"), "500");
    EXPECT_EQ(points->model()->index(0, 5).data().toString().toStdString(),
              fm.chartValues.heartRateValues[1]);
    // The chart arrays count from 1: a 500-point track fills entries 1 to 500 and leaves 501
    // empty.
    EXPECT_FALSE(fm.chartValues.heartRateValues[500].empty());
    EXPECT_TRUE(fm.chartValues.heartRateValues[501].empty());
    saveScreenshot("track-page");
}

TEST_F(MainWindowTest, TheKeysThatMoveTheSelectionShowTheTrackAsAClickDoes) {
    testing_support::loadGeneratedTracks(fm, {400, 500, 600, 700}, {false, true, false, true});
    QCoreApplication::processEvents();
    auto* list = widget<QTableView>("gridTrackName");
    auto* heartRate = widget<QAbstractButton>("cbPathHRM");
    list->setFocus();
    // Each step gives a key, the fm row it should reach, that track's point count and whether the
    // heart-rate box is enabled.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        int points;
        bool heartRate;
    } steps[] = {
        {Qt::Key_Down, {}, 2, 500, true},
        {Qt::Key_Down, {}, 3, 600, false},
        {Qt::Key_Up, {}, 2, 500, true},
        {Qt::Key_End, Qt::ControlModifier, 4, 700, true},
        {Qt::Key_Home, Qt::ControlModifier, 1, 400, false},
        {Qt::Key_PageDown, {}, 4, 700, true},
        {Qt::Key_PageUp, {}, 1, 400, false},
    };
    for (const auto& step : steps) {
        QTest::keyClick(list, step.key, step.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(fm.gridTrackName.row(), step.row) << step.key;
        EXPECT_EQ(text("edPoints").toInt(), step.points) << step.key;
        EXPECT_EQ(widget<QTableView>("gridTrack")->model()->rowCount(), step.points);
        const auto& altitudes = fm.chartValues.altitudeValues;
        EXPECT_FALSE(altitudes[static_cast<std::size_t>(step.points)].empty()) << step.key;
        EXPECT_TRUE(altitudes[static_cast<std::size_t>(step.points) + 1].empty()) << step.key;
        EXPECT_EQ(heartRate->isEnabled(), step.heartRate) << step.key;
    }
}

TEST_F(MainWindowTest, TheDataPageChartsTheShownTrack) {
    decodeFixture();
    widget<QTabWidget>("pgctlMain")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetData);
    // The altitude series has one point per track point: 400 for the first track.
    EXPECT_EQ(fm.chartAltitude.series()[tracks::kSeriesAltitude].points.size(), 400u);
    EXPECT_EQ(fm.chartAltitude.axis(form::ChartAxis::Left).title, "Altitude (m)");
    fm.cbPathSpeed.click();
    saveScreenshot("data-page");
}

// The shape of the program-wide cursor; the normal one when none is set.
Qt::CursorShape programCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor == nullptr ? Qt::ArrowCursor : cursor->shape();
}

TEST_F(MainWindowTest, WorkShowsTheBusyCursorUntilItIsDone) {
    Qt::CursorShape during = Qt::ArrowCursor;
    // The callback runs while the click is handled, so it sees the cursor during the work; it is
    // gone once the click returns.
    fm.btnOpenTrackFile.onClick = [&during] { during = programCursor(); };
    qobject_cast<QAbstractButton*>(window.widgetFor("btnOpenTrackFile"))->click();
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Timers tick without it, or the cursor would flicker 50 times a second.
    std::optional<Qt::CursorShape> ticked;
    fm.timerCommRead.onTimer = [&ticked] { ticked = programCursor(); };
    // Waits up to 2000 ms for the first tick of the timer.
    ASSERT_TRUE(waitFor([&ticked] { return ticked.has_value(); }, 2000));
    EXPECT_EQ(*ticked, Qt::ArrowCursor);

    // Transfers on timers keep it while their progress bar shows.
    fm.pbarLoading.setVisible(true);
    EXPECT_EQ(programCursor(), Qt::WaitCursor);
    fm.pbarLoading.setVisible(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Tab goes through a page in reading order, out of the grids again and round,
// past the maximum heart rate of the statistics; Draw and Clear All wait for
// the map page.
TEST_F(MainWindowTest, TabMovesThroughTheTrackPageInReadingOrder) {
    decodeFixture();
    widget<QWidget>("btnDownloadFrTramor")->setFocus();
    std::vector<std::string> visited;
    // The focus is recorded before each of the 15 Tab presses; after the last press it is back on
    // the first widget, so the cycle has exactly these 15.
    for (int i = 0; i < 15; ++i) {
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{
                           "btnDownloadFrTramor", "btnOpenTrackFile", "btnSaveTrackFile",
                           "comboTimeZoneTrk", "imgTool", "gridTrackName", "edStartTime",
                           "edEndTime", "edTotalTime", "edDistance", "edMile", "edPoints",
                           "gridTrack", "statsMaxHeartRate", "qt_tabwidget_tabbar"}));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "btnDownloadFrTramor");
}

TEST_F(MainWindowTest, CtrlTabChangesThePageAndPassesThePageWithoutATab) {
    auto* pages = widget<QTabWidget>("pgctlMain");
    widget<QWidget>("gridTrack")->setFocus();
    // From Track at index 4, Ctrl+Tab skips the hidden tab 5 and wraps round to Map at 0;
    // Ctrl+Shift+Tab then skips it again on the way back to 4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([pages] { return pages->currentIndex() == 0; }, 2000));
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetMap);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([pages] { return pages->currentIndex() == 4; }, 2000));
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetTrack);
}

TEST_F(MainWindowTest, TheProgressBarFollowsItsModel) {
    fm.pbarLoading.setVisible(true);
    // The position set on the model shows as the widget's value.
    fm.pbarLoading.setPosition(120);
    auto* bar = widget<QProgressBar>("pbarLoading");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 120);
}

}  // namespace
}  // namespace tramor::qt

namespace tramor::qt {
namespace {

// The window is built but never shown; the icon and tooltip are checked without it.
class StatusIconTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    MainWindow window{fm};
};

TEST_F(StatusIconTest, EachMonitorStateHasItsPictureAndSaysWhatItMeans) {
    auto* device = qobject_cast<QLabel*>(window.widgetFor("sbDevice"));
    ASSERT_NE(device, nullptr);
    const std::pair<const char*, const char*> states[] = {
        {"internet_co", "The map service answers."},
        {"internet_un", "The map service does not answer: the maps show no background."},
        {"device1_co", "The device is connected through its serial port."},
        {"device1_un", "The USB link is not available: the bridge library could not be loaded."},
        {"device2_co", "The device is connected over USB."},
        {"device2_un", "No device was found on USB."},
        {"device3_co", "The device is connected as a drive."}};
    for (const auto& [name, hint] : states) {
        fm.showStatus(fm.sbDevice, name);
        // Every state, whether connected or not, gets a 16 by 16 picture and its own tooltip.
        EXPECT_EQ(device->pixmap().size(), QSize(16, 16)) << name;
        EXPECT_EQ(device->toolTip().toStdString(), hint);
    }
}

// The keys press the buttons of the page shown, as a click would: a page
// without the button takes the Track page's, a disabled button does nothing.
TEST_F(MainWindowTest, ShortcutsPressTheButtonsOfThePageShown) {
    window.activateWindow();
    fm.pgctlMain.setActivePage(fm.sheetMap);
    // One queued cancelled answer: the queue is empty afterwards only if the open dialog was
    // asked.
    dialogs.openNames = {std::nullopt};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.openNames.empty());
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetTrack);

    dialogs.saveNames = {std::nullopt};
    ASSERT_FALSE(fm.btnSaveTrackFile.enabled());
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    // The save button is disabled, so Ctrl+S leaves its queued answer unused.
    EXPECT_EQ(dialogs.saveNames.size(), 1u);
    fm.btnSaveTrackFile.setEnabled(true);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.saveNames.empty());

    fm.pgctlMain.setActivePage(fm.sheetPOI);
    fm.btnOpenPoi.setHint("Open a POI file");
    dialogs.openNames = {std::nullopt};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.openNames.empty());
    // The POI page has its own Open button, so Ctrl+O stays on that page.
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetPOI);
    // The shortcut is added to the button's hint in its tooltip.
    EXPECT_EQ(window.widgetFor("btnOpenPoi")->toolTip().toStdString(),
              fm.btnOpenPoi.hint() + " (Ctrl+O)");
}

}  // namespace
}  // namespace tramor::qt
