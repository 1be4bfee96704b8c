// Editing a plan on the map with the mouse, in the window and the real web
// engine: after every click, double-click and drag on the map and every menu
// command, the grid holds the page's markers in order, and the store that Save
// and Upload read holds the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QWebEngineView>
#include <climits>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>

#include "gui_support.h"
#include "qt/main_window.h"
#include "qt/web_page_host.h"
#include "records/plan_image.h"
#include "testing/form_harness.h"
#include "tracks/cell_format.h"

namespace tramor::qt {
namespace {

// A marker as the user sees it: the middle of its icon in the view, and its position.
struct Marker {
    QPoint icon;
    double lat = 0;
    double lng = 0;
};

struct Row {
    std::string title;
    std::string lat;
    std::string lng;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

std::string describe(const Rows& rows) {
    std::ostringstream text;
    for (const Row& row : rows) {
        text << "[" << row.title << " " << row.lat << " " << row.lng << "] ";
    }
    return text.str();
}

// The rows of a plan grid up to the first one without a title.
Rows rowsOf(const form::StringGrid& grid) {
    Rows rows;
    for (int r = 1; r < grid.rowCount() && !grid.cell(0, r).empty(); ++r) {
        rows.push_back({grid.cell(0, r), grid.cell(1, r), grid.cell(2, r)});
    }
    return rows;
}

// Parameter: the layout of devices that keep many plans (the list is enabled).
class PlanMapEditingTest : public ::testing::TestWithParam<bool>, protected testing::FormHarness {
  protected:
    void SetUp() override {
        fm.gridPlanName.setEnabled(GetParam());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.findChild<QTabWidget*>("pgctlMain")->setCurrentIndex(2);
        fm.pageBridge.LoadPageText(fm.webPlan, mapPageText("planV3"));
        ASSERT_TRUE(waitFor([this] { return fm.webPlan.tag() == 1; }));
        view = window.findChild<QWebEngineView*>("webPlan");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor([this] { return evaluate("tramorHost !== null").toBool(); }));
        QWidget* input = view->focusProxy();
        ASSERT_NE(input, nullptr);
        mouse.emplace(*input);
    }

    QVariant evaluate(const QString& script) { return viewValue(*view, script); }

    std::vector<Marker> markers() {
        const QVariantList found =
            evaluate(
                "markers.map(function (m) {"
                "  var box = m.marker.getElement().getBoundingClientRect();"
                "  var at = m.marker.getLatLng();"
                "  return [box.left + box.width / 2, box.top + box.height / 2, at.lat, at.lng];"
                "})")
                .toList();
        const double zoom = view->zoomFactor();
        std::vector<Marker> result;
        for (const QVariant& entry : found) {
            const QVariantList values = entry.toList();
            result.push_back({QPoint(static_cast<int>(std::lround(values[0].toDouble() * zoom)),
                                     static_cast<int>(std::lround(values[1].toDouble() * zoom))),
                              values[2].toDouble(), values[3].toDouble()});
        }
        return result;
    }

    // The rows the grid must show: the expected titles at the page's positions.
    Rows pageRows() {
        const std::vector<Marker> shown = markers();
        Rows rows;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            rows.push_back({i < titles.size() ? titles[i] : "(no title expected)",
                            tracks::formatDegrees(shown[i].lat, fm.process.decimalSeparator),
                            tracks::formatDegrees(shown[i].lng, fm.process.decimalSeparator)});
        }
        if (shown.size() != titles.size()) {
            rows.push_back({"(" + std::to_string(titles.size()) + " markers expected)", "", ""});
        }
        return rows;
    }

    // The grid equals the page, and the store that Save and Upload read equals the grid.
    void expectInStep(const std::string& step) {
        Rows expected;
        const bool same = waitFor([&] {
            expected = pageRows();
            return rowsOf(fm.gridPlan) == expected;
        });
        ASSERT_TRUE(same) << step << "\n page: " << describe(expected)
                          << "\n grid: " << describe(rowsOf(fm.gridPlan));
        const int n = static_cast<int>(expected.size());
        ASSERT_EQ(fm.plans.planPointCount, n) << step;
        for (int r = n + 1; r < fm.gridPlan.rowCount(); ++r) {
            ASSERT_TRUE(fm.gridPlan.cell(0, r).empty() && fm.gridPlan.cell(1, r).empty())
                << step << ": row " << r << " is left behind";
        }
        const int plan = fm.gridPlanName.row() - 1;
        ASSERT_GE(plan, 0) << step;
        ASSERT_EQ(rowsOf(fm.plans.store(plan)), expected) << step;
        ASSERT_EQ(fm.plans.planInfos[static_cast<std::size_t>(plan)].points(), n) << step;
        ASSERT_TRUE(dialogs.messages.empty()) << step << ": " << dialogs.messages[0].text;
    }

