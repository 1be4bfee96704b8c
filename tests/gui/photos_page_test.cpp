// The Photos page with the mouse and the keyboard: photos with capture times
// written by libexiv2 placed on a track the window holds, the plan following
// the clock correction and the camera's zone, the correction read off a photo
// of the logger's clock, and the positions written on a worker that can stop.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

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
    // Sixty points, six a minute: point i is at minute i / 6 and second i % 6 * 10, so point 25 is
    // 08:04:10 and the last, point 59, is 08:09:50, the end every "taken after the tracks end"
    // check is measured against.
    for (int i = 0; i < 60; ++i) {
        // The longest line, for point 59, is about a hundred characters, so the buffer holds every
        // point whole.
        char point[200];
        // Six decimals and a whole-metre elevation give the values the plan rows are compared
        // with, such as point 3 at 47.000300, 8.000600, 403 m.
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele>"
                      "<time>2026-05-01T08:%02d:%02dZ</time></trkpt>\n",
                      47.0 + i * 0.0001, 8.0 + i * 0.0002, 400 + i, i / 6, i % 6 * 10);
        text += point;
    }
    return text + "</trkseg></trk>\n</gpx>\n";
}

// The whole file as raw bytes, for byte-for-byte checks that a photo was left as it was; a file
// that cannot be opened gives an empty string.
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
    // With `axis` "Latitude" the keys are Exif.GPSInfo.GPSLatitude and
    // Exif.GPSInfo.GPSLatitudeRef.
    const auto value = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPS" + axis));
    const auto ref = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPS" + axis + "Ref"));
    // Without both tags, or without the three parts degrees, minutes and seconds, there is no
    // position; the removal test relies on this to see a position gone.
    if (value == exif.end() || ref == exif.end() || value->count() != 3) {
        return std::nullopt;
    }
    // Degrees plus minutes / 60 plus seconds / 3600: 47° 0' 1.98" gives 47.00055.
    const double degrees = value->toFloat(0) + value->toFloat(1) / 60 + value->toFloat(2) / 3600;
    // Only a reference equal to `negative` ("S" or "W") flips the sign; any other reference keeps
    // it positive.
    return ref->toString() == negative ? -degrees : degrees;
}

// The photos' metadata through libexiv2, with a gate that can hold the
// worker before a write until the test lets it go on.
class GatedPhotos : public geotag::PhotoMetadata {
  public:
    // Reading is never held or failed; it goes straight to libexiv2.
    geotag::PhotoRead read(const std::string& path) override { return photos_.read(path); }
    geotag::WriteResult write(const std::string& path,
                              const geotag::WriteRequest& request) override {
        // The post-increment compares the count before this write, so holdAfter(2) lets writes 0
        // and 1 through and holds the third; since the count only grows, at most one write is
        // held, and -1 holds none.
        if (holdAfter_ >= 0 && writes_++ == holdAfter_) {
            // Tells the waiting test the worker is parked, then blocks the worker until letGo
            // releases the gate.
            held_.release();
            gate_.acquire();
        }
        // The failing photo returns an error without touching the file; the page shows the text as
        // the row's reason, "not written | the disk is full".
        if (path == failing_) {
            return {"the disk is full"};
        }
        return photos_.write(path, request);
    }
    // The worker waits before write number `writes` + 1.
    void holdAfter(int writes) { holdAfter_ = writes; }
    // Waits at most 10 s, so a worker that never reaches the held write fails the test instead of
    // hanging it.
    bool waitUntilHeld() { return held_.try_acquire_for(std::chrono::seconds(10)); }
    void letGo() { gate_.release(); }
    // Writing this photo fails, and leaves it as it was.
    void failOn(const std::string& path) { failing_ = path; }

