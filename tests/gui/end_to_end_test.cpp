// The whole program in its window against the emulator: start-up, the presence
// monitor and the main jobs on each of the device's three links.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <optional>

#include "device_dir.h"
#include "fixtures/device_content.h"
#include "form/doubles/listed_reachability.h"
#include "form/doubles/memory_settings.h"
#include "form/doubles/scripted_dialogs.h"
#include "gui_support.h"
#include "main_form.h"
#include "platform/dynamic_modules.h"
#include "platform/freetype_glyphs.h"
#include "platform/system_clock.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "platform/termios_port.h"
#include "qt/event_pump.h"
#include "qt/library_page.h"
#include "qt/main_window.h"
#include "qt/web_page_host.h"
#include "support/device_folder.h"
#include "support/ptys.h"
#include "support/running_emulator.h"
#include "support/temp_dir.h"

namespace tramor::qt {
namespace {

using testing_support::RunningEmulator;
using testing_support::TempDir;

// The emulator and generateContent get the same seed, so the tests know in advance what the device
// holds.
constexpr std::uint32_t kSeed = 21;
// Listed in internet.reachable, so the program finds this endpoint reachable and starts online.
constexpr char kInternational[] = "http://international.test/";

// The cells of `rows` rows of a grid from `firstRow` on.
using Cells = std::vector<std::vector<std::string>>;
// Returns row-major cells, grid.cell(col, row) for each column; for example firstRow 1 and rows 2
// give rows 1 and 2.
Cells cellsOf(const form::StringGrid& grid, int firstRow, int rows) {
    Cells cells;
    for (int row = firstRow; row < firstRow + rows; ++row) {
        auto& line = cells.emplace_back();
        for (int col = 0; col < grid.colCount(); ++col) {
            line.push_back(grid.cell(col, row));
        }
    }
    return cells;
}

// The program as it runs for a user: real libraries, volumes, serial ports and
// clock; only the answers to its dialogs and the network are scripted.
struct Program {
    // Members are built in declaration order, so every service passed to fm already exists;
    // volumes and serial ports look in the emulator's device folder.
    explicit Program(const std::string& deviceDir)
        : volumes(deviceDir),
          serialPorts(deviceDir),
          fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts, &settings,
              &internet}) {
        // Program files are taken from the build's bin folder, and the map pages' text comes from
        // mapPageText.
        fm.process.startDirectory = TRAMOR_BIN_DIR;
        fm.endpoints.international = kInternational;
        fm.pageResource = mapPageText;
        internet.reachable = {kInternational};
    }

    form::ScriptedDialogs dialogs;
    platform::SystemClock clock;
    EventPump pump;
    platform::FreeTypeGlyphRenderer glyphs;
    platform::DynamicModules modules;
    platform::SystemVolumes volumes;
    platform::TermiosPort port;
    platform::SystemSerialPorts serialPorts;
    form::MemorySettings settings;
    form::ListedReachability internet;
    TfmMain fm;
    // Declared after fm so the window is built from a finished form and destroyed before it.
    MainWindow window{fm};
};

class EndToEndTest : public ::testing::Test {
  protected:
    EndToEndTest() {
        MapPageSettings pages;
        // No tile server: the pages must work without one.
        pages.tileUrl = "http://127.0.0.1:9/{z}/{x}/{y}.png";
        configureMapPages(pages);
    }
    std::string deviceDir() const { return devices.path(); }

    // One link per flag; the device folder and seed are the fixture's, so the program finds the
    // device and its content is predictable.
    sim::EmulatorOptions options(bool usb, bool drive, bool serial) const {
        sim::EmulatorOptions o;
        o.deviceDir = deviceDir();
        o.usb = usb;
        o.drive = drive;
        o.serial = serial;
        o.seed = kSeed;
        // These tests are about what the links carry; the emulator's own tests
        // hold the pacing at the baud rate.
        o.pace = false;
        return o;
    }

