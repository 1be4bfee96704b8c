// The Library page's presenter on a library in a temporary folder: its rows
// and totals as texts, the filter's latest list only, the actions and what
// they say, a file that is not a library, and the imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "pages/doubles/fake_host.h"
#include "pages/doubles/inline_work.h"
#include "pages/library_presenter.h"
#include "support/library_rides.h"
#include "support/temp_dir.h"

namespace tramor::pages {
namespace {

using namespace std::chrono;
using testing_support::addRide;
using testing_support::kRides;
using testing_support::Ride;
using testing_support::TempDir;
using testing_support::writeGpx;

class LibraryPresenterTest : public ::testing::Test {
  protected:
    // The settings must name the library file before start() reads them. Every change notification
    // is counted by Part, so `told` shows how often each part was redrawn.
    void SetUp() override {
        host.memorySettings.write(kLibraryFileSetting, libraryFile);
        presenter.changed = [this](LibraryPresenter::Part part) { ++told[part]; };
    }

    // Keeps the rides in the library file before the presenter opens it.
    void keepRides(const std::vector<Ride>& rides) {
        // An empty string means the rides were written and imported. An ASSERT in a helper only
        // leaves the helper, so the test itself goes on.
        ASSERT_EQ(testing_support::keepRides(libraryFile, dir.file("rides.gpx"), rides), "");
    }

    std::vector<std::string> names() const {
        std::vector<std::string> shown;
        for (const LibraryRow& row : presenter.rows()) {
            shown.push_back(row.cells[kNameColumn]);
        }
        return shown;
    }

