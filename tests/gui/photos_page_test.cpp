// The Photos page with the mouse and the keyboard: photos with capture times
// written by libexiv2 placed on a track the window holds, the plan following
// the clock correction and the camera's zone, and the positions written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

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

using testing_support::TempDir;
using testing_support::writeTakenPhoto;

// One track: a point every 10 s from 08:00:00 UTC to 08:09:50, each 0.0001°
// north, 0.0002° east and 1 m above the one before, starting at 47°, 8°, 400 m.
std::string walkGpx() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><name>Walk</name><trkseg>\n";
    for (int i = 0; i < 60; ++i) {
        char point[200];
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele>"
                      "<time>2026-05-01T08:%02d:%02dZ</time></trkpt>\n",
                      47.0 + i * 0.0001, 8.0 + i * 0.0002, 400 + i, i / 6, i % 6 * 10);
        text += point;
    }
    return text + "</trkseg></trk>\n</gpx>\n";
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The degrees of a GPS latitude or longitude tag, negative to the south and west.
std::optional<double> gpsDegrees(const std::string& path, const std::string& axis,
                                 const char* negative) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto value = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPS" + axis));
    const auto ref = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPS" + axis + "Ref"));
    if (value == exif.end() || ref == exif.end() || value->count() != 3) {
        return std::nullopt;
    }
    const double degrees = value->toFloat(0) + value->toFloat(1) / 60 + value->toFloat(2) / 3600;
    return ref->toString() == negative ? -degrees : degrees;
}

class PhotosPageTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    static constexpr int kCameraZoneHours = 2;

    void SetUp() override {
        window = std::make_unique<MainWindow>(fm);
        page = new PhotosPage(fm, photos, kCameraZoneHours);
        window->addPage(page, "Photos");
        window->resize(1100, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Clicked where the user clicks: the widget on top there gets the click.
        QTabBar* tabs = window->findChild<QTabWidget*>()->tabBar();
        const QPoint at = tabs->mapTo(window.get(), tabs->tabRect(tabs->count() - 1).center());
        QWidget* under = window->childAt(at);
        ASSERT_NE(under, nullptr);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), at));
        ASSERT_TRUE(page->isVisible());
        table = page->findChild<QTableWidget*>("photoPlan");
        ASSERT_NE(table, nullptr);
    }

    // Chooses `path` in the file dialog that "Add photos..." opens.
    void addWithTheButton(const std::string& path) {
        dialogs.openNames.push_back(path);
        QTest::mouseClick(page->findChild<QPushButton*>("addPhotos"), Qt::LeftButton);
    }

    // Types `value` into a spin box of the page as the user does.
    void type(const char* spin, const QString& value) {
        auto* box = page->findChild<QSpinBox*>(spin);
        ASSERT_NE(box, nullptr) << spin;
        QLineEdit* edit = box->findChild<QLineEdit*>();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, value);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // "Result | place or reason" of every photo, by its file name.
    std::map<std::string, std::string> planRows() const {
        std::map<std::string, std::string> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            rows[table->item(row, 0)->text().toStdString()] =
                (table->item(row, 2)->text() + " | " + table->item(row, 3)->text()).toStdString();
        }
        return rows;
    }

    TempDir dir;
    platform::Exiv2Photos photos;
    std::unique_ptr<MainWindow> window;
    PhotosPage* page = nullptr;
    QTableWidget* table = nullptr;
};