    // Starts the program online and waits for the device and the three map pages.
    void start(const std::string& icon) {
        startProgram(icon);
        TfmMain& fm = program->fm;
        // Every browser must reach tag 1 before the test goes on; each page's confirmation is
        // answered yes, so no script question holds up a test.
        for (form::WebBrowser* browser : {&fm.webMap, &fm.webPlan, &fm.webPoi}) {
            ASSERT_TRUE(waitFor([browser] { return browser->tag() == 1; })) << browser->name();
            dynamic_cast<WebPageHost&>(*browser->host()).confirm = [](const QString&) {
                return true;
            };
        }
        // Holds only because start leaves the reachable list as the Program set it.
        EXPECT_EQ(fm.process.internetOnline, 1);
    }

    // Starts the program as its entry does and waits for the monitor to show `icon`.
    void startProgram(const std::string& icon, bool online = true) {
        // A fresh Program on the fixture's device folder; its reachable list is emptied before
        // FormCreate so the start-up check already sees it offline.
        program.emplace(deviceDir());
        TfmMain& fm = program->fm;
        if (!online) {
            program->internet.reachable.clear();
        }
        fm.FormCreate({0, ".", false});
        program->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window));
        // Waits up to 20000 for the monitor to find the emulator and show the expected icon,
        // printing the icon shown on failure.
        ASSERT_TRUE(waitFor([&fm, &icon] { return fm.sbDevice.iconName() == icon; }, 20000))
            << "device icon: " << fm.sbDevice.iconName();
    }

    // Clicks the button's widget on its page, as the user would.
    void click(form::Button& button, form::TabSheet& page) {
        // The page is shown first because a button on a hidden page is not visible and the
        // assertion below would fail.
        program->fm.pgctlMain.setActivePage(page);
        auto* widget = qobject_cast<QAbstractButton*>(program->window.widgetFor(button.name()));
        ASSERT_NE(widget, nullptr) << button.name();
        // A hidden or disabled button fails the test instead of taking a click that does nothing.
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << button.name();
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    // Clicks a row of the grid's view (rows count from 1 below the header).
    void clickRow(form::StringGrid& grid, int row, form::TabSheet& page) {
        program->fm.pgctlMain.setActivePage(page);
        auto* view = qobject_cast<QTableView*>(program->window.widgetFor(grid.name()));
        ASSERT_NE(view, nullptr) << grid.name();
        // Grid row r is view row r - 1 because the view shows the header outside its rows; the
        // click lands in the cell's centre.
        const QRect cell = view->visualRect(view->model()->index(row - 1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(grid.row(), row);
    }

    // Starts the program offline with a Library page on a file of the test's own.
    LibraryPage& startWithLibraryPage(const std::string& icon) {
        startProgram(icon, false);
        // The setting is written before the page is made, so the page opens this test's library
        // file.
        program->settings.write(kLibraryFileSetting, dir.file("library.sqlite"));
        auto* page = new LibraryPage(program->fm);
        program->window.addPage(page, "Library");
        return *page;
    }

    // Waits until a serial exchange started by a device button is over.
    bool waitForSerialExchange() {
        // Serial work goes on after the click returns, so the tests poll for completion, allowing
        // up to 120000.
        return waitFor([this] { return program->fm.serialLink.transferCompleted; }, 120000);
    }

    double evaluate(form::WebBrowser& browser, const std::string& expression) {
        return pageValue(*browser.host(), expression);
    }

    void screenshot(const QString& name) { EXPECT_TRUE(saveScreenshot(program->window, name)); }

    void expectNoMessages() {
        // Every box the scripted dialogs recorded becomes a failure showing its text.
        for (const auto& message : program->dialogs.messages) {
            ADD_FAILURE() << "message box: " << message.text;
        }
    }

    // dir is declared first so it outlives the rest; program, declared last, is destroyed before
    // the emulator, and both are optional so each test chooses its links and can reset the
    // emulator to unplug it.
    TempDir dir;
    testing_support::DeviceFolder devices{dir};
    std::optional<RunningEmulator> emulator;
    std::optional<Program> program;
};

TEST_F(EndToEndTest, TracksComeOverTheFlashLinkAndSurviveAGpxFile) {
    emulator.emplace(options(true, false, false));
    start("device2_co");
    TfmMain& fm = program->fm;
    EXPECT_EQ(fm.process.linkState, 0x82);

    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    // The same seed and argument as the emulator, so the count and the points of the first track
    // are known.
    const sim::DeviceContent content = sim::generateContent(kSeed, 2);
    const int tracks = static_cast<int>(content.tracks.size());
    ASSERT_EQ(fm.trackWorkspace.trackCount, tracks);
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Track0");
    EXPECT_EQ(fm.edPoints.text(), std::to_string(content.tracks[0].points.size()));
    // The summaries read "0" until a track is shown.
    EXPECT_NE(fm.edDistance.text(), "0");
    EXPECT_NE(fm.edTotalTime.text(), "0");
    EXPECT_FALSE(fm.pbarLoading.visible());
    screenshot("end-to-end-track-page");
    fm.pgctlMain.setActivePage(fm.sheetData);
    EXPECT_FALSE(fm.chartAltitude.series()[tracks::kSeriesAltitude].points.empty());
    screenshot("end-to-end-data-page");

    click(fm.btnDrawMap, fm.sheetTrack);
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetMap);
    EXPECT_EQ(evaluate(fm.webMap, "drawnTracks.length"), 1);
    screenshot("end-to-end-map-page");

    // Snapshot of the store before saving, compared cell by cell after the GPX file is read back.
    const Cells downloaded =
        cellsOf(fm.trackWorkspace.trackStore, 0, fm.trackWorkspace.storeRowCount);
    const std::string gpx = dir.file("tracks.gpx");
    program->dialogs.saveNames = {gpx};
    click(fm.btnSaveTrackFile, fm.sheetTrack);
    // Clearing the map between save and open makes the reopened tracks come only from the file.
    click(fm.btnClearMap, fm.sheetTrack);
    EXPECT_EQ(evaluate(fm.webMap, "drawnTracks.length"), 0);
    program->dialogs.openNames = {gpx};
    click(fm.btnOpenTrackFile, fm.sheetTrack);
    ASSERT_EQ(fm.trackWorkspace.trackCount, tracks);
    for (int t = 0; t < tracks; ++t) {
        EXPECT_EQ(fm.gridTrackName.cell(0, t + 1), "Track" + std::to_string(t));
    }
    // GPX carries time, position and altitude; the device's text puts two blanks
    // between date and time, the reader one.
    const Cells reopened =
        cellsOf(fm.trackWorkspace.trackStore, 0, fm.trackWorkspace.storeRowCount);
    ASSERT_EQ(reopened.size(), downloaded.size());
    for (std::size_t row = 0; row < downloaded.size(); ++row) {
        // For example "D  T" becomes "D T": the first of the two blanks is removed before
        // comparing; columns 1 to 3 must match exactly.
        std::string time = downloaded[row][0];
        time.erase(time.find("  "), 1);
        ASSERT_EQ(reopened[row][0], time) << row;
        for (std::size_t col = 1; col <= 3; ++col) {
            ASSERT_EQ(reopened[row][col], downloaded[row][col]) << row << ", " << col;
        }
    }
    expectNoMessages();
    screenshot("end-to-end-track-reopened");
}

}  // namespace
}  // namespace tramor::qt

