// The shared point on the Map page, in the window and the real web engine: a
// marker follows the point, a real click on a drawn track chooses its nearest
// point, a row of the point grid chooses its point, the selected tracks are
// drawn together, and the map view is saved as a picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWebEngineView>
#include <cmath>
#include <optional>

#include "form/number_text.h"
#include "gui_support.h"
#include "qt/main_window.h"
#include "qt/web_page_host.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

using Place = TrackFocus::Place;

class MapTrackFocusTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view = window.findChild<QWebEngineView*>("webMap");
        ASSERT_NE(view, nullptr);
    }

    void loadMapPage() {
        fm.pageBridge.LoadPageText(fm.webMap, mapPageText("trackV3"));
        ASSERT_TRUE(waitFor([this] { return fm.webMap.tag() == 1; }));
        ASSERT_TRUE(waitFor([this] { return evaluate("tramorHost !== null").toBool(); }));
    }
    void loadTracks() {
        testing_support::loadGeneratedTracks(fm, {400, 500}, {false, true});
        QCoreApplication::processEvents();
    }
    void showPage(int index) { window.findChild<QTabWidget*>("pgctlMain")->setCurrentIndex(index); }

    QVariant evaluate(const QString& script) { return viewValue(*view, script); }

    // The position of a point as the store holds it.
    std::pair<double, double> storePosition(Place place) {
        const int row =
            fm.trackWorkspace.trackInfos[static_cast<std::size_t>(place.track)].firstRow +
            place.point;
        auto number = [this, row](int col) {
            return form::parseCellNumber(fm.trackWorkspace.trackStore.cell(col, row),
                                         fm.process.decimalSeparator)
                .value();
        };
        return {number(1), number(2)};
    }

    // The marker's position; empty while none is shown.
    std::optional<std::pair<double, double>> markerPosition() {
        const QVariantList at =
            evaluate(
                "focusMarker ? [focusMarker.getLatLng().lat, focusMarker.getLatLng().lng] : []")
                .toList();
        if (at.size() != 2) {
            return std::nullopt;
        }
        return std::pair{at[0].toDouble(), at[1].toDouble()};
    }

    void expectMarkerAt(Place place, const char* step) {
        const auto expected = storePosition(place);
        std::optional<std::pair<double, double>> shown;
        ASSERT_TRUE(waitFor([&] {
            shown = markerPosition();
            return shown.has_value();
        })) << step;
        EXPECT_NEAR(shown->first, expected.first, 1e-9) << step;
        EXPECT_NEAR(shown->second, expected.second, 1e-9) << step;
    }

    // Where a point lies in the view, in the view's pixels.
    QPoint pixelOf(Place place) {
        const auto [lat, lng] = storePosition(place);
        return viewPixelOf(*view, lat, lng);
    }

    std::pair<double, double> centre() {
        const QVariantList at = evaluate("[map.getCenter().lat, map.getCenter().lng]").toList();
        return {at.value(0).toDouble(), at.value(1).toDouble()};
    }
    // The map shows the same place: a track fitted again into a page shown
    // anew may lie a fraction of a pixel apart.
    void expectCentreStays(std::pair<double, double> before, const char* step) {
        const auto now = centre();
        EXPECT_NEAR(now.first, before.first, 1e-5) << step;
        EXPECT_NEAR(now.second, before.second, 1e-5) << step;
    }

    void saveScreenshot(const QString& name) { EXPECT_TRUE(qt::saveScreenshot(window, name)); }

    MainWindow window{fm};
    TrackFocus& focus = window.trackFocus();
    QWebEngineView* view = nullptr;
};

