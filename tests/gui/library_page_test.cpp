// The Library page with the mouse and the keyboard: the list of a library
// made in a temporary folder, its filters and totals, and the actions on the
// selected tracks; a file that is not a library.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <chrono>

#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "qt/library_page.h"
#include "qt/main_window.h"
#include "support/library_rides.h"
#include "support/temp_dir.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

using namespace std::chrono;
using testing_support::kRides;
using testing_support::Ride;
using testing_support::TempDir;
using testing_support::writeGpx;

// Each test gets a fresh temporary folder whose library.sqlite is named in the in-memory settings;
// nothing is built until showPage, so a test can first fill the library file or point the setting
// at another file.
class LibraryPageTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Runs before any window exists, so the page reads this test's settings and library path when
    // showPage builds it.
    void SetUp() override {
        fm.settings = &settings;
        settings.write(kLibraryFileSetting, libraryFile);
    }

    // Keeps the rides in the library file before the page opens it.
    void keepRides(const std::vector<Ride>& rides) {
        // An empty returned text means the rides were kept. An ASSERT in a helper returns only
        // from the helper, so a failure here leaves the test running against whatever the file
        // holds.
        ASSERT_EQ(testing_support::keepRides(libraryFile, dir.file("rides.gpx"), rides), "");
    }

    // The window with the Library page, shown by a click on its tab.
    void showPage() {
        // The window and page are built here, after keepRides, so the page's first listing already
        // holds the kept rides.
        window = std::make_unique<MainWindow>(fm);
        // The fixture never deletes page; it keeps only a pointer to the page that addPage puts
        // into the window.
        page = new LibraryPage(fm);
        window->addPage(page, "Library");
        window->resize(1100, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTabBar* tabs = window->findChild<QTabWidget*>()->tabBar();
        // The Library page is the last tab added, so the mouse clicks the centre of tab count()-1,
        // as a user would, instead of setting the current index.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->count() - 1).center());
        ASSERT_TRUE(page->isVisible());
        // Every helper below reads through this table, so a page without a child named
        // libraryTracks leaves it null.
        table = page->findChild<QTableView*>("libraryTracks");
    }

    // A missing child is reported with its name, but the test goes on with a null pointer.
    template <typename Widget>
    Widget* child(const char* name) {
        auto* found = page->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void press(const char* name) {
        auto* button = child<QPushButton>(name);
        // A disabled button fails the test with its name and is not clicked.
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString cellText(int row, int column) const {
        // Reads the model's display text, so it follows the current sort and filters rather than
        // what is painted.
        return table->model()->index(row, column).data().toString();
    }

    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            // Column 1 holds the track name, for example "Evening run" in the first row of the
            // date-sorted list.
            shown << cellText(row, 1);
        }
        return shown;
    }

    void clickHeader(int column) {
        QHeaderView* header = table->horizontalHeader();
        // sectionViewportPosition already allows for horizontal scrolling, so the point is the
        // section's centre in the header viewport's coordinates.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // Clicks the row of the track named `name`, with Ctrl to add it to the selection.
    void clickTrack(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        // indexOf gives -1 for a name that is not listed, which the ASSERT below catches before
        // any click.
        const int row = static_cast<int>(names().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        // visualRect is in viewport coordinates, the same ones the click on table->viewport()
        // uses.
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    // Types a date into a date field as the user does: Tab from its box to
    // the field, then the digits, which pass from year to month to day.
    void typeDate(const std::string& field, const QString& digits) {
        // The box is named after the field plus "On", so "libraryFrom" uses "libraryFromOn".
        auto* bounded = child<QCheckBox>((field + "On").c_str());
        bounded->setFocus();
        QTest::keyClick(bounded, Qt::Key_Tab);
        auto* edit = child<QDateEdit>(field.c_str());
        // Fails if the date field does not come straight after its box in the tab order.
        ASSERT_TRUE(edit->hasFocus());
        // "20240110" is typed as 2024, then 01, then 10; the Tab after it leaves the field so the
        // date is taken.
        QTest::keyClicks(edit, digits);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // dir is declared before libraryFile because members are built in declaration order and
    // libraryFile needs dir.file; being declared later, window is destroyed before settings and
    // dir.
    TempDir dir;
    form::MemorySettings settings;
    std::string libraryFile = dir.file("library.sqlite");
    std::unique_ptr<MainWindow> window;
    LibraryPage* page = nullptr;
    QTableView* table = nullptr;
};

TEST_F(LibraryPageTest, ListsFiltersSortsAndTotalsTheTracks) {
    keepRides(kRides);
    showPage();
    // All five rides of kRides are listed.
    ASSERT_EQ(table->model()->rowCount(), 5);
    // The newest first, with the figures in metric units.
    EXPECT_EQ(cellText(0, 0), "2025-03-01 18:00");
    EXPECT_EQ(cellText(0, 1), "Evening run");
    EXPECT_EQ(table->model()->headerData(2, Qt::Horizontal).toString(), "Distance (km)");
    // The row is looked up by name because the list is in date order, not in kRides order.
    EXPECT_EQ(cellText(names().indexOf("Lake loop"), 3), "0:24:55");
    saveScreenshot(*window, "library-page");

    // Sorted by name, the list is in alphabetical order.
    clickHeader(1);
    EXPECT_EQ(names(),
              QStringList({"Commute", "Evening run", "Hill climb", "Lake loop", "Morning ride"}));
    // Sorted by distance, the shortest ride, Commute, comes first and Lake loop last.
    clickHeader(2);
    EXPECT_EQ(names().front(), "Commute");
    EXPECT_EQ(names().back(), "Lake loop");

    auto* text = child<QLineEdit>("libraryText");
    QTest::mouseClick(text, Qt::LeftButton);
    // Upper-case "LOOP" still finds "Lake loop", so the text filter ignores case.
    QTest::keyClicks(text, "LOOP");
    // The list comes from the worker once the typing's last query is done.
    waitFor([this] { return names().size() == 1; });
    EXPECT_EQ(names(), QStringList({"Lake loop"}));
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    // Clearing the text brings back all five rides.
    waitFor([this] { return names().size() == 5; });
    EXPECT_EQ(names().size(), 5);

    // A typed date checks its box and bounds the list; the days are whole.
    typeDate("libraryFrom", "20240110");
    EXPECT_TRUE(child<QCheckBox>("libraryFromOn")->isChecked());
    waitFor([this] { return names().size() == 4; });
    // From 2024-01-10 leaves out the one ride before that day.
    EXPECT_EQ(names().size(), 4);
    typeDate("libraryTo", "20240205");
    waitFor([this] { return names().size() == 2; });
    QStringList between = names();
    between.sort();
    // The two rides between 2024-01-10 and 2024-02-05 are sorted here because the list shows them
    // in date order.
    EXPECT_EQ(between, QStringList({"Hill climb", "Lake loop"}));
    QTest::mouseClick(child<QCheckBox>("libraryFromOn"), Qt::LeftButton);
    // With only the To bound left, the three rides up to 2024-02-05 remain.
    waitFor([this] { return names().size() == 3; });
    EXPECT_EQ(names().size(), 3);

    auto* period = child<QComboBox>("libraryPeriod");
    auto* totals = child<QTableWidget>("libraryTotals");
    // The totals keep a 2025-03 row while the list stops at 2024-02-05, so they count all five
    // rides: two in each 2024 month and one in 2025.
    EXPECT_EQ(totals->rowCount(), 3);  // 2024-01, 2024-02, 2025-03
    EXPECT_EQ(totals->item(1, 0)->text(), "2024-02");
    EXPECT_EQ(totals->item(1, 1)->text(), "2");
    period->setFocus();
    // End picks the last period, Year; Home below picks the first, Week.
    QTest::keyClick(period, Qt::Key_End);
    ASSERT_EQ(period->currentText(), "Year");
    waitFor([totals] { return totals->rowCount() == 2; });
    EXPECT_EQ(totals->rowCount(), 2);
    EXPECT_EQ(totals->item(0, 0)->text(), "2024");
    // 2024 holds four rides: the two of January and the two of February.
    EXPECT_EQ(totals->item(0, 1)->text(), "4");
    EXPECT_EQ(totals->horizontalHeaderItem(0)->text(), "Year");
    saveScreenshot(*page, "library-page-years");
    QTest::keyClick(period, Qt::Key_Home);
    EXPECT_EQ(period->currentText(), "Week");
    // Weeks start on Monday: 2024-02-05 and 2024-02-06 share one.
    waitFor([totals] { return totals->rowCount() == 4; });
    EXPECT_EQ(totals->rowCount(), 4);
    // Week rows are named by their Monday, and 2024-01-01 is a Monday.
    EXPECT_EQ(totals->item(0, 0)->text(), "2024-01-01");
    EXPECT_EQ(totals->item(2, 0)->text(), "2024-02-05");
    EXPECT_EQ(totals->item(2, 1)->text(), "2");

    // The Data page's unit choice reaches the list.
    fm.rbImperial.click();
    EXPECT_EQ(table->model()->headerData(2, Qt::Horizontal).toString(), "Distance (mi)");
    EXPECT_EQ(table->model()->headerData(4, Qt::Horizontal).toString(), "Ascent (ft)");
}

TEST_F(LibraryPageTest, OpensRenamesDeletesAndExportsTheSelectedTracks) {
    keepRides(kRides);
    showPage();

    clickTrack("Lake loop");
    // Ctrl keeps Lake loop selected and adds Hill climb, so two tracks are opened.
    clickTrack("Hill climb", Qt::ControlModifier);
    press("libraryOpen");
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetTrack);
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2);
    // In the order the list shows them: the newest first.
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Hill climb");
    EXPECT_EQ(fm.gridTrackName.cell(0, 2), "Lake loop");
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 500);

    QTabBar* tabs = window->findChild<QTabWidget*>()->tabBar();
    // Open moved to the Track page, so the Library tab is clicked again before Export.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->count() - 1).center());
    const std::string out = dir.file("two.gpx");
    // The queued name answers the save dialog that Export opens.
    dialogs.saveNames = {out};
    press("libraryExport");
    const std::string gpx = TempDir::read(out);
    EXPECT_NE(gpx.find("<name>Hill climb</name>"), std::string::npos);
    EXPECT_NE(gpx.find("<name>Lake loop</name>"), std::string::npos);
    // Only the selected tracks are written; Commute was not selected.
    EXPECT_EQ(gpx.find("<name>Commute</name>"), std::string::npos);

    // Open from the list after a visit to the Track page shows the Track page again.
    const auto clickTab = [tabs](const QString& text) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == text) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            }
        }
    };
    clickTab("Track");
    clickTab("Library");
    clickTrack("Commute");
    press("libraryOpen");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Track");
    clickTab("Library");

    clickTrack("Lake loop");
    // The queued step runs when the rename dialog opens: it checks that the current name is filled
    // in, types the new one and confirms.
    dialogs.planNameSteps.push_back([](form::TdlgPlanName& dialog) {
        EXPECT_EQ(dialog.edPlanTitle.text(), "Lake loop");
        dialog.edPlanTitle.setText("Lake loop east");
        return form::ModalResult::Ok;
    });
    press("libraryRename");
    EXPECT_TRUE(names().contains("Lake loop east"));
    EXPECT_FALSE(names().contains("Lake loop"));

    clickTrack("Commute");
    clickTrack("Morning ride", Qt::ControlModifier);
    // A No answer keeps every track, and the question counts the two selected ones.
    dialogs.answers = {form::MessageAnswer::No};
    press("libraryDelete");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text,
              "Delete 2 track(s) from the library? They cannot be brought back.");
    EXPECT_EQ(dialogs.messages.back().buttons, form::MessageButtons::YesNo);
    EXPECT_EQ(names().size(), 5);
    dialogs.answers = {form::MessageAnswer::Yes};
    press("libraryDelete");
    QStringList left = names();
    left.sort();
    EXPECT_EQ(left, QStringList({"Evening run", "Hill climb", "Lake loop east"}));
    EXPECT_EQ(page->statusText(), "Deleted 2 track(s) from the library.");
}