namespace tramor::qt {
namespace {

// Every plan the program holds: the list's titles and each plan's cells.
Cells plansOf(TfmMain& fm) {
    // Row 0 of each grid is its header, so the titles start at row 1 and each plan's store gives
    // rowCount() - 1 rows.
    Cells plans = cellsOf(fm.gridPlanName, 1, fm.plans.planCount);
    for (int plan = 0; plan < fm.plans.planCount; ++plan) {
        const form::StringGrid& store = fm.plans.store(plan);
        const Cells cells = cellsOf(store, 1, store.rowCount() - 1);
        plans.insert(plans.end(), cells.begin(), cells.end());
    }
    return plans;
}

// Downloaded tracks join the library, once, with the link they came over;
// the setting LibraryAutoAdd=0 keeps them out.
TEST_F(EndToEndTest, DownloadedTracksJoinTheLibraryOnce) {
    // USB and drive together; the library records the drive as the source of the tracks.
    emulator.emplace(options(true, true, false));
    LibraryPage* page = &startWithLibraryPage("device3_co");
    TfmMain& fm = program->fm;
    ASSERT_NE(page->library(), nullptr) << page->statusText().toStdString();
    const int tracks = static_cast<int>(sim::generateContent(kSeed, 2).tracks.size());

    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    ASSERT_EQ(fm.trackWorkspace.trackCount, tracks);
    auto kept = page->library()->list();
    ASSERT_EQ(kept.value.size(), static_cast<std::size_t>(tracks)) << kept.error;
    EXPECT_EQ(kept.value.front().source, "device drive " + fm.process.driveRoot);
    EXPECT_EQ(page->statusText().toStdString(),
              "Added " + std::to_string(tracks) + " track(s) from device drive " +
                  fm.process.driveRoot + "; 0 were already in the library.");

    // A second download of the same tracks adds none, so the library still holds one copy of each.
    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    EXPECT_EQ(page->library()->list().value.size(), static_cast<std::size_t>(tracks));
    EXPECT_NE(page->statusText().indexOf("Added 0 track(s)"), -1);

    std::vector<std::int64_t> ids;
    for (const library::TrackSummary& track : page->library()->list().value) {
        ids.push_back(track.id);
    }
    // An empty string means every track was removed; then, with auto-add off, the download still
    // fills the workspace but leaves the library empty.
    ASSERT_EQ(page->library()->remove(ids), "");
    program->settings.write(kLibraryAutoAddSetting, "0");
    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    EXPECT_EQ(fm.trackWorkspace.trackCount, tracks);
    EXPECT_TRUE(page->library()->list().value.empty());
}

// The texts of the Library page's totals, row by row.
std::vector<std::vector<std::string>> totalsShown(LibraryPage& page) {
    // Returns no rows when the page has no widget named libraryTotals.
    auto* totals = page.findChild<QTableWidget*>("libraryTotals");
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; totals != nullptr && row < totals->rowCount(); ++row) {
        auto& cells = rows.emplace_back();
        for (int column = 0; column < totals->columnCount(); ++column) {
            cells.push_back(totals->item(row, column)->text().toStdString());
        }
    }
    return rows;
}

// The same device downloaded over its drive and then over its serial port:
// the library's totals stay those of the first download, and the status line
// says what the serial link leaves out.
TEST_F(EndToEndTest, ARideDownloadedOverTheDriveAndThenTheSerialPortIsCountedOnce) {
    if (!testing_support::havePtys()) {
        GTEST_SKIP() << "no pseudo terminals here";
    }
    // First the drive only; resetting the emulator later unplugs it, and a serial-only device
    // takes its place in the same folder.
    emulator.emplace(options(false, true, false));
    LibraryPage& page = startWithLibraryPage("device3_co");
    TfmMain& fm = program->fm;
    ASSERT_NE(page.library(), nullptr) << page.statusText().toStdString();
    const int tracks = static_cast<int>(sim::generateContent(kSeed, 2).tracks.size());
    // Only the start-up's question about the missing internet.
    const std::size_t messagesAtStart = program->dialogs.messages.size();
    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    ASSERT_EQ(page.library()->list().value.size(), static_cast<std::size_t>(tracks));
    const auto totals = totalsShown(page);
    ASSERT_FALSE(totals.empty());

    emulator.reset();
    emulator.emplace(options(false, false, true));
    // The monitor has to notice the new device before the download button can use the serial link.
    ASSERT_TRUE(waitFor([&fm] { return fm.sbDevice.iconName() == "device1_co"; }, 20000));
    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    ASSERT_TRUE(waitForSerialExchange());
    EXPECT_EQ(fm.trackWorkspace.trackCount, tracks);
    EXPECT_EQ(page.statusText().toStdString(),
              "Added 0 track(s) from device over the serial port " + fm.process.serialPortName +
                  "; " + std::to_string(tracks) + " were already in the library.");
    // The totals are unchanged because every serial track was already in the library.
    EXPECT_EQ(totalsShown(page), totals);
    EXPECT_NE(fm.lblStatus.caption().find("gives no heart rate"), std::string::npos)
        << fm.lblStatus.caption();
    fm.pgctlMain.setActivePage(fm.sheetTrack);
    screenshot("end-to-end-serial-after-drive");
    EXPECT_EQ(program->dialogs.messages.size(), messagesAtStart);
}

TEST_F(EndToEndTest, PlansEditedOnTheMapGoBackOverTheDrive) {
    emulator.emplace(options(true, true, false));
    start("device3_co");
    TfmMain& fm = program->fm;
    click(fm.btnLoadPlan, fm.sheetPlan);
    const sim::DeviceContent content = sim::generateContent(kSeed, 2);
    ASSERT_EQ(fm.plans.planCount, static_cast<int>(content.plans.size()));
    clickRow(fm.gridPlanName, 1, fm.sheetPlan);
    // At least three points, so one can be renamed and one removed with a third still left to
    // check.
    const int points = fm.plans.planPointCount;
    ASSERT_GE(points, 3);
    ASSERT_TRUE(waitFor([&] { return evaluate(fm.webPlan, "markers.length") == points; }));
    screenshot("end-to-end-plan-page");

    clickRow(fm.gridPlan, 2, fm.sheetPlan);
    // The scripted dialog answers the rename with "Old mill" and Ok.
    program->dialogs.planNameSteps = {[](form::TdlgPlanName& dialog) {
        dialog.edPlanTitle.setText("Old mill");
        return form::ModalResult::Ok;
    }};
    fm.Modify2.click();
    EXPECT_EQ(fm.gridPlan.cell(0, 2), "Old mill");
    const std::string third = fm.gridPlan.cell(0, 3);
    // Double-clicking the first marker removes the first point, so the renamed point moves from
    // row 2 to row 1 and the third to row 2.
    fm.webPlan.host()->runScript("markers[0].marker.fire('dblclick');");
    ASSERT_TRUE(waitFor([&] { return fm.plans.planPointCount == points - 1; }));
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "Old mill");
    EXPECT_EQ(fm.gridPlan.cell(0, 2), third);
    screenshot("end-to-end-plan-edited");

