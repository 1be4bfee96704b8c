// The map pages without a network, in the window and the real web engine: the
// user continues at the start-up question and draws tracks and edits plans on
// maps without a background, which say why they are grey.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QWebEngineView>
#include <cmath>
#include <optional>

#include "gui_support.h"
#include "qt/main_window.h"
#include "qt/web_page_host.h"
#include "testing/form_harness.h"
#include "tracks/cell_format.h"

namespace tramor::qt {
namespace {

// A one-pixel PNG: tiles that load without any server.
constexpr char kLoadingTiles[] =
    "data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGNIWJAAAALEAWGSZ2QtAAAAAElFTkSuQmCC";

constexpr char kNoteShown[] =
    "!document.getElementById('background-note').hidden && "
    "document.getElementById('background-note').getBoundingClientRect().height > 0 ? 1 : 0";

class OfflineMapsTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    static void SetUpTestSuite() {
        MapPageSettings pages;
        // Nothing listens there: no tile can be fetched.
        pages.tileUrl = "http://127.0.0.1:9/{z}/{x}/{y}.png";
        configureMapPages(pages);
    }

    // Starts as the program does with no network reachable; the scripted
    // answer to the question is Continue.
    void SetUp() override {
        fm.pageResource = mapPageText;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        fm.timerShowLogoTimer();
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.back().buttons, form::MessageButtons::CancelTryAgainContinue);
        EXPECT_EQ(fm.process.internetOnline, 0);
        EXPECT_FALSE(fm.terminateRequested);
        dialogs.messages.clear();
        for (form::WebBrowser* browser : {&fm.webMap, &fm.webPlan, &fm.webPoi}) {
            ASSERT_TRUE(waitFor([browser] { return browser->tag() == 1; })) << browser->name();
        }
        ASSERT_TRUE(
            waitFor([this] { return evaluate(fm.webPlan, "tramorHost !== null ? 1 : 0"); }));
    }

    double evaluate(form::WebBrowser& browser, const std::string& expression) {
        return viewValue(view(browser.name().c_str()), QString::fromStdString(expression))
            .toDouble();
    }
    void showPage(int index) { window.findChild<QTabWidget*>("pgctlMain")->setCurrentIndex(index); }
    // Shows the Plan page and waits until its map has the view's size: the
    // page was loaded on a tab not shown, and takes input once it is drawn.
    void showPlanPage() {
        showPage(2);
        QWebEngineView& plan = view("webPlan");
        const auto width = [&] { return std::lround(plan.width() / plan.zoomFactor()); };
        ASSERT_TRUE(waitFor(
            [&] { return std::lround(evaluate(fm.webPlan, "map.getSize().x")) == width(); }));
        QTest::qWait(200);
    }
    QWebEngineView& view(const char* name) { return *window.findChild<QWebEngineView*>(name); }

    // Points from (lat, lng) on, `step` degrees apart, as the shown track.
    void showTrack(double lat, double lng, double step, int points) {
        fm.gridTrack.setRowCount(points + 1);
        for (int r = 1; r <= points; ++r) {
            fm.gridTrack.setCell(
                0, r, "2011/5/3  8:" + std::to_string(r / 60) + ":" + std::to_string(r % 60));
            fm.gridTrack.setCell(1, r, tracks::formatDegrees(lat + r * step, "."));
            fm.gridTrack.setCell(2, r, tracks::formatDegrees(lng + r * step * 2, "."));
        }
    }

    // The whole of what `layer` covers is in the view, and fills at least a
    // quarter of it across or up: the view fits, not merely contains.
    void expectViewFits(form::WebBrowser& browser, const std::string& layer) {
        EXPECT_EQ(evaluate(browser, "map.getBounds().contains(" + layer + ") ? 1 : 0"), 1);
        const double across =
            evaluate(browser, "(" + layer + ").getEast() - (" + layer + ").getWest()") /
            evaluate(browser,
                     "map.getBounds().getEast() - "
                     "map.getBounds().getWest()");
        const double up =
            evaluate(browser, "(" + layer + ").getNorth() - (" + layer + ").getSouth()") /
            evaluate(browser,
                     "map.getBounds().getNorth() - "
                     "map.getBounds().getSouth()");
        EXPECT_GT(std::max(across, up), 0.25);
    }