// Commute is selected first, so the menu on Lake loop and Hill climb must act on the row under the
// pointer and leave Commute alone.
TEST_F(LibraryPageTest, TheRightClickMenuActsOnTheTrackUnderIt) {
    keepRides(kRides);
    showPage();
    clickTrack("Commute");
    const auto rightClickOn = [this](const QString& name, const QString& item) {
        const QRect cell =
            table->visualRect(table->model()->index(static_cast<int>(names().indexOf(name)), 1));
        // The menu helper takes a window point, so the centre of the cell is mapped from viewport
        // to window coordinates.
        return rightClickThenChoose(*window, table->viewport()->mapTo(window.get(), cell.center()),
                                    item);
    };
    dialogs.planNameSteps.push_back([](form::TdlgPlanName& dialog) {
        EXPECT_EQ(dialog.edPlanTitle.text(), "Lake loop");
        dialog.edPlanTitle.setText("Lake loop east");
        return form::ModalResult::Ok;
    });
    ASSERT_TRUE(rightClickOn("Lake loop", "Rename..."));
    EXPECT_TRUE(names().contains("Lake loop east"));
    EXPECT_TRUE(names().contains("Commute"));

    dialogs.answers = {form::MessageAnswer::Yes};
    ASSERT_TRUE(rightClickOn("Hill climb", "Delete"));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text,
              "Delete 1 track(s) from the library? They cannot be brought back.");
    EXPECT_FALSE(names().contains("Hill climb"));
    EXPECT_TRUE(names().contains("Commute"));
}