    // Snapshot of the edited plans, expected back after storing on the drive and loading again.
    const Cells edited = plansOf(fm);
    click(fm.btnStorePlan, fm.sheetPlan);
    // A download from the drive adds to the plans held; empty the list first.
    fm.MenuItem3.click();
    ASSERT_EQ(fm.plans.planCount, 0);
    click(fm.btnLoadPlan, fm.sheetPlan);
    EXPECT_EQ(plansOf(fm), edited);
    expectNoMessages();
}

TEST_F(EndToEndTest, PoisComeOverTheSerialLinkAndSurviveAWptFile) {
    if (!testing_support::havePtys()) {
        GTEST_SKIP() << "no pseudo terminals here";
    }
    emulator.emplace(options(false, false, true));
    start("device1_co");
    TfmMain& fm = program->fm;
    click(fm.btnLoadPOI, fm.sheetPOI);
    ASSERT_TRUE(waitForSerialExchange());
    const sim::DeviceContent content = sim::generateContent(kSeed, 2);
    // The test expects the program to hold at most 30 of the device's POIs.
    const int pois = std::min(static_cast<int>(content.pois.size()), 30);
    ASSERT_EQ(fm.pois.poiCount, pois);
    ASSERT_TRUE(waitFor([&] { return evaluate(fm.webPoi, "markers.length") == pois; }));

    const std::string second = fm.gridPoi.cell(0, 3);
    // Deleting row 2 moves the former row 3 up, which the check on the next cell relies on.
    clickRow(fm.gridPoi, 2, fm.sheetPOI);
    fm.menuDeletePoi.click();
    EXPECT_EQ(fm.pois.poiCount, pois - 1);
    EXPECT_EQ(fm.gridPoi.cell(0, 2), second);
    EXPECT_EQ(evaluate(fm.webPoi, "markers.length"), pois - 1);
    const Cells kept = cellsOf(fm.gridPoi, 1, fm.pois.poiCount);

    const std::string wpt = dir.file("pois.wpt");
    program->dialogs.saveNames = {wpt};
    click(fm.btnSavePoi, fm.sheetPOI);
    fm.menuClearAll.click();
    EXPECT_EQ(fm.pois.poiCount, 0);
    // Delete and Clear All asked first; the scripted answers are Yes.
    ASSERT_EQ(program->dialogs.messages.size(), 2u);
    for (const auto& question : program->dialogs.messages) {
        EXPECT_EQ(question.buttons, form::MessageButtons::YesNo);
    }
    program->dialogs.messages.clear();
    program->dialogs.openNames = {wpt};
    click(fm.btnOpenPoi, fm.sheetPOI);
    // The reopened file holds the POIs left after the delete, with the same cells.
    ASSERT_EQ(fm.pois.poiCount, pois - 1);
    EXPECT_EQ(cellsOf(fm.gridPoi, 1, fm.pois.poiCount), kept);
    expectNoMessages();
    screenshot("end-to-end-poi-page");
}

