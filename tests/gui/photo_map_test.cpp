// The map of the Photos page in the real web engine: markers for the placed
// photos along the held track, moving with the clock correction, kept with
// the rows of the plan, and the correction found from a place clicked on the map.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gui_support.h"
#include "open_files.h"
#include "platform/exiv2_photos.h"
#include "qt/main_window.h"
#include "qt/photos_page.h"
#include "support/taken_photos.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

using testing_support::writeTakenPhoto;

// A ride: a point every 10 s from 08:00:00 UTC, each 0.0005° north and
// 0.001° east of the one before (about 55 m and 76 m), from 47°, 8°.
constexpr int kRidePoints = 60;
std::pair<double, double> ridePoint(int index) {
    return {47.0 + index * 0.0005, 8.0 + index * 0.001};
}
std::string rideGpx() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><name>Ride</name><trkseg>\n";
    for (int i = 0; i < kRidePoints; ++i) {
        char point[160];
        const auto [lat, lng] = ridePoint(i);
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.6f\" lon=\"%.6f\"><time>2026-05-01T08:%02d:%02dZ</time>"
                      "</trkpt>\n",
                      lat, lng, i / 6, i % 6 * 10);
        text += point;
    }
    return text + "</trkseg></trk>\n</gpx>\n";
}

class PhotoMapTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(fm);
        page = new PhotosPage(fm, photos, 2);
        window->addPage(page, "Photos");
        window->resize(1300, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* tabs = window->findChild<QTabWidget*>();
        tabs->setCurrentIndex(tabs->count() - 1);
        table = page->findChild<QTableWidget*>("photoPlan");
        view = page->findChild<QWebEngineView*>("photoMapView");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor([this] {
            return evaluate("typeof tramorHost !== 'undefined' && tramorHost !== null").toBool();
        }));
    }

    void openRide() { openOnTheirPages(fm, {dir.write("ride.gpx", rideGpx())}); }
    // Photos taken at the camera times given (UTC+2; none when empty), added
    // with the button; waits until they are read.
    void addPhotos(const std::vector<std::pair<std::string, std::string>>& taken) {
        auto* progress = page->findChild<QProgressBar*>("photoProgress");
        for (const auto& [name, time] : taken) {
            dialogs.openNames.push_back(
                writeTakenPhoto(dir.file(name), time.empty() ? std::nullopt : std::optional(time)));
            QTest::mouseClick(page->findChild<QPushButton*>("addPhotos"), Qt::LeftButton);
            ASSERT_TRUE(waitFor([progress] { return !progress->isVisible(); })) << name;
        }
    }

    QVariant evaluate(const QString& script) { return viewValue(*view, script); }

    // "row lat lng" of every marker, lat and lng to 7 decimals, joined by "; ".
    std::string markers() {
        return evaluate(
                   "photoMarkers.filter(function (m) { return m; }).map(function (m) {"
                   " return m.row + ' ' + m.getLatLng().lat.toFixed(7) + ' ' +"
                   " m.getLatLng().lng.toFixed(7); }).join('; ')")
            .toString()
            .toStdString();
    }
    int markerCount() {
        return evaluate("photoMarkers.filter(function (m) { return m; }).length").toInt();
    }
    std::string viewPlace() {
        return evaluate(
                   "map.getCenter().lat.toFixed(7) + ' ' + map.getCenter().lng.toFixed(7) +"
                   " ' ' + map.getZoom()")
            .toString()
            .toStdString();
    }
    std::string status() { return page->statusText().toStdString(); }
    bool inView(double lat, double lng) { return viewShows(*view, lat, lng); }
    QPoint pixelOf(double lat, double lng) { return viewPixelOf(*view, lat, lng); }
    void closeInOn(double lat, double lng, int zoom) { viewCloseIn(*view, lat, lng, zoom); }
    void clickMapAt(QPoint at) {
        ASSERT_TRUE(view->rect().adjusted(40, 40, -40, -40).contains(at))
            << at.x() << "," << at.y();
        ViewMouse(*view->focusProxy()).clickAt(at);
    }

    void type(const char* spin, const QString& value) {
        typeInto(*page->findChild<QSpinBox*>(spin), value);
    }
    void clickRow(int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }
    std::string selectedRows() {
        std::string rows;
        for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
            rows += (rows.empty() ? "" : ",") + std::to_string(index.row());
        }
        return rows;
    }
    int clockOffset() { return page->findChild<QSpinBox*>("clockOffset")->value(); }
    QPushButton* fromPlace() { return page->findChild<QPushButton*>("offsetFromPlace"); }
    bool crosshair() {
        return evaluate("L.DomUtil.hasClass(map.getContainer(), 'leaflet-crosshair')").toBool();
    }

    testing_support::TempDir dir;
    platform::Exiv2Photos photos;
    std::unique_ptr<MainWindow> window;
    PhotosPage* page = nullptr;
    QTableWidget* table = nullptr;
    QWebEngineView* view = nullptr;
};