    // The middle of marker i's icon in the Plan view.
    QPoint markerIcon(int i) {
        const std::string box =
            "markers[" + std::to_string(i) + "].marker.getElement().getBoundingClientRect()";
        const double zoom = view("webPlan").zoomFactor();
        return QPoint(
            static_cast<int>(std::lround(evaluate(fm.webPlan, box + ".left + 16") * zoom)),
            static_cast<int>(std::lround(evaluate(fm.webPlan, box + ".top + 16") * zoom)));
    }
    int markerCount() { return static_cast<int>(evaluate(fm.webPlan, "markers.length")); }

    // The grid holds the page's markers at their positions.
    bool gridFollowsThePage() {
        const int n = markerCount();
        if (fm.plans.planPointCount != n || !fm.gridPlan.cell(0, n + 1).empty()) {
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const std::string at = "markers[" + std::to_string(i) + "].getPosition()";
            if (fm.gridPlan.cell(1, i + 1) !=
                    tracks::formatDegrees(evaluate(fm.webPlan, at + ".lat()"), ".") ||
                fm.gridPlan.cell(2, i + 1) !=
                    tracks::formatDegrees(evaluate(fm.webPlan, at + ".lng()"), ".")) {
                return false;
            }
        }
        return true;
    }

    MainWindow window{fm};
};

TEST_F(OfflineMapsTest, ContinueGivesMapPagesThatSayTheyHaveNoBackground) {
    EXPECT_TRUE(window.widgetFor("btnDrawMap")->isEnabled());
    const std::pair<int, form::WebBrowser*> pages[] = {
        {0, &fm.webMap}, {2, &fm.webPlan}, {3, &fm.webPoi}};
    for (auto [index, browser] : pages) {
        showPage(index);
        EXPECT_EQ(evaluate(*browser, "map !== null ? 1 : 0"), 1) << browser->name();
        EXPECT_TRUE(waitFor([&] { return evaluate(*browser, kNoteShown) == 1; }))
            << browser->name();
    }
    showPage(0);
    EXPECT_TRUE(saveScreenshot(window, "offline-map-page"));

    // Tiles that load take the note away.
    fm.webMap.host()->runScript("L.tileLayer('" + std::string(kLoadingTiles) + "').addTo(map);");
    EXPECT_TRUE(waitFor([this] { return evaluate(fm.webMap, kNoteShown) == 0; }));
}

TEST_F(OfflineMapsTest, DrawFitsTheWholeTrackIntoTheView) {
    struct Case {
        const char* what;
        double step;
        bool closest;
    };
    // A ride of some 100 km runs far off a view centred on its start; a walk
    // of a few hundred metres is shown no closer than zoom 13.
    for (const Case& c : {Case{"long track", 0.002, false}, Case{"short track", 0.00001, true}}) {
        fm.btnClearMap.click();
        showTrack(47.0, 8.0, c.step, 300);
        // Drawn from the Track page, while the Map page is not shown.
        showPage(4);
        QTest::mouseClick(window.widgetFor("btnDrawMap"), Qt::LeftButton);
        ASSERT_EQ(evaluate(fm.webMap, "drawnTracks.length"), 1) << c.what;
        ASSERT_EQ(window.findChild<QTabWidget*>("pgctlMain")->currentIndex(), 0) << c.what;
        QTest::qWait(300);
        SCOPED_TRACE(c.what);
        if (c.closest) {
            EXPECT_EQ(evaluate(fm.webMap, "map.getZoom()"), 13);
            EXPECT_EQ(evaluate(fm.webMap,
                               "map.getBounds().contains(drawnTracks[0].getBounds())"
                               " ? 1 : 0"),
                      1);
        } else {
            EXPECT_LT(evaluate(fm.webMap, "map.getZoom()"), 13);
            expectViewFits(fm.webMap, "drawnTracks[0].getBounds()");
        }
    }
    EXPECT_TRUE(saveScreenshot(window, "offline-drawn-track"));
}

