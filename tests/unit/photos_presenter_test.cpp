// The Photos page's presenter with photos held in memory: the plan's rows on
// the held tracks, the settings that make it again, the writing with a photo
// that cannot be written and a stop between two photos, the removal that
// asks first, and the clock correction.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pages/doubles/fake_host.h"
#include "pages/doubles/inline_work.h"
#include "pages/photos_presenter.h"
#include "support/fake_photos.h"
#include "support/temp_dir.h"

namespace tramor::pages {
namespace {

using namespace std::chrono;
using testing_support::FakePhotos;

// The camera clock is read as UTC+2, so a camera time of 10:00:25 means 08:00:25 UTC on the held
// walk.
constexpr int kCameraZoneHours = 2;

// A point every 10 s from 08:00:00 UTC to 08:09:50, each 0.0001 degree north,
// 0.0002 degree east and 1 m above the one before, from 47 N 8 E at 400 m.
void holdWalk(FakeHost& host) {
    // The points go into the host's held tracks; trackCount is set on its own afterwards.
    host.held.beginTrack("Walk");
    for (int i = 0; i < 60; ++i) {
        tracks::TrackPoint point;
        point.time = sys_days{2026y / 5 / 1} + hours{8} + seconds{10 * i};
        point.latitude = 47.0 + i * 0.0001;
        point.longitude = 8.0 + i * 0.0002;
        point.elevation = 400 + i;
        host.held.point(point);
    }
    host.held.endTrack();
    host.trackCount = 1;
}

// Tags with only the camera time, in the "YYYY:MM:DD hh:mm:ss" form, and a flag telling whether
// the photo already holds a position. The tests use the flag to find photos whose positions can be
// removed.
geotag::PhotoTags taken(const std::string& dateTime, bool hasPosition = false) {
    geotag::PhotoTags tags;
    tags.dateTimeOriginal = dateTime;
    tags.hasPosition = hasPosition;
    return tags;
}

class PhotosPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Counts each change notice by part, so a test can check that a setting change was
        // announced exactly once.
        presenter.changed = [this](PhotosPresenter::Part part) { ++told[part]; };
        // Paths missing from this map, such as /trip/missing.jpg, cannot be read by the photos
        // double.
        photos.photos = {{"/trip/walk.jpg", taken("2026:05:01 10:00:25")},
                         {"/trip/late.jpg", taken("2026:05:01 11:00:00")},
                         {"/trip/tagged.jpg", taken("2026:05:01 10:01:00", true)}};
    }

    // "Result | place or reason" of every photo, by its file name.
    std::map<std::string, std::string> planRows() const {
        std::map<std::string, std::string> rows;
        // Column 0 is the file name, 1 the UTC time, 2 the result and 3 the place or reason. Rows
        // are keyed by name, so two photos with the same name would collapse into one entry.
        for (const PlanRow& row : presenter.rows()) {
            rows[row.cells[0]] = row.cells[2] + " | " + row.cells[3];
        }
        return rows;
    }

    FakeHost host;
    FakePhotos photos;
    InlineSteps steps;
    // Declared after host, photos and steps, so those exist when the presenter is built from them.
    PhotosPresenter presenter{host, photos, steps, kCameraZoneHours};
    std::map<PhotosPresenter::Part, int> told;
};