TEST_F(EndToEndTest, OfflineContinueGivesTheProgramWithItsMapPages) {
    emulator.emplace(options(true, false, false));
    startProgram("device2_co", false);
    TfmMain& fm = program->fm;
    // Offline, the only box is the start-up question, answered so that the program goes on without
    // the internet.
    ASSERT_EQ(program->dialogs.messages.size(), 1u);
    EXPECT_EQ(program->dialogs.messages[0].text, fm.languageLine(103));
    EXPECT_EQ(fm.process.internetOnline, 0);
    EXPECT_EQ(fm.sbInternet.iconName(), "internet_un");
    EXPECT_FALSE(fm.terminateRequested);
    EXPECT_EQ(program->window.windowTitle().toStdString(), "Tramor App Ver1.8.4");
    click(fm.btnDownloadFrTramor, fm.sheetTrack);
    EXPECT_EQ(fm.trackWorkspace.trackCount,
              static_cast<int>(sim::generateContent(kSeed, 2).tracks.size()));
    // The map pages still load without the internet, so drawing works offline too.
    for (form::WebBrowser* browser : {&fm.webMap, &fm.webPlan, &fm.webPoi}) {
        ASSERT_TRUE(waitFor([browser] { return browser->tag() == 1; })) << browser->name();
    }
    click(fm.btnDrawMap, fm.sheetTrack);
    EXPECT_EQ(pageValue(*fm.webMap.host(), "drawnTracks.length"), 1);
    screenshot("end-to-end-offline");
}

TEST_F(EndToEndTest, UnpluggingWhileIdleChangesTheDeviceIconOnTheNextTick) {
    emulator.emplace(options(true, false, false));
    start("device2_co");
    TfmMain& fm = program->fm;
    // The monitor ticks on this thread, so none can run while the device goes.
    const int ticks = fm.process.monitorTicks;
    emulator.reset();
    // Exactly one more tick is enough for the icon to show the device unplugged.
    ASSERT_TRUE(waitFor([&] { return fm.process.monitorTicks == ticks + 1; }));
    EXPECT_EQ(fm.sbDevice.iconName(), "device2_un");
    EXPECT_EQ(fm.process.linkState & 0x80, 0);
    screenshot("end-to-end-unplugged");
}

}  // namespace
}  // namespace tramor::qt