TEST_F(PhotosPageTest, PlanFollowsTheTracksAndTheCameraSettingsThenPositionsAreWritten) {
    const std::string walk = writeTakenPhoto(dir.file("walk.jpg"), "2026:05:01 10:00:25");
    const std::string late = writeTakenPhoto(dir.file("late.jpg"), "2026:05:01 11:00:00");
    const std::string untimed = writeTakenPhoto(dir.file("untimed.jpg"), std::nullopt);
    const std::string lateBefore = fileBytes(late);

    for (const std::string& photo : {walk, late, untimed}) {
        addWithTheButton(photo);
    }
    EXPECT_EQ(planRows().at("walk.jpg"),
              "skipped | the tracks hold no point with a time and a position");
    EXPECT_FALSE(page->findChild<QPushButton*>("writePositions")->isEnabled());

    // Tracks opened after the photos: the plan is made again.
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    ASSERT_TRUE(waitFor([&] { return planRows().at("walk.jpg").starts_with("placed"); }))
        << planRows().at("walk.jpg");
    // 10:00:25 at UTC+2 is 08:00:25, halfway between the third and fourth points.
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000250, 8.000500, 402.5 m, 2026-05-01 08:00:25 UTC");
    EXPECT_TRUE(planRows().at("late.jpg").starts_with("skipped | taken after the tracks end"))
        << planRows().at("late.jpg");
    EXPECT_EQ(planRows().at("untimed.jpg"), "skipped | no capture time (DateTimeOriginal)");
    saveScreenshot(*window, "photos-page");

    // The camera was an hour behind UTC+2 in fact: the photo leaves the track.
    type("cameraZone", "1");
    EXPECT_TRUE(planRows().at("walk.jpg").starts_with("skipped | taken after the tracks end"))
        << planRows().at("walk.jpg");
    // Back in its zone with the camera's clock 30 s slow, three points on.
    type("cameraZone", "2");
    type("clockOffset", "30");
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000550, 8.001100, 405.5 m, 2026-05-01 08:00:55 UTC");
    EXPECT_TRUE(dialogs.messages.empty());

    QTest::mouseClick(page->findChild<QPushButton*>("writePositions"), Qt::LeftButton);
    EXPECT_EQ(page->statusText().toStdString(), "Wrote the positions of 1 photo(s).");
    const std::optional<double> latitude = gpsDegrees(walk, "Latitude", "S");
    const std::optional<double> longitude = gpsDegrees(walk, "Longitude", "W");
    ASSERT_TRUE(latitude && longitude);
    // 1 m is about 0.000009° of latitude and 0.000013° of longitude here.
    EXPECT_NEAR(*latitude, 47.00055, 0.000009);
    EXPECT_NEAR(*longitude, 8.0011, 0.000013);
    EXPECT_EQ(fileBytes(late), lateBefore);
    EXPECT_FALSE(std::filesystem::exists(platform::photoBackupPath(walk)));

    // Written, the photo holds a position: a new plan leaves it alone.
    type("clockOffset", "40");
    EXPECT_EQ(planRows().at("walk.jpg"), "skipped | has a position already");
}

// The status line starts above the tabs after the fifth; a tab under it takes the click.
TEST_F(PhotosPageTest, TabUnderTheStatusLineTakesTheClick) {
    QTabBar* tabs = window->findChild<QTabWidget*>()->tabBar();
    tabs->setCurrentIndex(0);
    QWidget* status = window->widgetFor("lblStatus");
    ASSERT_TRUE(status->isVisible());
    const QPoint at(status->x() + 5, tabs->mapTo(window.get(), tabs->rect().center()).y());
    const int tab = tabs->tabAt(tabs->mapFrom(window.get(), at));
    ASSERT_GE(tab, 1) << "no tab under the status line";
    QWidget* under = window->childAt(at);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), at));
    EXPECT_EQ(tabs->currentIndex(), tab);
}

TEST_F(PhotosPageTest, FolderGivesItsPhotosOnlyAndBackupsAreKeptWhenAsked) {
    std::filesystem::create_directory(dir.file("trip"));
    const std::string first = writeTakenPhoto(dir.file("trip/a.JPG"), "2026:05:01 10:01:00");
    writeTakenPhoto(dir.file("trip/b.png.txt"), "2026:05:01 10:01:00");
    dir.write("trip/notes.txt", "not a photo");
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    const std::string before = fileBytes(first);

    dialogs.openNames.push_back(dir.file("trip"));
    QTest::mouseClick(page->findChild<QPushButton*>("addPhotoFolder"), Qt::LeftButton);
    ASSERT_EQ(planRows().size(), 1u);
    EXPECT_EQ(planRows().at("a.JPG"),
              "placed | 47.000600, 8.001200, 406.0 m, 2026-05-01 08:01:00 UTC");

    QTest::mouseClick(page->findChild<QCheckBox*>("backup"), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QPushButton*>("writePositions"), Qt::LeftButton);
    EXPECT_EQ(fileBytes(platform::photoBackupPath(first)), before);
    EXPECT_TRUE(gpsDegrees(first, "Latitude", "S").has_value());

    QTest::mouseClick(page->findChild<QPushButton*>("clearPhotos"), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 0);
}

}  // namespace
}  // namespace tramor::qt