TEST_F(MapTrackFocusTest, TheMarkerFollowsThePointWithoutMovingAMapThatShowsIt) {
    loadMapPage();
    loadTracks();
    // Nothing is drawn yet: nothing to mark.
    focus.moveTo({0, 10}, nullptr);
    EXPECT_FALSE(markerPosition().has_value());

    fm.btnDrawMap.click();
    ASSERT_EQ(evaluate("drawnTracks.length").toInt(), 1);
    expectMarkerAt({0, 10}, "the point chosen before Draw");
    const auto fitted = centre();
    focus.moveTo({0, 250}, nullptr);
    expectMarkerAt({0, 250}, "a point in view");
    expectCentreStays(fitted, "a point in view");
    saveScreenshot("map-focus-marker");

    // Close in on the start: a point out of view brings the map to it.
    evaluate("map.setView(drawnTracks[0].getLatLngs()[0], 18)");
    focus.moveTo({0, 390}, nullptr);
    expectMarkerAt({0, 390}, "a point out of view");
    const auto [lat, lng] = storePosition({0, 390});
    EXPECT_TRUE(viewShows(*view, lat, lng));
    EXPECT_EQ(evaluate("map.getZoom()").toInt(), 18);

    // A track that is not drawn, and no point at all, show no marker.
    focus.moveTo({1, 5}, nullptr);
    EXPECT_TRUE(waitFor([this] { return !markerPosition().has_value(); }));
    focus.moveTo({0, 7}, nullptr);
    expectMarkerAt({0, 7}, "back on the drawn track");
    focus.moveTo({}, nullptr);
    EXPECT_TRUE(waitFor([this] { return !markerPosition().has_value(); }));
    focus.moveTo({0, 8}, nullptr);
    fm.btnClearMap.click();
    EXPECT_TRUE(waitFor([this] { return !markerPosition().has_value(); }));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MapTrackFocusTest, APointChosenBeforeThePageIsLoadedChangesNothing) {
    loadTracks();
    focus.moveTo({0, 10}, nullptr);
    QTest::qWait(50);
    EXPECT_EQ(focus.place(), (Place{0, 10}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MapTrackFocusTest, AClickOnTheDrawnTrackChoosesItsNearestPoint) {
    loadMapPage();
    loadTracks();
    fm.btnDrawMap.click();
    showPage(0);
    ViewMouse mouse(*view->focusProxy());

    // Close in so that neighbouring points lie apart; click a little off the point.
    const Place aimed{0, 200};
    const auto [lat, lng] = storePosition(aimed);
    viewCloseIn(*view, lat, lng, 18);
    const QPoint at = pixelOf(aimed) + QPoint(1, 1);
    ASSERT_TRUE(view->rect().adjusted(60, 60, -60, -60).contains(at));
    mouse.clickAt(at);
    ASSERT_TRUE(waitFor([this, aimed] { return focus.place() == aimed; }))
        << focus.place().track << " " << focus.place().point;
    expectMarkerAt(aimed, "the clicked point");
    saveScreenshot("map-focus-clicked");

    // A click on the map away from the line chooses nothing.
    mouse.clickAt(at + QPoint(0, 40));
    QTest::qWait(300);
    EXPECT_EQ(focus.place(), aimed);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MapTrackFocusTest, ARowChosenInThePointGridMovesThePointAndTheMarker) {
    loadMapPage();
    loadTracks();
    fm.btnDrawMap.click();
    const auto fitted = centre();
    showPage(4);
    auto* grid = qobject_cast<QTableView*>(window.widgetFor("gridTrack"));
    ASSERT_NE(grid, nullptr);
    const QModelIndex row = grid->model()->index(5, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    EXPECT_EQ(focus.place(), (Place{0, 5}));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(focus.place(), (Place{0, 6}));
    expectMarkerAt({0, 6}, "the row chosen with the keys");
    // The hidden map showed the point already: it stays where it was.
    expectCentreStays(fitted, "a point in view of the hidden map");

    // The second track, shown in the grid, is not drawn: its point has no marker.
    auto* list = qobject_cast<QTableView*>(window.widgetFor("gridTrackName"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(3, 1)).center());
    EXPECT_EQ(focus.place(), (Place{1, 3}));
    EXPECT_TRUE(waitFor([this] { return !markerPosition().has_value(); }));
}

TEST_F(MapTrackFocusTest, SelectedTracksAreDrawnTogetherEachInItsColour) {
    loadMapPage();
    loadTracks();
    focus.selectTracks({1, 0});
    fm.btnDrawMap.click();
    ASSERT_EQ(evaluate("drawnTracks.length").toInt(), 2);
    EXPECT_EQ(evaluate("drawnTracks.map(function (l) { return l.options.color + ' ' + l.track + "
                       "' ' + l.getLatLngs().length; }).join()")
                  .toString(),
              "#ff0000 1 500,#377eb8 0 400");
    EXPECT_TRUE(evaluate("drawnTracks.every(function (l) {"
                         " return map.getBounds().contains(l.getBounds()); })")
                    .toBool());
    EXPECT_EQ(window.findChild<QTabWidget*>("pgctlMain")->currentIndex(), 0);
    focus.moveTo({1, 100}, nullptr);
    expectMarkerAt({1, 100}, "a point of the second track drawn");
    saveScreenshot("map-two-tracks");

    // One selected track is drawn as ever.
    fm.btnClearMap.click();
    focus.selectTracks({0});
    fm.btnDrawMap.click();
    ASSERT_EQ(evaluate("drawnTracks.length").toInt(), 1);
    EXPECT_EQ(evaluate("drawnTracks[0].options.color + ' ' + drawnTracks[0].getLatLngs().length")
                  .toString(),
              "#ff0000 396");
}

// A GPX track of two segments an hour and 7 km apart, opened with the Open
// button: each segment is a track of the list, and drawn together they are
// two lines, neither of which crosses the gap between them.
TEST_F(MapTrackFocusTest, TheSegmentsOfAFileAreDrawnAsLinesOfTheirOwn) {
    loadMapPage();
    showPage(4);
    dialogs.openNames = {std::string(TRAMOR_DEVICES_DIR) + "/hand/hike-two-segments.gpx"};
    QTest::mouseClick(window.widgetFor("btnOpenTrackFile"), Qt::LeftButton);
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2);
    auto* list = qobject_cast<QTableView*>(window.widgetFor("gridTrackName"));
    for (const auto& [row, keys] : {std::pair{0, Qt::KeyboardModifiers{}},
                                    std::pair{1, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                          list->visualRect(list->model()->index(row, 0)).center());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    }
    ASSERT_TRUE(waitFor([this] { return focus.tracks().size() == 2; }));
    QTest::mouseClick(window.widgetFor("btnDrawMap"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return evaluate("drawnTracks.length").toInt() == 2; }));

    // Each line: its track, its number of points, and its longest step in metres.
    const QString lines = evaluate(
                              "drawnTracks.map(function (l) { var p = l.getLatLngs(), longest = 0;"
                              " for (var i = 1; i < p.length; ++i) {"
                              "   longest = Math.max(longest, p[i - 1].distanceTo(p[i])); }"
                              " return l.track + ' ' + p.length + ' ' + (longest < 10); }).join()")
                              .toString();
    const QString expected = QString("%1 %2 true,%3 %4 true");
    const int first = fm.trackWorkspace.rowsOfTrack(0).count;
    const int second = fm.trackWorkspace.rowsOfTrack(1).count;
    EXPECT_TRUE(lines == expected.arg(1).arg(second).arg(0).arg(first) ||
                lines == expected.arg(0).arg(first).arg(1).arg(second))
        << lines.toStdString();
    EXPECT_EQ(first + second, 90) << "the points with a position, as the manifest counts them";
    saveScreenshot("map-two-segments");
}

class MapPictureTest : public MapTrackFocusTest {
  protected:
    void chooseSaveMap() {
        auto* button = qobject_cast<QToolButton*>(window.widgetFor("imgTool"));
        ASSERT_NE(button, nullptr);
        bool found = false;
        QTimer::singleShot(100, [&found] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text() == "Save map as PNG...") {
                    found = true;
                    menu->close();
                    action->trigger();
                    return;
                }
            }
            menu->close();
        });
        button->click();
        EXPECT_TRUE(found) << "the tools menu has no item to save the map";
    }

    QTemporaryDir dir;
};