TEST_F(PhotoMapTest, TheHeldTracksShowBeforeAnyPhotoIsAdded) {
    openRide();
    ASSERT_TRUE(waitFor([this] { return evaluate("trackLines.length").toInt() == 1; }));
    EXPECT_EQ(markerCount(), 0);
}

TEST_F(PhotoMapTest, MarkersFollowTheClockCorrectionWhileTheViewStays) {
    openRide();
    // 08:01:00 is on point 6; 08:02:05 halfway between points 12 and 13; 09:00 after the ride.
    addPhotos({{"a.jpg", "2026:05:01 10:01:00"},
               {"<b>b&amp;.jpg", "2026:05:01 10:02:05"},
               {"late.jpg", "2026:05:01 11:00:00"}});
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_TRUE(waitFor([this] { return markerCount() == 2; })) << markers();
    EXPECT_EQ(markers(), "0 47.0030000 8.0060000; 1 47.0062500 8.0125000");
    EXPECT_EQ(
        evaluate("photoMarkers[0].getTooltip().getContent().textContent").toString().toStdString(),
        "a.jpg, 2026-05-01 08:01:00 UTC");
    // A file's name is shown as it is, never read as markup.
    EXPECT_EQ(
        evaluate("photoMarkers[1].getTooltip().getContent().textContent").toString().toStdString(),
        "<b>b&amp;.jpg, 2026-05-01 08:02:05 UTC");
    EXPECT_EQ(evaluate("trackLines.length + ' ' + trackLines[0].getLatLngs().length")
                  .toString()
                  .toStdString(),
              "1 60");
    // Fitted: the whole ride and the photos are in view.
    for (int i : {0, kRidePoints - 1}) {
        EXPECT_TRUE(inView(ridePoint(i).first, ridePoint(i).second)) << i;
    }
    saveScreenshot(*window, "photos-map");

    // The user looks closer; a new correction moves the markers and nothing else.
    closeInOn(47.004, 8.008, 15);
    const std::string looked = viewPlace();
    type("clockOffset", "30");
    ASSERT_TRUE(waitFor([this] {
        return markers() == "0 47.0045000 8.0090000; 1 47.0077500 8.0155000";
    })) << markers();
    EXPECT_EQ(viewPlace(), looked);
    EXPECT_EQ(evaluate("trackLines.length").toInt(), 1);

    // A correction that takes a photo off the ride takes its marker away.
    type("clockOffset", "-120");
    ASSERT_TRUE(waitFor([this] { return markerCount() == 1; })) << markers();
    EXPECT_EQ(markers(), "1 47.0002500 8.0005000");
    EXPECT_EQ(viewPlace(), looked);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PhotoMapTest, ARowChosenHighlightsItsMarkerAndAClickedMarkerChoosesItsRow) {
    openRide();
    addPhotos(
        {{"a.jpg", "2026:05:01 10:01:00"}, {"untimed.jpg", ""}, {"b.jpg", "2026:05:01 10:05:00"}});
    ASSERT_TRUE(waitFor([this] { return markerCount() == 2; })) << markers();
    const QString highlighted =
        "photoMarkers.filter(function (m) { return m && m.options.fillColor === '#ffd400'; })"
        ".map(function (m) { return m.row; }).join()";

    // b is on point 30; looking close at the start, it is out of view until chosen.
    closeInOn(47.0, 8.0, 17);
    ASSERT_FALSE(inView(47.015, 8.03));
    clickRow(2);
    EXPECT_EQ(evaluate(highlighted).toString().toStdString(), "2");
    EXPECT_TRUE(inView(47.015, 8.03));
    EXPECT_EQ(evaluate("map.getZoom()").toInt(), 17);

    // A real click on a's marker chooses its row.
    closeInOn(47.003, 8.006, 16);
    clickMapAt(pixelOf(47.003, 8.006) + QPoint(2, 1));
    ASSERT_TRUE(waitFor([this] { return selectedRows() == "0"; })) << selectedRows();
    EXPECT_EQ(evaluate(highlighted).toString().toStdString(), "0");
    EXPECT_TRUE(fromPlace()->isEnabled());

    // A photo without a capture time has no marker and no place to find.
    clickRow(1);
    EXPECT_EQ(evaluate(highlighted).toString().toStdString(), "");
    EXPECT_FALSE(fromPlace()->isEnabled());
    // A click beside the markers chooses nothing.
    clickMapAt(pixelOf(47.003, 8.006) + QPoint(0, 60));
    QTest::qWait(300);
    EXPECT_EQ(selectedRows(), "1");
}