TEST_F(PhotosPresenterTest, ThePlanFollowsTheHeldTracksAndTheSettings) {
    presenter.replan();
    EXPECT_EQ(presenter.status(), "Add photos to place them on the tracks the window holds.");
    EXPECT_FALSE(presenter.writeEnabled());

    // Returns true because nothing is being written. The missing photo still gets a row, marked
    // unreadable.
    ASSERT_TRUE(presenter.addPhotos({"/trip/walk.jpg", "/trip/late.jpg", "/trip/missing.jpg"}));
    // Nothing is held yet, so even a photo with a time cannot be placed.
    EXPECT_EQ(planRows().at("walk.jpg"),
              "skipped | the tracks hold no point with a time and a position");
    EXPECT_TRUE(planRows().at("missing.jpg").starts_with("unreadable | "))
        << planRows().at("missing.jpg");

    holdWalk(host);
    presenter.replan();
    // 08:00:25 lies halfway between the points at 20 s and 30 s. The latitude is the mean of
    // 47.0002 and 47.0003, which is 47.00025; the longitude is the mean of 8.0004 and 8.0006,
    // which is 8.0005; the elevation is the mean of 402 and 403, which is 402.5.
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000250, 8.000500, 402.5 m, 2026-05-01 08:00:25 UTC");
    // 11:00:00 at UTC+2 is 09:00:00 UTC, well after the last point at 08:09:50.
    EXPECT_TRUE(planRows().at("late.jpg").starts_with("skipped | taken after the tracks end"));
    const PlanRow walk = presenter.rows()[0];
    EXPECT_EQ(walk.cells[1], "2026-05-01 08:00:25 UTC");
    EXPECT_EQ(walk.hints[0], "/trip/walk.jpg");
    // Walk is placed, late is skipped and missing is unreadable, so 1 of 3.
    EXPECT_EQ(presenter.status(), "1 of 3 photos would be placed on 60 track points.");
    EXPECT_TRUE(presenter.writeEnabled());
    EXPECT_EQ(presenter.heldTracks().size(), 1u);

    // Settings replan at once, with no call to replan. At UTC+1 the camera's 10:00:25 is 09:00:25
    // UTC, past the track's end.
    presenter.setCameraZone(1);
    EXPECT_TRUE(planRows().at("walk.jpg").starts_with("skipped | taken after the tracks end"));
    presenter.setCameraZone(2);
    // 08:00:55 lies between the points at 50 s and 60 s. That gives 47.00055, 8.0011 and an
    // elevation of 405.5.
    presenter.setClockOffset(30);
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000550, 8.001100, 405.5 m, 2026-05-01 08:00:55 UTC");
    // 08:00:55 lies 5 s from the points on either side.
    presenter.setMaxGap(4);
    EXPECT_EQ(planRows().at("walk.jpg").substr(0, 10), "skipped | ");
    // A gap equal to the limit is accepted, so the bound is inclusive.
    presenter.setMaxGap(5);
    EXPECT_EQ(planRows().at("walk.jpg").substr(0, 9), "placed | ");

    host.unreadHeld = "track 2, point 1: the time \"x\" is not a time";
    // The clear empties the rows but keeps zone 2, offset 30 and gap 5; that is why the re-added
    // walk.jpg is placed again.
    presenter.clear();
    EXPECT_TRUE(presenter.rows().empty());
    presenter.addPhotos({"/trip/walk.jpg"});
    EXPECT_EQ(presenter.status(),
              "1 of 1 photos would be placed on 60 track points. Not all tracks could be read: "
              "track 2, point 1: the time \"x\" is not a time");
}

TEST_F(PhotosPresenterTest, APhotoThatCannotBeWrittenIsNamedAndTheOthersAreWritten) {
    holdWalk(host);
    // 10:02:00 at UTC+2 falls exactly on the point at 08:02:00.
    photos.photos["/trip/second.jpg"] = taken("2026:05:01 10:02:00");
    presenter.addPhotos({"/trip/walk.jpg", "/trip/second.jpg"});
    // Writing this path fails in the photos double. The other photo must still be written, and the
    // failed one keeps its file unchanged.
    photos.failing = "/trip/second.jpg";
    presenter.setBackup(true);
    presenter.writePositions();
    EXPECT_EQ(presenter.status(),
              "Wrote the positions of 1 photo(s). 1 photo(s) could not be written and are "
              "unchanged.");
    EXPECT_EQ(planRows().at("second.jpg"), "not written | /trip/second.jpg: cannot be written");
    EXPECT_TRUE(planRows().at("walk.jpg").starts_with("written | 47.000250"));
    EXPECT_EQ(photos.written.count("/trip/walk.jpg"), 1u);
    EXPECT_EQ(photos.backups, 1);
    // The failed row stays pending, so writing stays enabled for another try.
    EXPECT_TRUE(presenter.writeEnabled()) << "the photo not written can be tried again";
    EXPECT_FALSE(presenter.working());
}