  private:
    platform::Exiv2Photos photos_;
    std::string failing_;
    // -1 means no write is held.
    int holdAfter_ = -1;
    // Counts every write call, held or not, across the whole test.
    int writes_ = 0;
    // Released by the worker when it parks; acquired by the test in waitUntilHeld.
    std::binary_semaphore held_{0};
    // Acquired by the worker while parked; released by the test in letGo.
    std::binary_semaphore gate_{0};
};

class PhotosPageTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Camera times are written in UTC+2, so a camera time of 10:00:25 is 08:00:25 UTC on the walk.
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
        // The centre of the last tab, which is the Photos page, in the window's coordinates.
        const QPoint at = tabs->mapTo(window.get(), tabs->tabRect(tabs->count() - 1).center());
        QWidget* under = window->childAt(at);
        ASSERT_NE(under, nullptr);
        // The click goes to whatever widget lies at that point, in that widget's own coordinates,
        // so a widget covering the tab would take it and the page would stay hidden.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), at));
        // Only a click that reached the tab bar makes the Photos page visible.
        ASSERT_TRUE(page->isVisible());
        table = page->findChild<QTableWidget*>("photoPlan");
        ASSERT_NE(table, nullptr);
    }

    // Chooses `path` in the file dialog that "Add photos..." opens, and
    // waits until it is read.
    void addWithTheButton(const std::string& path) {
        dialogs.openNames.push_back(path);
        clickAndWait("addPhotos");
    }

    // The page shows its progress bar while photos are read or written.
    bool working() const { return page->findChild<QProgressBar*>("photoProgress")->isVisible(); }

    // Clicks a button of the page, then waits until the photos are read or written.
    void clickAndWait(const char* button) {
        QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
        // A failed ASSERT here returns from this helper only; the test goes on, marked as failed.
        ASSERT_TRUE(waitFor([this] { return !working(); })) << button;
    }

    void selectRow(int row) {
        // A click at the centre of the row's first cell chooses the row as the user does.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }

    // Types `value` into a spin box of the page as the user does.
    void type(const char* spin, const QString& value) {
        auto* box = page->findChild<QSpinBox*>(spin);
        ASSERT_NE(box, nullptr) << spin;
        typeInto(*box, value);
    }

    // Opens a combo box of the page with a click and clicks the item at `index`.
    void choose(const char* combo, int index) {
        auto* box = page->findChild<QComboBox*>(combo);
        ASSERT_NE(box, nullptr) << combo;
        QTest::mouseClick(box, Qt::LeftButton);
        // The list that pops up when the combo box opens.
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(waitFor([list] { return list->isVisible(); }));
        // A combo box's list takes no click in the moment after it opens.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // The item is clicked in the list's viewport, in the viewport's own coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(index, 0)).center());
        // The choice lands through the event loop, so it is waited for.
        ASSERT_TRUE(waitFor([box, index] { return box->currentIndex() == index; }));
    }

    // "Result | place or reason" of every photo, by its file name.
    std::map<std::string, std::string> planRows() const {
        // Keyed by file name, so the rows' order does not matter; two photos with the same name
        // would share one entry.
        std::map<std::string, std::string> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            // Column 0 holds the file name, 2 the result, 3 the place or reason; column 1 holds
            // the UTC capture time.
            rows[table->item(row, 0)->text().toStdString()] =
                (table->item(row, 2)->text() + " | " + table->item(row, 3)->text()).toStdString();
        }
        return rows;
    }

    TempDir dir;
    GatedPhotos photos;
    std::unique_ptr<MainWindow> window;
    PhotosPage* page = nullptr;
    QTableWidget* table = nullptr;
};