TEST_F(PhotoMapTest, APlaceClickedOnTheMapSetsTheCorrectionAndEscapeGivesUp) {
    openRide();
    addPhotos({{"a.jpg", "2026:05:01 10:01:00"}, {"b.jpg", "2026:05:01 10:02:00"}});
    ASSERT_TRUE(waitFor([this] { return markerCount() == 2; })) << markers();
    EXPECT_FALSE(fromPlace()->isEnabled());
    clickRow(0);
    ASSERT_TRUE(fromPlace()->isEnabled());

    // The user says a was taken at point 20, 08:03:20: the camera was 140 s slow.
    const auto [lat, lng] = ridePoint(20);
    closeInOn(lat, lng, 16);
    QTest::mouseClick(fromPlace(), Qt::LeftButton);
    EXPECT_EQ(status(), "Click the map where a.jpg was taken; Escape gives up.");
    EXPECT_TRUE(crosshair());
    clickMapAt(pixelOf(lat, lng) + QPoint(3, -2));
    ASSERT_TRUE(waitFor([this] { return clockOffset() != 0; }));
    EXPECT_EQ(clockOffset(), 140);
    EXPECT_FALSE(crosshair());
    // The photo lands on the point, and its marker with it.
    ASSERT_TRUE(waitFor([this] {
        return markers() == "0 47.0100000 8.0200000; 1 47.0130000 8.0260000";
    })) << markers();
    EXPECT_TRUE(status().starts_with("2 of 2 photos would be placed")) << status();
    // Later clicks pick nothing.
    clickMapAt(pixelOf(lat, lng) + QPoint(-60, 40));
    QTest::qWait(300);
    EXPECT_EQ(clockOffset(), 140);

    // Escape gives up: a click after it changes nothing.
    QTest::mouseClick(fromPlace(), Qt::LeftButton);
    ASSERT_TRUE(crosshair());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(status(), "No place was picked: the clock correction is as it was.");
    EXPECT_FALSE(crosshair());
    clickMapAt(pixelOf(ridePoint(22).first, ridePoint(22).second));
    QTest::qWait(300);
    EXPECT_EQ(clockOffset(), 140);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PhotoMapTest, APlaceThatGivesNoCorrectionSaysWhy) {
    // No tracks are held: the photo is on no track and has no marker.
    addPhotos({{"a.jpg", "2026:05:01 10:01:00"}});
    clickRow(0);
    ASSERT_TRUE(fromPlace()->isEnabled());
    QTest::mouseClick(fromPlace(), Qt::LeftButton);
    clickMapAt(view->rect().center());
    ASSERT_TRUE(waitFor([this] { return !crosshair(); }));
    EXPECT_EQ(status(),
              "No clock correction: the tracks hold no point with a time and a position.");
    EXPECT_EQ(clockOffset(), 0);
    EXPECT_EQ(markers(), "");
}

TEST_F(PhotoMapTest, APickEndsWhenAnotherPhotoIsChosenOnEscapeAnywhereAndWhenThePageIsLeft) {
    openRide();
    addPhotos({{"a.jpg", "2026:05:01 10:01:00"}, {"b.jpg", "2026:05:01 10:02:00"}});
    ASSERT_TRUE(waitFor([this] { return markerCount() == 2; })) << markers();
    const auto startPick = [this] {
        clickRow(0);
        QTest::mouseClick(fromPlace(), Qt::LeftButton);
        ASSERT_TRUE(crosshair());
    };
    const auto pickEnded = [this] {
        EXPECT_TRUE(waitFor([this] { return !crosshair(); }));
        EXPECT_EQ(status(), "No place was picked: the clock correction is as it was.");
    };

    startPick();
    clickRow(1);
    pickEnded();
    // The place was for a, not b: a click now picks nothing.
    clickMapAt(pixelOf(ridePoint(20).first, ridePoint(20).second));
    QTest::qWait(300);
    EXPECT_EQ(clockOffset(), 0);

    // Escape with the focus in the plan table.
    startPick();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Escape);
    pickEnded();

    auto* tabs = window->findChild<QTabWidget*>();
    startPick();
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(tabs->count() - 1);
    pickEnded();
}

}  // namespace
}  // namespace tramor::qt