TEST_F(OfflineMapsTest, PlanPointsAreAddedDraggedAndDeletedWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(showPlanPage());
    QWebEngineView& plan = view("webPlan");
    ViewMouse mouse(*plan.focusProxy());
    const QPoint middle = plan.rect().center();

    mouse.clickAt(middle);
    ASSERT_TRUE(waitFor([this] { return markerCount() == 1 && gridFollowsThePage(); }));
    const std::string placed = fm.gridPlan.cell(1, 1) + " " + fm.gridPlan.cell(2, 1);

    mouse.dragFromTo(markerIcon(0), markerIcon(0) + QPoint(120, 70), true);
    ASSERT_TRUE(waitFor([&] {
        return gridFollowsThePage() &&
               fm.gridPlan.cell(1, 1) + " " + fm.gridPlan.cell(2, 1) != placed;
    })) << "the dragged point stays at "
        << placed;

    mouse.clickAt(middle + QPoint(-150, 40));
    ASSERT_TRUE(waitFor([this] { return markerCount() == 2 && gridFollowsThePage(); }));
    EXPECT_TRUE(saveScreenshot(window, "offline-plan-page"));

    // A double-click deletes after the page's question; Yes.
    onModal([](QWidget& modal) { pressKey(modal, Qt::Key_Return); });
    mouse.doubleClickAt(markerIcon(1));
    ASSERT_TRUE(waitFor([this] { return markerCount() == 1 && gridFollowsThePage(); }));

    // The plan menu's Delete asks the same and deletes the row's point.
    fm.gridPlan.setRow(1);
    onModal([](QWidget& modal) { pressKey(modal, Qt::Key_Return); });
    fm.Delete1.click();
    ASSERT_TRUE(waitFor([this] { return markerCount() == 0 && fm.plans.planPointCount == 0; }));
    EXPECT_TRUE(fm.gridPlan.cell(0, 1).empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OfflineMapsTest, AMarkerUnderTheNoteIsWithinReach) {
    ASSERT_NO_FATAL_FAILURE(showPlanPage());
    ASSERT_TRUE(waitFor([this] { return evaluate(fm.webPlan, kNoteShown) == 1; }));
    QWebEngineView& plan = view("webPlan");
    ViewMouse mouse(*plan.focusProxy());
    mouse.clickAt(plan.rect().center());
    ASSERT_TRUE(waitFor([this] { return markerCount() == 1 && gridFollowsThePage(); }));

    const std::string note = "document.getElementById('background-note').getBoundingClientRect()";
    const double zoom = plan.zoomFactor();
    const QPoint underTheNote(
        static_cast<int>(std::lround(evaluate(fm.webPlan, note + ".left + 40") * zoom)),
        static_cast<int>(std::lround(evaluate(fm.webPlan, note + ".top + 12") * zoom)));
    // The marker leaves its place with the first move, which it does not
    // follow: a short one starts the drag. Held still at the end until the
    // page has drawn the marker there.
    const QPoint from = markerIcon(0);
    mouse.startGesture(from);
    mouse.pressAt(from);
    mouse.moveTo(from + QPoint(4, 0), Qt::LeftButton);
    QTest::qWait(30);
    for (int i = 1; i <= 8; ++i) {
        mouse.moveTo(from + (underTheNote - from) * i / 8, Qt::LeftButton);
        QTest::qWait(30);
    }
    const auto nearTheNote = [&] { return (markerIcon(0) - underTheNote).manhattanLength() <= 6; };
    ASSERT_TRUE(waitFor(nearTheNote));
    mouse.releaseAt(underTheNote);
    ASSERT_TRUE(waitFor([&] { return gridFollowsThePage() && nearTheNote(); }));
    EXPECT_TRUE(saveScreenshot(window, "offline-marker-under-the-note"));

    onModal([](QWidget& modal) { pressKey(modal, Qt::Key_Return); });
    mouse.doubleClickAt(markerIcon(0));
    ASSERT_TRUE(waitFor([this] { return markerCount() == 0 && fm.plans.planPointCount == 0; }))
        << markerCount() << " markers";
}

TEST_F(OfflineMapsTest, RedrawFitsTheWholePlanIntoTheView) {
    ASSERT_NO_FATAL_FAILURE(showPlanPage());
    const double points[][2] = {{47.0, 8.0}, {47.4, 8.9}, {46.7, 9.3}, {47.1, 8.2}};
    for (int row = 1; row <= 4; ++row) {
        fm.gridPlan.setCell(0, row, "P" + std::to_string(row));
        fm.gridPlan.setCell(1, row, tracks::formatDegrees(points[row - 1][0], "."));
        fm.gridPlan.setCell(2, row, tracks::formatDegrees(points[row - 1][1], "."));
    }
    fm.plans.planPointCount = 4;
    fm.menuRedraw.click();
    ASSERT_TRUE(waitFor([this] { return markerCount() == 4; }));
    QTest::qWait(300);
    EXPECT_LT(evaluate(fm.webPlan, "map.getZoom()"), 13);
    expectViewFits(fm.webPlan, "polyline.getBounds()");
    EXPECT_TRUE(saveScreenshot(window, "offline-redrawn-plan"));
}

}  // namespace
}  // namespace tramor::qt