TEST_F(PhotosPageTest, PlanFollowsTheTracksAndTheCameraSettingsThenPositionsAreWritten) {
    // 10:00:25 at UTC+2 is 08:00:25 UTC, on the walk; late.jpg is 09:00:00 UTC, after its end at
    // 08:09:50; untimed.jpg has no time.
    const std::string walk = writeTakenPhoto(dir.file("walk.jpg"), "2026:05:01 10:00:25");
    const std::string late = writeTakenPhoto(dir.file("late.jpg"), "2026:05:01 11:00:00");
    const std::string untimed = writeTakenPhoto(dir.file("untimed.jpg"), std::nullopt);
    // Kept to prove the skipped photo's bytes are never touched by the write.
    const std::string lateBefore = fileBytes(late);

    for (const std::string& photo : {walk, late, untimed}) {
        addWithTheButton(photo);
    }
    // Before any track is open, every timed photo is skipped with this reason.
    EXPECT_EQ(planRows().at("walk.jpg"),
              "skipped | the tracks hold no point with a time and a position");
    // With no photo placed, there is nothing to write.
    EXPECT_FALSE(page->findChild<QPushButton*>("writePositions")->isEnabled());

    // Tracks opened after the photos: the plan is made again.
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    // The plan is made again on the new tracks, so the test waits for the change.
    ASSERT_TRUE(waitFor([&] { return planRows().at("walk.jpg").starts_with("placed"); }))
        << planRows().at("walk.jpg");
    // 10:00:25 at UTC+2 is 08:00:25, halfway between the third and fourth points.
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000250, 8.000500, 402.5 m, 2026-05-01 08:00:25 UTC");
    EXPECT_TRUE(planRows().at("late.jpg").starts_with("skipped | taken after the tracks end"))
        << planRows().at("late.jpg");
    EXPECT_EQ(planRows().at("untimed.jpg"),
              "skipped | it holds no Exif metadata, so no capture time");
    saveScreenshot(*window, "photos-page");

    // The camera was an hour behind UTC+2 in fact: the photo leaves the track.
    type("cameraZone", "1");
    EXPECT_TRUE(planRows().at("walk.jpg").starts_with("skipped | taken after the tracks end"))
        << planRows().at("walk.jpg");
    // Back in its zone with the camera's clock 30 s slow, three points on.
    type("cameraZone", "2");
    // 08:00:25 plus 30 s is 08:00:55, halfway between points 5 and 6: 47.00055, 8.0011 and 405.5
    // m.
    type("clockOffset", "30");
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000550, 8.001100, 405.5 m, 2026-05-01 08:00:55 UTC");
    EXPECT_TRUE(dialogs.messages.empty());

    clickAndWait("writePositions");
    EXPECT_EQ(page->statusText().toStdString(), "Wrote the positions of 1 photo(s).");
    const std::optional<double> latitude = gpsDegrees(walk, "Latitude", "S");
    const std::optional<double> longitude = gpsDegrees(walk, "Longitude", "W");
    ASSERT_TRUE(latitude && longitude);
    // 1 m is about 0.000009° of latitude and 0.000013° of longitude here.
    EXPECT_NEAR(*latitude, 47.00055, 0.000009);
    EXPECT_NEAR(*longitude, 8.0011, 0.000013);
    // late.jpg was skipped, so the write leaves its bytes as they were.
    EXPECT_EQ(fileBytes(late), lateBefore);
    // The backup box was not ticked, so the write keeps no copy of the photo as it was.
    EXPECT_FALSE(std::filesystem::exists(platform::photoBackupPath(walk)));

    // Written, the photo holds a position: a new plan leaves it alone.
    type("clockOffset", "40");
    EXPECT_EQ(planRows().at("walk.jpg"), "skipped | has a position already");
}

