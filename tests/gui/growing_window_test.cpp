// The window grows: grids, maps and the chart take the room, every column
// shows at the smallest size, and the window comes back as it was left.
#include <gtest/gtest.h>

#include <QIcon>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <map>

#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "qt/main_window.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// The least size the window takes. Because showAndSize compares against
// size.expandedTo(kSmallest), each dimension of a request is raised to at least this, so asking
// for 400×300 expects 983×630.
constexpr QSize kSmallest(983, 630);

class GrowingWindowTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Runs before each test builds its MainWindow from fm. It gives the form a start directory and
    // the fixture's settings object, fills the language combo and applies the language, so every
    // window sees the same starting state.
    void SetUp() override {
        fm.process.startDirectory = TRAMOR_BIN_DIR;
        fm.settings = &settings;
        fm.FillLanguageCombo(false);
        fm.comboLangChange();
    }

    // Shows the window, waits until it is exposed, then resizes it and waits until the window
    // reports the requested size raised to kSmallest. The ASSERTs inside this helper only return
    // from the helper, so the calling test goes on after a failure here.
    static void showAndSize(MainWindow& window, QSize size) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(size);
        ASSERT_TRUE(
            waitFor([&window, size] { return window.size() == size.expandedTo(kSmallest); }));
    }

    // Keys each named child's geometry by its object name, keeping only children that widgetFor
    // resolves back to that very widget. geometry() is relative to the parent, so a widget carried
    // along by a moving parent counts as unmoved.
    static std::map<QString, QRect> geometries(MainWindow& window) {
        std::map<QString, QRect> shown;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->objectName().isEmpty() &&
                window.widgetFor(widget->objectName().toStdString()) == widget) {
                shown[widget->objectName()] = widget->geometry();
            }
        }
        return shown;
    }

    // fm.settings points here from SetUp, so this object must outlive every window built over fm.
    form::MemorySettings settings;
};

TEST_F(GrowingWindowTest, GridsMapsAndTheChartTakeWhatTheWindowGrowsBy) {
    MainWindow window{fm};
    showAndSize(window, kSmallest);
    const auto designed = geometries(window);

    // Unequal amounts, so a widget that took the width growth as height, or the reverse, fails.
    constexpr int dx = 317;
    constexpr int dy = 211;
    showAndSize(window, kSmallest + QSize(dx, dy));
    const auto grown = geometries(window);
    // moved is the shift of the top-left corner and widened the added size. For example, gridPlan
    // keeps its width and gains dy in height, while imgTool shifts right by dx at the same size.
    struct Change {
        const char* name;
        QPoint moved;
        QSize widened;
    };
    const Change changes[] = {
        {"pgctlMain", {0, 0}, {dx, dy}},   {"webMap", {0, 0}, {dx, dy}},
        {"webPlan", {0, 0}, {dx, dy}},     {"webPoi", {0, 0}, {dx, dy}},
        {"gridTrack", {0, 0}, {dx, dy}},   {"chartAltitude", {0, 0}, {dx, dy}},
        {"gridPlan", {0, 0}, {0, dy}},     {"gridPoi", {0, 0}, {0, dy}},
        {"cbPathSpeed", {0, dy}, {0, 0}},  {"GroupBox1", {0, dy}, {0, 0}},
        {"imgTool", {dx, 0}, {0, 0}},      {"sbDevice", {dx, 0}, {0, 0}},
        {"gridTrackName", {0, 0}, {0, 0}}, {"btnLoadPlan", {0, 0}, {0, 0}},
        {"GroupBox10", {0, 0}, {0, 0}},    {"comboTimeZone", {0, 0}, {0, 0}},
    };
    for (const Change& change : changes) {
        // at() throws for a name that was not collected; gtest reports this as a failure instead
        // of comparing an empty rect.
        const QRect before = designed.at(change.name);
        const QRect after = grown.at(change.name);
        EXPECT_EQ(after.topLeft(), before.topLeft() + change.moved) << change.name;
        EXPECT_EQ(after.size(), before.size() + change.widened) << change.name;
    }

    // It never gets smaller than designed, and back there it is as designed.
    showAndSize(window, QSize(400, 300));
    // The whole maps are compared, so a widget that appears, disappears or keeps any grown
    // geometry fails too.
    EXPECT_EQ(window.size(), kSmallest);
    EXPECT_EQ(geometries(window), designed);
}