// More tracks than the Track page holds: those that fit open, and the usual
// message says what was left out.
TEST_F(LibraryPageTest, OpeningMoreTracksThanTheTrackPageHoldsSaysWhatWasLeftOut) {
    std::vector<Ride> many;
    for (int i = 0; i < 70; ++i) {
        // Seventy rides named Day 1 to Day 70, one a day from 2024-01-01.
        many.push_back({"Day " + std::to_string(i + 1), sys_days{2024y / 1 / 1} + days{i}, 5});
    }
    keepRides(many);
    showPage();
    table->setFocus();
    table->selectAll();
    press("libraryOpen");
    // 64 tracks fit, so 70 - 64 = 6 are named as left out.
    EXPECT_EQ(fm.trackWorkspace.trackCount, 64);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_NE(dialogs.messages.back().text.find(
                  "so the chosen library tracks did not fit whole. Left out: 6 track(s)."),
              std::string::npos)
        << dialogs.messages.back().text;
}

TEST_F(LibraryPageTest, AddsFilesOnAWorkerThreadAndTheShownTracksOnce) {
    showPage();
    EXPECT_EQ(table->model()->rowCount(), 0);
    // The two files share kRides[1]: four rides are read, three are new and one is already there.
    const std::string first = writeGpx(dir.file("first.gpx"), {kRides[0], kRides[1]});
    const std::string second = writeGpx(dir.file("second.gpx"), {kRides[1], kRides[2]});
    // notes.txt is reported as not a track file and is not counted among the two files.
    page->addFiles({first, second, dir.write("notes.txt", "x")});
    EXPECT_TRUE(page->importing());
    // While the worker imports, Add file stays disabled so a second import cannot start on top of
    // it.
    EXPECT_FALSE(child<QPushButton>("libraryAddFile")->isEnabled());
    ASSERT_TRUE(waitFor([this] { return !page->importing(); }));
    EXPECT_EQ(names().size(), 3);
    EXPECT_TRUE(page->statusText().startsWith(
        "Added 3 track(s) from 2 file(s); 1 were already in the library.\n"))
        << page->statusText().toStdString();
    EXPECT_TRUE(page->statusText().contains("notes.txt is not a track file"));

    // Adding first.gpx again finds both of its rides already in the library.
    dialogs.openNames = {first};
    press("libraryAddFile");
    ASSERT_TRUE(waitFor([this] { return !page->importing(); }));
    EXPECT_EQ(page->statusText(),
              "Added 0 track(s) from 1 file(s); 2 were already in the library.");

    // Puts two generated tracks, of 30 and 40 points, on the Track page.
    testing_support::loadGeneratedTracks(fm, {30, 40});
    press("libraryAddShown");
    EXPECT_EQ(names().size(), 5);
    EXPECT_EQ(page->statusText(),
              "Added 2 track(s) from the Track page; 0 were already in the library.");
    // The second press adds nothing, so the list stays at five.
    press("libraryAddShown");
    EXPECT_EQ(names().size(), 5);
}