TEST_F(PhotosPresenterTest, WorkShowsItsProgressKeepsThePlanAndStopsBetweenTwoPhotos) {
    holdWalk(host);
    std::vector<std::string> trip;
    // The four photos fall at 08:01:01 to 08:01:04 UTC, all inside the walk, so all four are
    // placed.
    for (int i = 1; i <= 4; ++i) {
        trip.push_back("/trip/" + std::to_string(i) + ".jpg");
        photos.photos[trip.back()] = taken("2026:05:01 10:01:0" + std::to_string(i));
    }
    presenter.addPhotos(trip);
    // While holding, the inline steps run only when runSteps or finish tells them to. No step has
    // run at the check below, so there is no progress yet.
    steps.holding = true;
    presenter.writePositions();
    EXPECT_TRUE(presenter.working());
    EXPECT_EQ(presenter.status(), "Writing...");
    EXPECT_FALSE(presenter.progress().has_value());
    // Photos cannot be added while a write is under way.
    EXPECT_FALSE(presenter.addPhotos({"/trip/walk.jpg"}))
        << "photos added while others are written";
    steps.runSteps(2);
    EXPECT_EQ(presenter.progress(), (std::pair{2, 4}));
    EXPECT_EQ(presenter.status(), "Writing 2 of 4 photos...");

    // Tracks held anew meanwhile: the plan being written stays, and is made again after.
    const auto planned = planRows();
    // The held tracks are emptied while writing. The replan must leave the plan being written
    // untouched, and is done once the work ends.
    host.held = {};
    presenter.replan();
    EXPECT_EQ(planRows(), planned);
    // The stop takes effect between two photos, so the two already written stay written and the
    // other two are reported as stopped.
    presenter.stop();
    steps.finish();
    EXPECT_FALSE(presenter.working());
    EXPECT_EQ(presenter.status(), "Wrote the positions of 2 photo(s). Stopped before 2 photo(s).");
    EXPECT_EQ(photos.written.size(), 2u);
    // trackCount is still 1, but the held tracks are empty, so the replanned row falls back to the
    // no-point reason.
    EXPECT_TRUE(planRows().at("4.jpg").starts_with("skipped | the tracks hold no point"))
        << "made again on the tracks held now: " << planRows().at("4.jpg");
}

TEST_F(PhotosPresenterTest, RemovePositionsAsksThenTakesThemOffTheChosenPhotosOnly) {
    holdWalk(host);
    presenter.addPhotos({"/trip/walk.jpg", "/trip/tagged.jpg"});
    // Row 0 is walk.jpg, which holds no position, so only the status changes and no question is
    // asked.
    presenter.removePositions({0});
    EXPECT_EQ(presenter.status(), "None of these photos holds a position.");
    EXPECT_TRUE(host.scriptedDialogs.messages.empty());

    host.scriptedDialogs.answers = {form::MessageAnswer::No};
    // An empty selection covers every photo. Only tagged.jpg holds a position, so the question
    // counts 1.
    presenter.removePositions({});
    ASSERT_EQ(host.scriptedDialogs.messages.size(), 1u);
    EXPECT_EQ(host.scriptedDialogs.messages[0].text,
              "Take the positions off 1 photo(s) and their sidecars? Nothing else in them "
              "changes.");
    EXPECT_TRUE(photos.written.empty());

    host.scriptedDialogs.answers = {form::MessageAnswer::Yes};
    // Row 1 is tagged.jpg; row 7 does not exist and adds nothing. A written entry with no value
    // stands for a removed position.
    presenter.removePositions({1, 7});
    EXPECT_EQ(presenter.status(), "Removed the positions of 1 photo(s).");
    ASSERT_EQ(photos.written.count("/trip/tagged.jpg"), 1u);
    EXPECT_FALSE(photos.written["/trip/tagged.jpg"].has_value());
}