// The inner block destroys the first window after close, before the second one is built over the
// same fm. The reopened window must take the closed size, and fm.clientWidth must hold its width.
TEST_F(GrowingWindowTest, ItOpensAtTheSizeItWasClosedAt) {
    const QSize used = kSmallest + QSize(150, 90);
    {
        MainWindow window{fm};
        showAndSize(window, used);
        window.close();
    }
    MainWindow again{fm};
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.size(), used);
    EXPECT_EQ(fm.clientWidth, used.width());
}

// The widest values each grid holds, many rows deep, fit their columns at the
// smallest size, without a horizontal scroll bar, under a named header.
TEST_F(GrowingWindowTest, EveryColumnShowsAtTheSmallestSize) {
    // Sixty rows hold the widest values each column gets, so the column widths are tested many
    // rows deep. std::max never shrinks a grid, and the row count stays one above the filled row
    // because filling starts at row 1.
    for (int row = 1; row <= 60; ++row) {
        for (form::StringGrid* grid : {&fm.gridPoi, &fm.gridPlan}) {
            grid->setRowCount(std::max(grid->rowCount(), row + 1));
        }
        fm.gridPoi.setCell(0, row, "2026/12/31 23:59:59");
        fm.gridPoi.setCell(1, row, "-89.99999");
        fm.gridPoi.setCell(2, row, "-179.99999");
        // row % 18 cycles the symbol codes 0 through 17.
        fm.gridPoi.setCell(3, row, std::to_string(row % 18));
        fm.gridPlan.setCell(0, row, "Mountain summit");
        fm.gridPlan.setCell(1, row, "-89.99999");
        fm.gridPlan.setCell(2, row, "-179.99999");
    }
    MainWindow window{fm};
    showAndSize(window, kSmallest);
    for (const char* name : {"gridPoi", "gridPlan"}) {
        auto* view = qobject_cast<QTableView*>(window.widgetFor(name));
        ASSERT_NE(view, nullptr);
        // Activating the window and running pending events comes before the scroll bar range is
        // read.
        view->window()->activateWindow();
        QCoreApplication::processEvents();
        // A maximum of 0 leaves no horizontal range to scroll, so every column fits in the view.
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << name;
        for (int col = 0; col < view->model()->columnCount(); ++col) {
            EXPECT_FALSE(view->model()->headerData(col, Qt::Horizontal).toString().isEmpty())
                << name << " " << col;
            // QTableView declares sizeHintForColumn as protected. The cast reaches the public
            // declaration in QAbstractItemView.
            EXPECT_LE(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(col),
                      view->columnWidth(col))
                << name << " " << col;
        }
    }
    auto* poi = qobject_cast<QTableView*>(window.widgetFor("gridPoi"));
    // Model row 6 is grid row 7. 7 % 18 is 7, so the view must show the symbol as "Fuel" with an
    // icon while the grid cell keeps "7".
    const QModelIndex fuel = poi->model()->index(6, 3);
    EXPECT_EQ(poi->model()->headerData(3, Qt::Horizontal).toString(), "Symbol");
    EXPECT_EQ(fuel.data().toString(), "Fuel");
    EXPECT_FALSE(fuel.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(fm.gridPoi.cell(3, 7), "7");
}

// Reads the headers from the model without showing the window.
TEST_F(GrowingWindowTest, TheTrackColumnsNameTheirUnits) {
    MainWindow window{fm};
    auto* view = qobject_cast<QTableView*>(window.widgetFor("gridTrack"));
    ASSERT_NE(view, nullptr);
    QStringList headers;
    for (int col = 0; col < view->model()->columnCount(); ++col) {
        headers << view->model()->headerData(col, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, (QStringList{"Time", "Latitude", "Longitude", "Altitude (m)", "Speed (km/h)",
                                    "HRM (bpm)"}));
}

}  // namespace
}  // namespace tramor::qt