TEST_F(LibraryPageTest, AFileThatIsNotALibraryIsShownAndAnotherCanBeChosen) {
    const std::string photos = "photo catalogue, not a library\n";
    // A text file under a library name, so the page finds a file that is not a track library.
    libraryFile = dir.write("photos.db", photos);
    settings.write(kLibraryFileSetting, libraryFile);
    showPage();
    auto* choose = child<QPushButton>("libraryChooseFile");
    EXPECT_TRUE(choose->isVisible());
    EXPECT_TRUE(page->statusText().contains("is damaged or is not a track library"))
        << page->statusText().toStdString();
    EXPECT_TRUE(page->statusText().endsWith("Choose another file."));
    EXPECT_FALSE(child<QPushButton>("libraryOpen")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("libraryAddFile")->isEnabled());
    saveScreenshot(*page, "library-page-damaged");

    const std::string other = dir.file("tracks.sqlite");
    // A save dialog answers Choose file, so a file that does not exist yet can be named.
    dialogs.saveNames = {other};
    press("libraryChooseFile");
    EXPECT_FALSE(choose->isVisible());
    EXPECT_EQ(page->statusText().toStdString(), "Library: " + other);
    EXPECT_EQ(settings.read(kLibraryFileSetting), other);
    EXPECT_TRUE(child<QPushButton>("libraryAddShown")->isEnabled());
    // Choosing another file leaves the bad file as it was.
    EXPECT_EQ(TempDir::read(libraryFile), photos);
}

}  // namespace
}  // namespace tramor::qt