    // Where a click lands on the map and on nothing else: away from the
    // markers, the search box and the map's controls.
    bool onOpenMap(QPoint at, const std::vector<Marker>& shown, std::size_t except) const {
        const QRect open = view->rect().adjusted(70, 70, -70, -50);
        if (!open.contains(at)) {
            return false;
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QPoint apart = shown[i].icon - at;
            if (i != except && std::hypot(apart.x(), apart.y()) < 48) {
                return false;
            }
        }
        return true;
    }
    std::optional<QPoint> openSpot(const std::vector<Marker>& shown,
                                   std::size_t except = SIZE_MAX) {
        std::uniform_int_distribution<int> x(0, view->width() - 1);
        std::uniform_int_distribution<int> y(0, view->height() - 1);
        for (int attempt = 0; attempt < 300; ++attempt) {
            const QPoint at(x(random), y(random));
            if (onOpenMap(at, shown, except)) {
                return at;
            }
        }
        return std::nullopt;
    }
    // A marker whose icon the user can reach: inside the view, clear of the rest.
    std::optional<std::size_t> reachableMarker(const std::vector<Marker>& shown) {
        std::vector<std::size_t> reachable;
        const QRect inside = view->rect().adjusted(40, 60, -40, -40);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (inside.contains(shown[i].icon) && onOpenMap(shown[i].icon, shown, i)) {
                reachable.push_back(i);
            }
        }
        if (reachable.empty()) {
            return std::nullopt;
        }
        return reachable[std::uniform_int_distribution<std::size_t>(0,
                                                                    reachable.size() - 1)(random)];
    }
    int randomRow() {
        return std::uniform_int_distribution<int>(1, static_cast<int>(titles.size()))(random);
    }

    // One step of the user; what it did, for the failure message.
    std::string clickTheMap() {
        const auto at = openSpot(markers());
        if (!at) {
            return "no open spot";
        }
        mouse->clickAt(*at);
        titles.push_back(std::to_string(titles.size()));
        return "click on the map";
    }
    std::string clickAMarker() {
        const std::vector<Marker> shown = markers();
        const auto i = reachableMarker(shown);
        if (!i) {
            return "no marker to click";
        }
        mouse->clickAt(shown[*i].icon);
        return "click on marker " + std::to_string(*i);
    }
    std::string doubleClickAMarker(bool yes) {
        const std::vector<Marker> shown = markers();
        const auto i = reachableMarker(shown);
        if (!i) {
            return "no marker to double-click";
        }
        onModal([yes](QWidget& modal) { pressKey(modal, yes ? Qt::Key_Return : Qt::Key_Escape); });
        mouse->doubleClickAt(shown[*i].icon);
        if (yes) {
            titles.erase(titles.begin() + static_cast<std::ptrdiff_t>(*i));
        }
        // The question has been answered before the page is compared.
        EXPECT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
        return "double-click on marker " + std::to_string(*i) + (yes ? ", Yes" : ", No");
    }
    std::string dragAMarker(bool slow) {
        const std::vector<Marker> shown = markers();
        const auto i = reachableMarker(shown);
        const auto to = i ? openSpot(shown, *i) : std::nullopt;
        if (!to) {
            return "no marker to drag";
        }
        mouse->dragFromTo(shown[*i].icon, *to, slow);
        return std::string(slow ? "slow" : "fast") + " drag of marker " + std::to_string(*i);
    }
    std::string renameARow() {
        const int row = randomRow();
        const std::string title =
            "Pt" + std::to_string(std::uniform_int_distribution<int>(100, 999999999)(random));
        fm.gridPlan.setRow(row);
        dialogs.planNameSteps.push_back([title](form::TdlgPlanName& dlg) {
            dlg.edPlanTitle.setText(title);
            return form::ModalResult::Ok;
        });
        fm.Modify2.click();
        titles[static_cast<std::size_t>(row - 1)] = title;
        return "Modify row " + std::to_string(row) + " to " + title;
    }
    std::string deleteARow() {
        const int row = randomRow();
        fm.gridPlan.setRow(row);
        onModal([](QWidget& modal) { pressKey(modal, Qt::Key_Return); });
        fm.Delete1.click();
        titles.erase(titles.begin() + row - 1);
        return "Delete row " + std::to_string(row);
    }