// The status line starts after the last tab, so every tab shows its name and
// takes the click, also once the window grows.
TEST_F(PhotosPageTest, TheStatusLineLeavesEveryTabClear) {
    QTabBar* tabs = window->findChild<QTabWidget*>()->tabBar();
    QWidget* status = window->widgetFor("lblStatus");
    // A long message makes the status line as wide as it can get.
    fm.tell("Saved /home/rider/tracks/2026/june/a-long-name-for-a-morning-ride.gpx");
    for (const QSize size : {QSize(983, 630), QSize(1400, 800)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(status->isVisible());
        // The status line also ends before the widget on its right.
        EXPECT_LT(status->geometry().right(), window->widgetFor("sbDevice")->geometry().left());
        for (int tab = tabs->count() - 1; tab >= 0; --tab) {
            // A hidden tab has no place on the bar to click.
            if (!tabs->isTabVisible(tab)) {
                continue;
            }
            const QPoint at = tabs->mapTo(window.get(), tabs->tabRect(tab).center());
            const int tabRight = tabs->mapTo(window.get(), tabs->tabRect(tab).topRight()).x();
            // The status line starts to the right of this tab's right edge.
            EXPECT_GT(status->geometry().left(), tabRight) << tabs->tabText(tab).toStdString();
            QWidget* under = window->childAt(at);
            ASSERT_NE(under, nullptr);
            // The click goes through childAt, so a status line lying over the tab would take it
            // and the index check below would fail.
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window.get(), at));
            EXPECT_EQ(tabs->currentIndex(), tab) << tabs->tabText(tab).toStdString();
        }
    }
}

TEST_F(PhotosPageTest, FolderGivesItsPhotosOnlyAndBackupsAreKeptWhenAsked) {
    std::filesystem::create_directory(dir.file("trip"));
    // The upper-case extension still counts as a photo; b.png.txt and notes.txt do not, so the
    // folder gives a single row.
    const std::string first = writeTakenPhoto(dir.file("trip/a.JPG"), "2026:05:01 10:01:00");
    writeTakenPhoto(dir.file("trip/b.png.txt"), "2026:05:01 10:01:00");
    dir.write("trip/notes.txt", "not a photo");
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    const std::string before = fileBytes(first);

    dialogs.openNames.push_back(dir.file("trip"));
    clickAndWait("addPhotoFolder");
    ASSERT_EQ(planRows().size(), 1u);
    // 10:01:00 at UTC+2 is 08:01:00 UTC, exactly point 6: 47.0006, 8.0012, 406 m.
    EXPECT_EQ(planRows().at("a.JPG"),
              "placed | 47.000600, 8.001200, 406.0 m, 2026-05-01 08:01:00 UTC");

    // Ticking the box makes the write keep the photo's bytes from before at the backup path.
    QTest::mouseClick(page->findChild<QCheckBox*>("backup"), Qt::LeftButton);
    clickAndWait("writePositions");
    EXPECT_EQ(fileBytes(platform::photoBackupPath(first)), before);
    EXPECT_TRUE(gpsDegrees(first, "Latitude", "S").has_value());

    // Clearing needs no worker, so the table is checked at once.
    QTest::mouseClick(page->findChild<QPushButton*>("clearPhotos"), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 0);
}