    // Returns the first row whose name cell matches. On a miss it records a failure and returns an
    // empty row, so the test goes on instead of stopping.
    LibraryRow rowNamed(const std::string& name) const {
        for (const LibraryRow& row : presenter.rows()) {
            if (row.cells[kNameColumn] == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no track " << name;
        return {};
    }

    std::int64_t idOf(const std::string& name) const { return rowNamed(name).id; }

    // Members are initialised in declaration order: dir before libraryFile, which is derived from
    // it, and host, work and imports before the presenter that is built from them.
    TempDir dir;
    std::string libraryFile = dir.file("library.sqlite");
    FakeHost host;
    InlineWork work;
    InlineSteps imports;
    LibraryPresenter presenter{host, work, imports};
    std::map<LibraryPresenter::Part, int> told;
};

TEST_F(LibraryPresenterTest, RowsAndTotalsAreTheTextsOfTheTableInTheUnitsChosen) {
    keepRides(kRides);
    // The zone is set before start() so that the first texts already use UTC+2.
    host.zoneHours = 2;
    presenter.start();
    EXPECT_EQ(presenter.status(), "Library: " + libraryFile);
    EXPECT_TRUE(presenter.actionsEnabled());
    EXPECT_FALSE(presenter.chooseFileShown());
    ASSERT_EQ(presenter.rows().size(), 5u);
    // The start time is shown in the host's zone, two hours after UTC.
    const LibraryRow lake = rowNamed("Lake loop");
    // 299 steps of 5 s and 23.5 m (on a sphere of the equator's radius, as
    // worked out apart); the elevation climbs 49 m six times.
    EXPECT_EQ(lake.cells, (std::array<std::string, kLibraryColumns>{"2024-01-10 19:00", "Lake loop",
                                                                    "7.03", "0:24:55", "294"}));
    // The order holds sort keys apart from the shown texts: 1495 s is 299 steps of 5 s, shown as
    // 0:24:55. The distance is 299 × 23.5 m = 7026.5 m, shown as 7.03, and the ascent 6 × 49 m =
    // 294.
    EXPECT_EQ(std::get<double>(lake.order[kDurationColumn]), 1495);
    EXPECT_EQ(std::get<std::string>(lake.order[kNameColumn]), "Lake loop");
    EXPECT_EQ(presenter.listHeadings()[kDistanceColumn], "Distance (km)");

    ASSERT_EQ(presenter.totals().size(), 3u);  // 2024-01, 2024-02, 2025-03
    // Two rides in January: 9.8 km in 0:34:50 (2090 s), so the ride that is not Lake loop took 595
    // s.
    EXPECT_EQ(presenter.totals()[0].cells,
              (std::array<std::string, kTotalColumns>{"2024-01", "2", "9.8", "0:34:50"}));
    EXPECT_EQ(presenter.totalsHeadings()[0], "Month");
    EXPECT_EQ(presenter.chartUnit(), "km");

    // The units change the texts without asking the library again.
    const int awaited = work.awaited;
    host.imperial = true;
    presenter.unitsChanged();
    EXPECT_EQ(work.awaited, awaited);
    // 7026.5 m / 1609.344 m per mile = 4.366, shown as 4.37; 294 m / 0.3048 m per foot = 964.6,
    // shown as 965.
    EXPECT_EQ(rowNamed("Lake loop").cells[kDistanceColumn], "4.37");
    EXPECT_EQ(rowNamed("Lake loop").cells[kAscentColumn], "965");
    EXPECT_EQ(presenter.listHeadings()[kAscentColumn], "Ascent (ft)");
    // 9.8 km / 1.609344 = 6.09 miles, shown as 6.1.
    EXPECT_EQ(presenter.totals()[0].cells[2], "6.1");
    EXPECT_EQ(presenter.chartUnit(), "mi");
    // At least one notice from start() and one from the change of units.
    EXPECT_GE(told[LibraryPresenter::Part::Rows], 2);

    // The period is passed as an int taken from the enum. The year totals put 4 of the five rides
    // in 2024 and the fifth in 2025.
    presenter.setPeriod(static_cast<int>(library::Period::Year));
    ASSERT_EQ(presenter.totals().size(), 2u);
    EXPECT_EQ(presenter.totals()[0].cells[0], "2024");
    EXPECT_EQ(presenter.totals()[0].cells[1], "4");
    EXPECT_EQ(presenter.totalsHeadings()[0], "Year");
}

// Typed fast, a filter's list may come after the next filter was asked for:
// only the latest filter's list is shown, and the totals are not asked again.
TEST_F(LibraryPresenterTest, OnlyTheLatestFiltersListIsShown) {
    keepRides(kRides);
    presenter.start();
    // With holding set, each query waits in a queue instead of running inline, and runNext runs
    // the oldest one.
    work.holding = true;
    presenter.setFilter({std::nullopt, std::nullopt, "L"});
    presenter.setFilter({std::nullopt, std::nullopt, "LOOP"});
    presenter.setFilter({std::nullopt, std::nullopt, "LOOPS"});
    // A change of filter asks only for the list; the totals do not depend on it.
    EXPECT_EQ(work.heldCount(), 3u) << "one query per filter, none for the totals";
    EXPECT_EQ(names().size(), 5u) << "the list stays until its query is done";
    // The first two results belong to filters already replaced, so they are dropped.
    ASSERT_TRUE(work.runNext());
    EXPECT_EQ(names().size(), 5u) << "a stale list was shown";
    ASSERT_TRUE(work.runNext());
    EXPECT_EQ(names().size(), 5u) << "a stale list was shown";
    ASSERT_TRUE(work.runNext());
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(presenter.totals().size(), 3u);
    // An empty result sets no error text.
    EXPECT_EQ(presenter.status(), "Library: " + libraryFile) << "an empty list is no error";

    // Whole days shown at UTC+2: the day of the 10th begins at 22:00 on the 9th.
    host.zoneHours = 2;
    work.holding = false;
    // Each filter date is a whole day in the host's zone, turned into UTC instants at UTC+2 before
    // the query.
    presenter.setFilter({year{2024} / 1 / 10, year{2024} / 2 / 5, ""});
    std::vector<std::string> between = names();
    std::sort(between.begin(), between.end());
    EXPECT_EQ(between, (std::vector<std::string>{"Hill climb", "Lake loop"}));
    // The lower-case "c" matches "Commute", so text matching ignores case; starting on the 11th
    // leaves out Lake loop on the 10th.
    presenter.setFilter({year{2024} / 1 / 11, std::nullopt, "c"});
    std::vector<std::string> later = names();
    std::sort(later.begin(), later.end());
    EXPECT_EQ(later, (std::vector<std::string>{"Commute", "Hill climb"}));
}

TEST_F(LibraryPresenterTest, AFileThatIsNotALibraryIsRefusedAndAnotherCanBeChosen) {
    const std::string photos = "photo catalogue, not a library\n";
    libraryFile = dir.write("photos.db", photos);
    // The setting must point at the foreign file before start().
    host.memorySettings.write(kLibraryFileSetting, libraryFile);
    presenter.start();
    EXPECT_NE(presenter.status().find("is damaged or is not a track library"), std::string::npos)
        << presenter.status();
    EXPECT_TRUE(presenter.status().ends_with(" Choose another file."));
    EXPECT_EQ(presenter.library(), nullptr);
    EXPECT_TRUE(presenter.chooseFileShown());
    EXPECT_FALSE(presenter.actionsEnabled());
    EXPECT_FALSE(presenter.addFileEnabled());
    EXPECT_TRUE(presenter.rows().empty());
    // With no library open, adding files starts no import and leaves the foreign file's bytes as
    // they were.
    presenter.addFiles({writeGpx(dir.file("rides.gpx"), kRides)});
    EXPECT_FALSE(presenter.importing());
    EXPECT_EQ(TempDir::read(libraryFile), photos);

    // A file chosen that opens is kept in the settings.
    const std::string other = dir.file("tracks.sqlite");
    // The scripted save dialog answers with a path that does not exist yet, and the library is
    // created there.
    host.scriptedDialogs.saveNames = {other};
    presenter.chooseLibraryFile();
    EXPECT_EQ(presenter.status(), "Library: " + other);
    EXPECT_TRUE(presenter.actionsEnabled());
    EXPECT_EQ(host.memorySettings.read(kLibraryFileSetting), other);
}

TEST_F(LibraryPresenterTest, ActionsOnTheChosenTracksAskAndSayWhatTheyDid) {
    keepRides(kRides);
    presenter.start();
    const std::int64_t lake = idOf("Lake loop");
    const std::int64_t hill = idOf("Hill climb");

    // Opening hands the host one set holding both tracks, with 500 point rows between them.
    presenter.openTracks({hill, lake});
    ASSERT_EQ(host.shownSets.size(), 1u);
    EXPECT_EQ(host.shownSets[0].trackCount, 2);
    EXPECT_EQ(host.shownSets[0].rows.size(), 500u);
    // With the points as the library keeps them, one for each row of the store.
    ASSERT_EQ(host.shownPoints.size(), 1u);
    // The first track's pointCount tells how many rows the shown store must return for its first
    // segment.
    const int rows = host.shownSets[0].infos[0].pointCount;
    EXPECT_EQ(host.shownPoints[0].segmentPoints(0, rows).size(), static_cast<std::size_t>(rows));

    // Two IDs are refused with a status text before any dialog opens.
    presenter.renameTrack({hill, lake});
    EXPECT_EQ(presenter.status(), "Choose one track to rename.");
    // The scripted dialog checks the caption and the name it was filled with, sets the new name
    // and confirms with Ok.
    host.scriptedDialogs.planNameSteps.push_back([](form::TdlgPlanName& dialog) {
        EXPECT_EQ(dialog.caption(), "Rename track");
        EXPECT_EQ(dialog.edPlanTitle.text(), "Lake loop");
        dialog.edPlanTitle.setText("Lake loop east");
        return form::ModalResult::Ok;
    });
    presenter.renameTrack({lake});
    // Renaming keeps the track's ID.
    EXPECT_EQ(idOf("Lake loop east"), lake);

    // Answering No to the one confirmation removes nothing.
    host.scriptedDialogs.answers = {form::MessageAnswer::No};
    presenter.deleteTracks({lake, hill});
    ASSERT_EQ(host.scriptedDialogs.messages.size(), 1u);
    EXPECT_EQ(host.scriptedDialogs.messages[0].text,
              "Delete 2 track(s) from the library? They cannot be brought back.");
    EXPECT_EQ(host.scriptedDialogs.messages[0].caption, "Tramor");
    EXPECT_EQ(names().size(), 5u);
    host.scriptedDialogs.answers = {form::MessageAnswer::Yes};
    presenter.deleteTracks({lake, hill});
    EXPECT_EQ(presenter.status(), "Deleted 2 track(s) from the library.");
    std::vector<std::string> left = names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Commute", "Evening run", "Morning ride"}));
    // The totals are read again after the delete, so January falls from 2 rides to 1.
    EXPECT_EQ(presenter.totals()[0].cells[1], "1") << "2024-01 lost the Lake loop";

    const std::string out = dir.file("one.gpx");
    host.scriptedDialogs.saveNames = {out};
    presenter.exportTracks({idOf("Evening run")});
    EXPECT_EQ(presenter.status(), "Exported 1 track(s) to " + out);
    EXPECT_NE(TempDir::read(out).find("<name>Evening run</name>"), std::string::npos);
}

TEST_F(LibraryPresenterTest, AFailedActionIsToldOnThePageAndInAMessageBox) {
    keepRides(kRides);
    presenter.start();
    // .trk is not a format exportTracks writes, so the export fails.
    host.scriptedDialogs.saveNames = {dir.file("tracks.trk")};
    presenter.exportTracks({idOf("Lake loop")});
    ASSERT_EQ(host.scriptedDialogs.messages.size(), 1u);
    // A failure is shown in the status and in a message box with the same text.
    EXPECT_EQ(host.scriptedDialogs.messages[0].text, presenter.status());
    EXPECT_FALSE(presenter.status().empty());
    EXPECT_FALSE(presenter.status().starts_with("Exported"));

    // An ID 1000 above a held one is taken as one the library does not hold.
    presenter.openTracks({idOf("Lake loop") + 1000});
    ASSERT_EQ(host.scriptedDialogs.messages.size(), 2u);
    EXPECT_EQ(host.scriptedDialogs.messages[1].text, presenter.status());
    EXPECT_TRUE(host.shownSets.empty()) << "the held tracks changed after a failed open";
}

TEST_F(LibraryPresenterTest, FilesAreAddedOnStepWorkWithTheirProgressAndProblems) {
    presenter.start();
    const std::string first = writeGpx(dir.file("first.gpx"), {kRides[0], kRides[1]});
    const std::string second = writeGpx(dir.file("second.gpx"), {kRides[1], kRides[2]});
    // Holding the import steps lets the test watch the progress text between steps.
    imports.holding = true;
    presenter.addFiles({first, second, dir.write("notes.txt", "x")});
    EXPECT_TRUE(presenter.importing());
    EXPECT_FALSE(presenter.addFileEnabled());
    // While importing, only adding more files is disabled.
    EXPECT_TRUE(presenter.actionsEnabled());
    EXPECT_EQ(presenter.status(), "Adding files to the library: 0 of 3 done.");
    imports.runSteps(1);
    EXPECT_EQ(presenter.status(), "Adding files to the library: 1 of 3 done.");
    // The list is read again only when the whole import is done.
    EXPECT_TRUE(names().empty()) << "the list follows when the files are in";
    imports.finish();
    EXPECT_TRUE(presenter.addFileEnabled());
    // first.gpx holds rides 0 and 1 and second.gpx rides 1 and 2: four tracks with ride 1 twice,
    // so 3 added and 1 duplicate. notes.txt is not counted among the 2 files.
    EXPECT_EQ(names().size(), 3u);
    EXPECT_TRUE(presenter.status().starts_with(
        "Added 3 track(s) from 2 file(s); 1 were already in the library.\n"))
        << presenter.status();
    EXPECT_NE(presenter.status().find("notes.txt is not a track file"), std::string::npos);
}

TEST_F(LibraryPresenterTest, HeldTracksAreKeptOnceAndDownloadsUnlessTheSettingSaysNo) {
    presenter.start();
    // host.held stands for the tracks on the Track page, and trackCount tells how many it holds.
    addRide(host.held, kRides[0]);
    addRide(host.held, kRides[3]);
    host.trackCount = 2;
    presenter.keepShownTracks();
    EXPECT_EQ(presenter.status(),
              "Added 2 track(s) from the Track page; 0 were already in the library.");
    EXPECT_EQ(names().size(), 2u);

    // The presenter hooks itself into the host's download callback.
    ASSERT_TRUE(host.download);
    // The download brings the same two rides again, so both are duplicates.
    host.download();
    EXPECT_EQ(presenter.status(),
              "Added 0 track(s) from device over USB; 2 were already in the library.");

    // With auto-add set to "0", a download starts no query and leaves the status as it was.
    host.memorySettings.write(kLibraryAutoAddSetting, "0");
    const std::string before = presenter.status();
    const int awaited = work.awaited;
    host.download();
    EXPECT_EQ(work.awaited, awaited);
    EXPECT_EQ(presenter.status(), before);

    // Reading the held tracks fails with this text; the status repeats it and the list keeps its 2
    // rows.
    host.unreadHeld = "track 2, point 5: the latitude \"x\" is not a number";
    presenter.keepShownTracks();
    EXPECT_EQ(presenter.status(),
              "The tracks were not added to the library: track 2, point 5: the latitude \"x\" "
              "is not a number");
    EXPECT_EQ(names().size(), 2u);
}

}  // namespace
}  // namespace tramor::pages