    MainWindow window{fm};
    QWebEngineView* view = nullptr;
    std::optional<ViewMouse> mouse;
    std::mt19937 random{20240611};
    // The titles the grid must show, in the order of the markers.
    std::vector<std::string> titles;
};

TEST_P(PlanMapEditingTest, TheGridFollowsEveryEditOnTheMap) {
    enum Step {
        Map,
        Marker,
        DoubleYes,
        DoubleNo,
        SlowDrag,
        FastDrag,
        Rename,
        Delete,
        Redraw,
        Clear
    };
    // How often each step comes, in the order of the enumeration.
    std::discrete_distribution<int> next({26, 12, 9, 4, 12, 12, 8, 6, 6, 1});
    for (int i = 0; i < 6; ++i) {
        ASSERT_NO_FATAL_FAILURE(expectInStep(clickTheMap()));
    }
    saveScreenshot(window, "plan-editing-start");
    for (int i = 0; i < 70; ++i) {
        // Halfway the plan is cleared once, and drawn anew from the empty map.
        const Step step = i == 35 ? Clear : titles.empty() ? Map : static_cast<Step>(next(random));
        std::string done;
        switch (step) {
            case Map:
                done = clickTheMap();
                break;
            case Marker:
                done = clickAMarker();
                break;
            case DoubleYes:
            case DoubleNo:
                done = doubleClickAMarker(step == DoubleYes);
                break;
            case SlowDrag:
            case FastDrag:
                done = dragAMarker(step == SlowDrag);
                break;
            case Rename:
                done = renameARow();
                break;
            case Delete:
                done = deleteARow();
                break;
            case Redraw:
                fm.menuRedraw.click();
                done = "Redraw";
                break;
            case Clear: {
                // A plan with changes not kept asks first; the scripted answer is Yes.
                const bool asks = fm.plans.changedSinceKept();
                fm.menuClear.click();
                ASSERT_EQ(dialogs.messages.size(), asks ? 1u : 0u);
                dialogs.messages.clear();
            }
                titles.clear();
                done = "Clear All";
                break;
        }
        ASSERT_NO_FATAL_FAILURE(expectInStep("step " + std::to_string(i) + ": " + done));
    }
    saveScreenshot(window, "plan-editing-end");

    // What an upload or a saved file holds comes back as the grid shows it.
    const Rows shown = rowsOf(fm.gridPlan);
    testing::FormHarness device;
    device.fm.gridPlanName.setEnabled(GetParam());
    const auto encoded = GetParam() ? fm.encodePlanImageV2() : fm.encodePlanImageV1();
    ASSERT_TRUE(encoded.error.empty()) << encoded.error;
    device.loadDeviceBuffer(fm.process.DeviceBuffer);
    if (GetParam()) {
        device.fm.decodePlanImageV2();
    } else {
        device.fm.decodePlanImageV1();
    }
    EXPECT_EQ(rowsOf(device.fm.gridPlan), shown);
}

TEST_P(PlanMapEditingTest, AClickOnAFullPlanIsRefusedWithAWord) {
    for (int row = 1; row <= records::kMaxPlanPoints; ++row) {
        fm.gridPlan.setCell(0, row, "P" + std::to_string(row));
        fm.gridPlan.setCell(1, row, std::to_string(47.0 + (row % 10) * 0.004));
        fm.gridPlan.setCell(2, row, std::to_string(8.5 + (row / 10) * 0.006));
        titles.push_back("P" + std::to_string(row));
    }
    fm.plans.planPointCount = records::kMaxPlanPoints;
    fm.planEditor.DrawPlan();
    ASSERT_TRUE(waitFor([this] { return markers().size() == 50; }));
    const auto at = openSpot(markers());
    ASSERT_TRUE(at);
    mouse->clickAt(*at);
    ASSERT_TRUE(waitFor([this] { return !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages[0].text,
              "The plan already holds 50 points, the most the device keeps. No point was added.");
    dialogs.messages.clear();
    expectInStep("click on a full plan");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlanMapEditingTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "MultiPlan" : "SinglePlan");
                         });

}  // namespace
}  // namespace tramor::qt