TEST_F(PhotosPageTest, CorrectionIsReadOffAPhotoOfTheLoggersClock) {
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    // The camera said 10:00:00 (08:00:00 UTC) while the logger showed 10:00:30 at UTC+2.
    addWithTheButton(writeTakenPhoto(dir.file("clock.jpg"), "2026:05:01 10:00:00"));
    addWithTheButton(writeTakenPhoto(dir.file("untimed.jpg"), std::nullopt));
    // A phone's photo holds a position, and still tells its clock.
    const std::string phone = writeTakenPhoto(dir.file("phone.jpg"), "2026:05:01 10:00:00");
    {
        auto image = Exiv2::ImageFactory::open(phone);
        image->readMetadata();
        // Three rationals each: 47/1 0/1 0/1 is 47° 0' 0".
        image->exifData()["Exif.GPSInfo.GPSLatitude"] = "47/1 0/1 0/1";
        image->exifData()["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        image->exifData()["Exif.GPSInfo.GPSLongitude"] = "8/1 0/1 0/1";
        image->exifData()["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        image->writeMetadata();
    }
    addWithTheButton(phone);
    auto* fromClock = page->findChild<QPushButton*>("fromLoggerClock");
    auto* offset = page->findChild<QSpinBox*>("clockOffset");
    // With no row chosen there is no photo to read a clock from.
    EXPECT_FALSE(fromClock->isEnabled());
    selectRow(1);
    EXPECT_FALSE(fromClock->isEnabled()) << "a photo without a time gives no correction";
    selectRow(2);
    // The phone's photo is skipped for the write, yet its time still enables the button.
    EXPECT_EQ(planRows().at("phone.jpg"), "skipped | has a position already");
    EXPECT_EQ(table->item(2, 1)->text().toStdString(), "2026-05-01 08:00:00 UTC");
    EXPECT_TRUE(fromClock->isEnabled());
    selectRow(0);
    ASSERT_TRUE(fromClock->isEnabled());

    // The handler is set before the click, because the modal dialog blocks inside the click;
    // Escape gives up, so the correction stays 0.
    onModal([](QWidget& dialog) { pressKey(dialog, Qt::Key_Escape); });
    QTest::mouseClick(fromClock, Qt::LeftButton);
    EXPECT_EQ(offset->value(), 0);

    onModal([](QWidget& dialog) {
        auto* zone = dialog.findChild<QSpinBox*>("loggerZone");
        // At first the camera's zone.
        EXPECT_EQ(zone->value(), kCameraZoneHours);
        // The camera's time is the first answer, with its seconds chosen.
        auto* shown = dialog.findChild<QDateTimeEdit*>("loggerTime");
        EXPECT_EQ(shown->text(), "2026-05-01 10:00:00");
        // The seconds are selected once the dialog is shown, so the test waits for that.
        EXPECT_TRUE(waitFor([shown] {
            return shown->currentSection() == QDateTimeEdit::SecondSection &&
                   shown->findChild<QLineEdit*>()->selectedText() == "00";
        }));
        // "30" replaces the selected "00": the logger read 10:00:30 at UTC+2, 08:00:30 UTC, while
        // the camera said 08:00:00, so the camera was 30 s slow.
        QTest::keyClicks(shown, "30");
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QTest::mouseClick(fromClock, Qt::LeftButton);
    EXPECT_EQ(offset->value(), 30);
    // 08:00:00 plus 30 s is point 3: 47.0003, 8.0006, 403 m.
    EXPECT_EQ(planRows().at("clock.jpg"),
              "placed | 47.000300, 8.000600, 403.0 m, 2026-05-01 08:00:30 UTC");
}

TEST_F(PhotosPageTest, WritingShowsItsProgressAndStopsBetweenTwoPhotos) {
    std::filesystem::create_directory(dir.file("trip"));
    std::vector<std::string> trip;
    for (int i = 1; i <= 6; ++i) {
        // "10:01:0" plus a digit holds only for 1 to 6; the photos are 1 s apart, from 08:01:01 to
        // 08:01:06 UTC.
        trip.push_back(writeTakenPhoto(dir.file("trip/" + std::to_string(i) + ".jpg"),
                                       "2026:05:01 10:01:0" + std::to_string(i)));
    }
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    dialogs.openNames.push_back(dir.file("trip"));
    clickAndWait("addPhotoFolder");
    ASSERT_EQ(planRows().size(), 6u);
    std::vector<std::string> before;
    for (const std::string& photo : trip) {
        before.push_back(fileBytes(photo));
    }

    // The first two writes go through; the worker parks before the third.
    photos.holdAfter(2);
    QTest::mouseClick(page->findChild<QPushButton*>("writePositions"), Qt::LeftButton);
    ASSERT_TRUE(photos.waitUntilHeld());
    auto* progress = page->findChild<QProgressBar*>("photoProgress");
    // Two photos written so far, out of six.
    EXPECT_TRUE(waitFor([progress] { return progress->value() == 2; }));
    EXPECT_EQ(progress->maximum(), 6);
    EXPECT_FALSE(page->findChild<QSpinBox*>("clockOffset")->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton*>("addPhotos")->isEnabled());
    {
        // A drop onto the page while it writes is refused at the drag-enter step.
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(trip.front()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, {});
        QApplication::sendEvent(page, &enter);
        EXPECT_FALSE(enter.isAccepted()) << "no photos are added while others are written";
    }
    // Stop is clicked while the third write is held; once let go, that write ends, and the worker
    // stops before the fourth, giving 3 written and 3 stopped.
    QTest::mouseClick(page->findChild<QPushButton*>("stopPhotoWork"), Qt::LeftButton);
    photos.letGo();
    ASSERT_TRUE(waitFor([this] { return !working(); }));

    EXPECT_EQ(page->statusText().toStdString(),
              "Wrote the positions of 3 photo(s). Stopped before 3 photo(s).");
    for (std::size_t i = 0; i < trip.size(); ++i) {
        const std::string name = std::to_string(i + 1) + ".jpg";
        // Photos 1 to 3 were written; 4 to 6 keep their bytes.
        if (i < 3) {
            EXPECT_TRUE(planRows().at(name).starts_with("written | 47.")) << planRows().at(name);
            EXPECT_TRUE(gpsDegrees(trip[i], "Latitude", "S").has_value()) << name;
        } else {
            EXPECT_EQ(planRows().at(name), "not written | stopped before it was written");
            EXPECT_EQ(fileBytes(trip[i]), before[i]) << name;
        }
    }
    // The photos not written are written on a second go, and only they.
    clickAndWait("writePositions");
    EXPECT_EQ(page->statusText().toStdString(), "Wrote the positions of 3 photo(s).");
    EXPECT_TRUE(planRows().at("6.jpg").starts_with("written | 47.")) << planRows().at("6.jpg");
    // Nothing is left to write.
    EXPECT_FALSE(page->findChild<QPushButton*>("writePositions")->isEnabled());
}

TEST_F(PhotosPageTest, FilesAndFoldersDroppedOnThePageAreAdded) {
    std::filesystem::create_directory(dir.file("trip"));
    writeTakenPhoto(dir.file("trip/a.jpg"), "2026:05:01 10:01:00");
    writeTakenPhoto(dir.file("trip/b.jpg"), "2026:05:01 10:02:00");
    const std::string single = writeTakenPhoto(dir.file("c.jpg"), "2026:05:01 10:03:00");

    // Sends drag-enter, then the drop only if the enter was accepted; gives whether the page took
    // the drop.
    const auto drag = [this](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF at = QRectF(table->geometry()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page, &drop);
        return drop.isAccepted();
    };
    // A URL that is not a local file is refused.
    EXPECT_FALSE(drag({QUrl("https://example.com/d.jpg")}));
    // One folder with two photos plus one file gives three rows.
    ASSERT_TRUE(drag({QUrl::fromLocalFile(QString::fromStdString(dir.file("trip"))),
                      QUrl::fromLocalFile(QString::fromStdString(single))}));
    ASSERT_TRUE(waitFor([this] { return !working(); }));
    EXPECT_EQ(planRows().size(), 3u);
    EXPECT_TRUE(planRows().contains("c.jpg"));
}

// Tracks opened while photos are written: the plan being written stays
// shown, and one plan on the new tracks follows the writing.
TEST_F(PhotosPageTest, TracksOpenedWhileWritingArePlannedOnOnceTheWritingEnds) {
    std::filesystem::create_directory(dir.file("trip"));
    for (int i = 1; i <= 3; ++i) {
        writeTakenPhoto(dir.file("trip/" + std::to_string(i) + ".jpg"),
                        "2026:05:01 10:01:0" + std::to_string(i));
    }
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    dialogs.openNames.push_back(dir.file("trip"));
    clickAndWait("addPhotoFolder");
    const std::map<std::string, std::string> planned = planRows();

    // The first write goes through; the second is held while new tracks are opened.
    photos.holdAfter(1);
    QTest::mouseClick(page->findChild<QPushButton*>("writePositions"), Qt::LeftButton);
    ASSERT_TRUE(photos.waitUntilHeld());
    std::string other = walkGpx();
    // "<name>Walk" is 10 characters; its replacement has the same length.
    other.replace(other.find("<name>Walk"), 10, "<name>Else");
    // Every date moves to June, so no photo falls on the new track; the same-length replacement no
    // longer matches, so the search goes on past it.
    for (std::size_t at = other.find("2026-05-01"); at != std::string::npos;
         at = other.find("2026-05-01", at)) {
        other.replace(at, 10, "2026-06-01");
    }
    openOnTheirPages(fm, {dir.write("else.gpx", other)});
    // Two rounds of events let any queued plan run before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(planRows(), planned) << "the plan being written changed under the writing";
    photos.letGo();
    ASSERT_TRUE(waitFor([this] { return !working(); }));

    // All three photos of the first plan are written.
    EXPECT_EQ(page->statusText().toStdString(), "Wrote the positions of 3 photo(s).");
    // After the writing, the plan made on the new tracks finds every photo holding a position,
    // whatever the tracks say.
    for (const auto& [name, row] : planRows()) {
        EXPECT_EQ(row, "skipped | has a position already") << name;
    }
}

TEST_F(PhotosPageTest, APhotoThatCannotBeWrittenIsNamedAndTheOthersAreWritten) {
    const std::string good = writeTakenPhoto(dir.file("good.jpg"), "2026:05:01 10:01:00");
    const std::string bad = writeTakenPhoto(dir.file("bad.jpg"), "2026:05:01 10:02:00");
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    addWithTheButton(good);
    addWithTheButton(bad);
    const std::string before = fileBytes(bad);
    // Set after the photos are added, so only the write of bad.jpg fails.
    photos.failOn(bad);

    clickAndWait("writePositions");
    EXPECT_EQ(page->statusText().toStdString(),
              "Wrote the positions of 1 photo(s). 1 photo(s) could not be written and are "
              "unchanged.");
    EXPECT_EQ(planRows().at("bad.jpg"), "not written | the disk is full");
    EXPECT_TRUE(planRows().at("good.jpg").starts_with("written | ")) << planRows().at("good.jpg");
    EXPECT_EQ(fileBytes(bad), before);
    // The failed photo is still placed, so the write button stays enabled.
    EXPECT_TRUE(page->findChild<QPushButton*>("writePositions")->isEnabled())
        << "the photo not written can be tried again";
}

// A TIFF taken at `taken`: a kind the page never writes into.
std::string writeTakenTiff(const std::string& path, const std::string& taken) {
    testing_support::writePhoto(path, testing_support::kTinyTiff);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // The capture time goes into DateTimeOriginal, as in the JPEG photos.
    image->exifData()["Exif.Photo.DateTimeOriginal"] = taken;
    image->writeMetadata();
    return path;
}

TEST_F(PhotosPageTest, APhotoReplacedAfterItsPlanIsPlacedAgainAndATiffGetsASidecar) {
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    const std::string walk = writeTakenPhoto(dir.file("walk.jpg"), "2026:05:01 10:00:25");
    const std::string tiff = writeTakenTiff(dir.file("scan.tif"), "2026:05:01 10:00:25");
    const std::string edited = writeTakenPhoto(dir.file("edited.jpg"), "2026:05:01 10:00:25");
    const std::string tiffBefore = fileBytes(tiff);
    addWithTheButton(walk);
    addWithTheButton(tiff);
    addWithTheButton(edited);
    // By default a TIF is skipped.
    EXPECT_EQ(planRows().at("scan.tif"),
              "skipped | a TIF file is never written into; a sidecar can take its position");

    // With the second destination chosen, the TIF is placed, and the write later goes to a
    // sidecar.
    choose("destination", 1);
    EXPECT_TRUE(planRows().at("scan.tif").starts_with("placed | 47.000250, 8.000500"))
        << planRows().at("scan.tif");
    // Hours later the user exported the photo again, from a frame taken 30 s on.
    writeTakenPhoto(dir.file("new.jpg"), "2026:05:01 10:00:55");
    // Replaces walk.jpg with a photo whose capture time is 30 s later.
    std::filesystem::rename(dir.file("new.jpg"), walk);
    // Another had its time corrected in place by a tool that kept its size and date.
    const auto modified = std::filesystem::last_write_time(edited);
    std::string bytes = fileBytes(edited);
    // The time string is replaced by another of the same 19 characters, so the file keeps its
    // size.
    bytes.replace(bytes.find("2026:05:01 10:00:25"), 19, "2026:05:01 10:00:55");
    // Opening with in as well does not truncate the file, so the same-length bytes overwrite it in
    // place.
    std::ofstream(edited, std::ios::binary | std::ios::in) << bytes;
    std::filesystem::last_write_time(edited, modified);

    clickAndWait("writePositions");
    EXPECT_EQ(page->statusText().toStdString(), "Wrote the positions of 3 photo(s).");
    EXPECT_TRUE(planRows().at("edited.jpg").starts_with("written | 47.000550, 8.001100"))
        << planRows().at("edited.jpg");
    // Both changed photos are placed again from their new time, 08:00:55 UTC, before being
    // written.
    EXPECT_EQ(planRows().at("walk.jpg"),
              "written | 47.000550, 8.001100, 405.5 m, 2026-05-01 08:00:55 UTC (it had changed "
              "since it was read, and was placed again)");
    EXPECT_NEAR(*gpsDegrees(walk, "Latitude", "S"), 47.00055, 0.000009);
    EXPECT_TRUE(planRows().at("scan.tif").starts_with("written to sidecar | 47.000250, 8.000500"))
        << planRows().at("scan.tif");
    // The TIF itself is unchanged; its position goes to scan.xmp beside it.
    EXPECT_EQ(fileBytes(tiff), tiffBefore);
    EXPECT_TRUE(std::filesystem::exists(dir.file("scan.xmp")));
}

TEST_F(PhotosPageTest, RemovePositionsAsksThenTakesThemOffTheChosenPhotosOnly) {
    openOnTheirPages(fm, {dir.write("walk.gpx", walkGpx())});
    const std::string first = writeTakenPhoto(dir.file("first.jpg"), "2026:05:01 10:00:25");
    const std::string second = writeTakenPhoto(dir.file("second.jpg"), "2026:05:01 10:00:55");
    addWithTheButton(first);
    addWithTheButton(second);
    clickAndWait("writePositions");
    ASSERT_TRUE(gpsDegrees(first, "Latitude", "S") && gpsDegrees(second, "Latitude", "S"));

    // Asked first: "No" changes nothing.
    selectRow(0);
    // The queued "No" answers the question that removePositions asks.
    dialogs.answers.push_back(form::MessageAnswer::No);
    clickAndWait("removePositions");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(
        dialogs.messages.back().text,
        "Take the positions off 1 photo(s) and their sidecars? Nothing else in them changes.");
    EXPECT_TRUE(gpsDegrees(first, "Latitude", "S"));

    // No answer is queued this time, and the removal goes ahead, as the status shows.
    selectRow(0);
    clickAndWait("removePositions");
    EXPECT_EQ(page->statusText().toStdString(), "Removed the positions of 1 photo(s).");
    EXPECT_FALSE(gpsDegrees(first, "Latitude", "S"));
    EXPECT_TRUE(gpsDegrees(second, "Latitude", "S"));
    // Without its position, the first photo is placed again on the walk.
    EXPECT_TRUE(planRows().at("first.jpg").starts_with("placed | ")) << planRows().at("first.jpg");
    // The second photo, not chosen, still holds its position and stays skipped.
    EXPECT_EQ(planRows().at("second.jpg"), "skipped | has a position already");
}

}  // namespace
}  // namespace tramor::qt