TEST_F(PhotosPresenterTest, TheClockCorrectionComesFromTheLoggersClockOrAPlace) {
    holdWalk(host);
    // Default tags carry no camera time, so this photo can give no clock correction.
    photos.photos["/trip/untimed.jpg"] = {};
    presenter.addPhotos({"/trip/walk.jpg", "/trip/untimed.jpg"});
    EXPECT_TRUE(presenter.correctionEnabled(0));
    EXPECT_FALSE(presenter.correctionEnabled(1)) << "a photo without a time gives none";
    EXPECT_FALSE(presenter.correctionEnabled(std::nullopt));
    EXPECT_FALSE(presenter.clockPhoto(1).has_value());
    const std::optional<ClockPhoto> clock = presenter.clockPhoto(0);
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->cameraTime, "2026:05:01 10:00:25");
    EXPECT_EQ(clock->zoneHours, kCameraZoneHours);

    // The logger showed 10:00:55 at UTC+2 when the camera said 10:00:25.
    const int settingsTold = told[PhotosPresenter::Part::Settings];
    // The camera's 10:00:25 at UTC+2 is 08:00:25 UTC; the logger read 08:00:55, so the offset is
    // 30 s and one settings notice follows.
    presenter.takeLoggerTime(0, sys_days{2026y / 5 / 1} + hours{8} + seconds{55});
    EXPECT_EQ(presenter.clockOffset(), 30);
    EXPECT_EQ(told[PhotosPresenter::Part::Settings], settingsTold + 1);
    EXPECT_EQ(planRows().at("walk.jpg"),
              "placed | 47.000550, 8.001100, 405.5 m, 2026-05-01 08:00:55 UTC");

    // A logger time so far from the camera time is refused; the status explains why, and the
    // offset of 30 stays.
    presenter.takeLoggerTime(0, sys_days{2006y / 5 / 1});
    EXPECT_TRUE(presenter.status().starts_with("No clock correction: it would be "))
        << presenter.status();
    EXPECT_EQ(presenter.clockOffset(), 30);

    EXPECT_TRUE(presenter.pickPlace(0));
    EXPECT_EQ(presenter.status(), "Click the map where walk.jpg was taken; Escape gives up.");
    presenter.placeNotPicked();
    EXPECT_EQ(presenter.status(), "No place was picked: the clock correction is as it was.");
    presenter.takePlace(std::nullopt, 47.0001, 8.0002);
    EXPECT_EQ(presenter.status(), "Choose the photo taken at the place first.");
    // The fourth point, 08:00:30: the camera's 08:00:25 is 5 s slow.
    presenter.takePlace(0, 47.0003, 8.0006);
    // The offset is computed anew from the camera time, not added to the 30 already set. The point
    // at 08:00:30 minus 08:00:25 gives 5.
    EXPECT_EQ(presenter.clockOffset(), 5);
}

TEST(PhotoFolders, AFolderGivesItsPhotosOnlyInTheOrderOfTheirNames) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.file("trip"));
    // Only a.heic and b.JPG should be listed. The upper-case JPG must match too, and c.png.txt
    // must not, because of its final extension.
    for (const char* name : {"b.JPG", "a.heic", "notes.txt", "c.png.txt"}) {
        dir.write(std::string("trip/") + name, "x");
    }
    FakeHost host;
    FakePhotos photos;
    InlineSteps steps;
    PhotosPresenter presenter(host, photos, steps, 0);
    host.scriptedDialogs.openNames = {dir.file("trip")};
    // The scripted open dialog returns the trip folder. The rows come back ordered by name, a
    // before b.
    presenter.chooseFolder();
    std::vector<std::string> names;
    for (const PlanRow& row : presenter.rows()) {
        names.push_back(row.cells[0]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.heic", "b.JPG"}));
}

}  // namespace
}  // namespace tramor::pages