TEST_F(MapPictureTest, TheToolsMenuSavesTheMapViewAsAPicture) {
    loadMapPage();
    loadTracks();
    fm.btnDrawMap.click();
    showPage(4);
    const QString path = dir.filePath("ride.png");
    dialogs.saveNames.push_back(path.toStdString());
    chooseSaveMap();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    EXPECT_EQ(window.findChild<QTabWidget*>("pgctlMain")->currentIndex(), 0);
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), view->size() * view->devicePixelRatioF());
    // The drawn track shows in it: red over the grey of a map without tiles.
    int reddish = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            reddish += pixel.red() > 200 && pixel.green() < 150 && pixel.blue() < 150 ? 1 : 0;
        }
    }
    EXPECT_GT(reddish, 200);
}

TEST_F(MapPictureTest, APictureThatCannotBeWrittenIsSaidSo) {
    loadMapPage();
    const QString path = dir.filePath("no such folder/ride.png");
    dialogs.saveNames.push_back(path.toStdString());
    chooseSaveMap();
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_NE(dialogs.messages[0].text.find("The map could not be saved as " + path.toStdString()),
              std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MapPictureTest, ACancelledDialogWritesNothing) {
    loadMapPage();
    dialogs.saveNames.push_back(std::nullopt);
    chooseSaveMap();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace tramor::qt
