// Nothing the user did in the window is lost: a right-click acts on the row it
// lands on, deletes ask, closing asks about unsaved work, and every message at
// start-up can be answered.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui_support.h"
#include "qt/main_window.h"
#include "qt/qt_dialogs.h"
#include "qt/web_page_host.h"
#include "support/temp_dir.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// Each test starts with the window shown and exposed. The window member is built after the
// FormHarness base, so fm already exists when it is made.
class KeepingWorkTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Gives null for an unknown name or a widget that is not a QTableView. Callers assert on it
    // before use.
    QTableView* grid(const std::string& name) {
        return qobject_cast<QTableView*>(window.widgetFor(name));
    }

    // setActivePage takes a non-const sheet. Processing events lets the page switch take effect
    // before any cell positions are mapped.
    void showPageOf(const form::TabSheet& sheet) {
        fm.pgctlMain.setActivePage(const_cast<form::TabSheet&>(sheet));
        QCoreApplication::processEvents();
    }

    // A right-click on a row of the grid, as the window system delivers it
    // (the context menu comes from the press), then a click on the menu item.
    void rightClickRowThenChoose(const std::string& gridName, int row, const QString& item) {
        // Grid rows count from 1 and the view's model rows from 0, so grid row 3 is model row 2.
        // The cell centre is mapped from viewport coordinates into window coordinates, because the
        // click goes to the window handle.
        QTableView* view = grid(gridName);
        ASSERT_NE(view, nullptr) << gridName;
        const QRect cell = view->visualRect(view->model()->index(row - 1, 0));
        const QPoint at = view->viewport()->mapTo(&window, cell.center());
        EXPECT_TRUE(qt::rightClickThenChoose(window, at, item))
            << gridName << " has no menu item " << item.toStdString();
    }

    // POI i gets a date, latitude and longitude built by appending i. For i = 2 these are
    // "2026/06/12 08:00:00", "47.10002" and "8.20002", with symbol "2" and an empty last field.
    void loadPois(int count) {
        std::vector<records::PoiRow> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back({"2026/06/1" + std::to_string(i) + " 08:00:00",
                            "47.1000" + std::to_string(i), "8.2000" + std::to_string(i), "2", ""});
        }
        fm.pois.replaceRows(rows, false);
    }

    // Loads the planV3 map page into webPlan and polls the page until its tramorHost is non-null.
    // The plan tests need this before they add or draw plans.
    void loadPlanPage() {
        fm.pageBridge.LoadPageText(fm.webPlan, mapPageText("planV3"));
        auto* view = qobject_cast<QWebEngineView*>(window.widgetFor("webPlan"));
        ASSERT_TRUE(waitFor([view] { return viewValue(*view, "tramorHost !== null").toBool(); }));
    }

    // Each MenuItem0 click adds a plan; the tests expect the plans named Plan0, Plan1 and so on.
    // After adding, row 1 is selected and markKept is called.
    void addPlans(int count) {
        fm.showPlanLayout(true);
        for (int i = 0; i < count; ++i) {
            fm.MenuItem0.click();
        }
        fm.gridPlanName.click(1);
        fm.plans.markKept();
        QCoreApplication::processEvents();
    }

    // Two tracks held, the first renamed in the Modify dialog and not saved.
    void holdTwoTracksFirstRenamed(const std::string& name) {
        testing_support::loadGeneratedTracks(fm, {100, 200});
        fm.gridTrackName.setRow(1);
        dialogs.trackNameSteps.push_back([name](form::TdlgModifyTrackName& dlg) {
            dlg.edTrackName.setText(name);
            return form::ModalResult::Ok;
        });
        fm.Modify1.click();
    }

    // Reads rows 1 through rows of one column. An emptied row reads as "", as the plan deletion
    // test expects.
    std::vector<std::string> column(const form::StringGrid& grid, int col, int rows) {
        std::vector<std::string> cells;
        for (int r = 1; r <= rows; ++r) {
            cells.push_back(grid.cell(col, r));
        }
        return cells;
    }

    MainWindow window{fm};
};

// Four tracks, Track0 to Track3, hold 100 to 400 points, and row 1 stays selected. Each
// right-click must act on the clicked row, not the selected one: row 3 opens Track2 for renaming,
// and row 4 asks about Track3.
TEST_F(KeepingWorkTest, TheTrackListMenuActsOnTheRowRightClicked) {
    testing_support::loadGeneratedTracks(fm, {100, 200, 300, 400});
    QCoreApplication::processEvents();
    ASSERT_EQ(fm.gridTrackName.row(), 1);

    dialogs.trackNameSteps.push_back([](form::TdlgModifyTrackName& dlg) {
        EXPECT_EQ(dlg.edTrackName.text(), "Track2");
        dlg.edTrackName.setText("Renamed2");
        return form::ModalResult::Ok;
    });
    rightClickRowThenChoose("gridTrackName", 3, "Modify");
    EXPECT_EQ(column(fm.gridTrackName, 0, 4),
              (std::vector<std::string>{"Track0", "Track1", "Renamed2", "Track3"}));

    // The first delete is answered No, so all four tracks and the name on row 4 must remain.
    dialogs.answers = {form::MessageAnswer::No};
    rightClickRowThenChoose("gridTrackName", 4, "Delete");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("\"Track3\" and its 400 points"), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_EQ(fm.trackWorkspace.trackCount, 4);
    EXPECT_EQ(fm.gridTrackName.cell(0, 4), "Track3");

    dialogs.answers = {form::MessageAnswer::Yes};
    // Deleting row 2 removes Track1. Renamed2, which was Track2 with 300 points, then moves up and
    // becomes the shown track.
    rightClickRowThenChoose("gridTrackName", 2, "Delete");
    EXPECT_EQ(column(fm.gridTrackName, 0, 3),
              (std::vector<std::string>{"Track0", "Renamed2", "Track3"}));
    // The track after the deleted one is shown.
    EXPECT_EQ(fm.edPoints.text(), "300");
}

// A plain right-click with no menu item chosen must still select the point. Model row 4 is grid
// row 5 and track point 4, counted from zero.
TEST_F(KeepingWorkTest, ARightClickOnAPointOfTheTrackChoosesIt) {
    testing_support::loadGeneratedTracks(fm, {100});
    QCoreApplication::processEvents();
    QTableView* view = grid("gridTrack");
    const QRect cell = view->visualRect(view->model()->index(4, 0));
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      view->viewport()->mapTo(&window, cell.center()));
    QCoreApplication::processEvents();
    EXPECT_EQ(fm.gridTrack.row(), 5);
    EXPECT_EQ(view->currentIndex().row(), 4);
    EXPECT_EQ(window.trackFocus().place().point, 4);
}

// The sheet is shown so the grid has real cell positions, and row 1 is clicked so the selection
// differs from the row right-clicked. The first delete is answered No and the second Yes. This
// leaves the POIs made from i = 0 and i = 2.
TEST_F(KeepingWorkTest, ThePoiGridMenuDeletesTheRowRightClickedAfterAsking) {
    loadPois(3);
    showPageOf(fm.sheetPOI);
    fm.gridPoi.click(1);
    const std::string second = fm.gridPoi.cell(0, 2);
    dialogs.answers = {form::MessageAnswer::No, form::MessageAnswer::Yes};
    rightClickRowThenChoose("gridPoi", 2, "Delete");
    EXPECT_EQ(fm.pois.poiCount, 3);
    rightClickRowThenChoose("gridPoi", 2, "Delete");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_NE(dialogs.messages[1].text.find(second), std::string::npos);
    EXPECT_EQ(fm.pois.poiCount, 2);
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "2026/06/10 08:00:00");
    EXPECT_EQ(fm.gridPoi.cell(0, 2), "2026/06/12 08:00:00");
}

// Three plans, Plan0 to Plan2, are made. Right-clicking row 3 must rename Plan2. Deleting row 2
// with Yes removes Plan1, leaving the third row empty.
TEST_F(KeepingWorkTest, ThePlanListMenuActsOnThePlanRightClicked) {
    loadPlanPage();
    addPlans(3);
    showPageOf(fm.sheetPlan);
    dialogs.planNameSteps.push_back([](form::TdlgPlanName& dlg) {
        EXPECT_EQ(dlg.edPlanTitle.text(), "Plan2");
        dlg.edPlanTitle.setText("Ridge");
        return form::ModalResult::Ok;
    });
    rightClickRowThenChoose("gridPlanName", 3, "Modify");
    EXPECT_EQ(column(fm.gridPlanName, 0, 3), (std::vector<std::string>{"Plan0", "Plan1", "Ridge"}));

    dialogs.answers = {form::MessageAnswer::Yes};
    rightClickRowThenChoose("gridPlanName", 2, "Delete");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("\"Plan1\""), std::string::npos);
    EXPECT_EQ(column(fm.gridPlanName, 0, 3), (std::vector<std::string>{"Plan0", "Ridge", ""}));
}

// Three plan points named "0", "1" and "2" are written straight into the grid, counted, drawn on
// the page and marked kept. Row 3's dialog must then show "2".
TEST_F(KeepingWorkTest, ThePlanPointMenuActsOnThePointRightClicked) {
    loadPlanPage();
    for (int r = 1; r <= 3; ++r) {
        fm.gridPlan.setCell(0, r, std::to_string(r - 1));
        fm.gridPlan.setCell(1, r, "47.1000" + std::to_string(r));
        fm.gridPlan.setCell(2, r, "8.2000" + std::to_string(r));
    }
    fm.plans.planPointCount = 3;
    fm.planEditor.DrawPlan();
    fm.plans.markKept();
    showPageOf(fm.sheetPlan);
    fm.gridPlan.click(1);
    dialogs.planNameSteps.push_back([](form::TdlgPlanName& dlg) {
        EXPECT_EQ(dlg.edPlanTitle.text(), "2");
        dlg.edPlanTitle.setText("Summit");
        return form::ModalResult::Ok;
    });
    rightClickRowThenChoose("gridPlan", 3, "Modify");
    EXPECT_EQ(fm.gridPlan.cell(0, 3), "Summit");

    // The page asks before it deletes a point.
    std::vector<QString> asked;
    // dynamic_cast to a reference throws std::bad_cast if the host is not a WebPageHost. The
    // replacement records each question the page asks and answers yes.
    dynamic_cast<WebPageHost&>(*fm.webPlan.host()).confirm = [&asked](const QString& question) {
        asked.push_back(question);
        return true;
    };
    rightClickRowThenChoose("gridPlan", 2, "Delete");
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fm.plans.planPointCount, 2);
    EXPECT_EQ(column(fm.gridPlan, 0, 2), (std::vector<std::string>{"0", "Summit"}));
}

// answer is the reply to the unsaved-work question, and chooseFile says whether the save dialog
// returns a path or nothing. closes and saved are the expected outcomes.
struct CloseCase {
    const char* name;
    form::MessageAnswer answer;
    bool chooseFile;
    bool closes;
    bool saved;
};

// A fresh temporary directory per case holds the file a Save writes.
class ClosingWithUnsavedWorkTest : public KeepingWorkTest,
                                   public ::testing::WithParamInterface<CloseCase> {
  protected:
    testing_support::TempDir dir;
};

// Each case starts with an unsaved rename of the first track. The close must ask once, with Save,
// Discard and Cancel, and then close and write the file only as the case expects. A written file
// must contain the new name and leave no unsaved work.
TEST_P(ClosingWithUnsavedWorkTest, TheCloseBoxAsksAndDoesWhatWasAnswered) {
    const CloseCase& c = GetParam();
    holdTwoTracksFirstRenamed("Morning ride");
    const std::string path = dir.file("kept.gpx");
    dialogs.answers = {c.answer};
    if (c.chooseFile) {
        dialogs.saveNames.push_back(path);
    } else {
        // std::nullopt is the save dialog's answer in the case named for a cancelled file dialog.
        dialogs.saveNames.push_back(std::nullopt);
    }
    // The close box reaches the window through the window system.
    window.windowHandle()->close();
    // The close request travels through the event queue, so the check waits for it to be handled.
    QTest::qWait(50);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].buttons, form::MessageButtons::SaveDiscardCancel);
    EXPECT_NE(dialogs.messages[0].text.find("Tracks renamed"), std::string::npos);
    EXPECT_EQ(window.isVisible(), !c.closes);
    ASSERT_EQ(std::filesystem::exists(path), c.saved);
    if (c.saved) {
        EXPECT_NE(testing_support::TempDir::read(path).find("Morning ride"), std::string::npos);
        EXPECT_TRUE(fm.unsavedWork().empty());
    }
}

// The name function gives each case its own name in the test output.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClosingWithUnsavedWorkTest,
    ::testing::Values(CloseCase{"SaveWritesThenCloses", form::MessageAnswer::Save, true, true,
                                true},
                      CloseCase{"SaveWithTheFileDialogCancelledStays", form::MessageAnswer::Save,
                                false, false, false},
                      CloseCase{"DiscardCloses", form::MessageAnswer::Discard, true, true, false},
                      CloseCase{"CancelStays", form::MessageAnswer::Cancel, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing with nothing held must ask nothing and hide the window. After that, a POI deletion is
// answered Yes and a plan point is typed, so both POIs and plans hold unsaved work. Exit and
// Ctrl+Q must then each ask about both and not about tracks. Both are cancelled, so the window
// stays.
TEST_F(KeepingWorkTest, ExitAndControlQAskAsTheCloseBoxDoesAndNothingHeldAsksNothing) {
    window.windowHandle()->close();
    QTest::qWait(50);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(window.isVisible());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    loadPois(2);
    fm.gridPoi.setRow(1);
    fm.menuDeletePoi.click();
    // A plan point typed into the grid.
    fm.gridPlan.setCell(0, 1, "Summit");
    fm.gridPlan.setCell(1, 1, "47.10000");
    fm.gridPlan.setCell(2, 1, "8.20000");
    dialogs.answers = {form::MessageAnswer::Yes, form::MessageAnswer::Cancel,
                       form::MessageAnswer::Cancel};
    fm.Exit1.click();
    QTest::qWait(50);
    window.activateWindow();
    // The window must be active for Ctrl+Q to reach it as a key event.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QTest::qWait(50);
    ASSERT_EQ(dialogs.messages.size(), 3u) << dialogs.messages.back().text;
    for (std::size_t i = 1; i < 3; ++i) {
        const std::string& question = dialogs.messages[i].text;
        EXPECT_NE(question.find("Plans changed"), std::string::npos) << question;
        EXPECT_NE(question.find("POIs changed"), std::string::npos) << question;
        EXPECT_EQ(question.find("Tracks"), std::string::npos) << question;
    }
    EXPECT_TRUE(window.isVisible());
}

// With a renamed track held, a download and opening a file must each ask a Yes/No question that
// mentions the rename. Both are answered No, and the rename must survive.
TEST_F(KeepingWorkTest, ADownloadOrAFileThatWouldReplaceRenamedTracksAsksFirst) {
    holdTwoTracksFirstRenamed("Renamed0");
    dialogs.answers = {form::MessageAnswer::No, form::MessageAnswer::No};
    fm.btnDownloadFrTramor.click();
    fm.openTracksFrom("/nonexistent/other.gpx");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    for (const auto& message : dialogs.messages) {
        EXPECT_EQ(message.buttons, form::MessageButtons::YesNo);
        EXPECT_NE(message.text.find("renamed"), std::string::npos);
    }
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Renamed0");
}

// The window over the program's real message boxes, started without a network.
class StartingOfflineTest : public ::testing::Test, protected testing::FormOnDialogs<QtDialogs> {
  protected:
    // Says no after the time a real probe of a dead network takes.
    class SlowDeadNetwork : public form::Reachability {
      public:
        // Ignores the address given, blocks the calling thread for 400 ms and reports no
        // connection.
        bool probe(const std::string&) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return false;
        }
    };

    // The form probes through the slow dead network. The start logo's timer is set to 50 ms so the
    // start sequence moves on quickly, and the window is shown before start() runs.
    void SetUp() override {
        fm.internet = &network;
        fm.dlgStartLogo.timerStart.setInterval(50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void start() { fm.FormCreate({}); }

    // Answers the message boxes as they show, each with a real click on the
    // button of that text, and keeps the texts they showed.
    void answerBoxes(const QStringList& buttons) {
        // The timer is a child of the window, so it is deleted with the window and goes on polling
        // every 20 ms until then. With {"OK", "Cancel"}, the first new box gets OK and the second
        // gets Cancel.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [this, poll, buttons] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // lastBox_ keeps a box that is still showing from being recorded and clicked a second
            // time.
            if (box == nullptr || box == lastBox_ || !box->isVisible()) {
                return;
            }
            lastBox_ = box;
            shown.push_back(box->text());
            // A box beyond the list of answers is recorded but left unanswered.
            if (shown.size() > static_cast<std::size_t>(buttons.size())) {
                return;
            }
            // shown.size() - 1 indexes the answer for the box just recorded.
            const QString wanted = buttons[static_cast<qsizetype>(shown.size() - 1)];
            for (QAbstractButton* button : box->buttons()) {
                // Removing '&' drops the shortcut marker from the button's text before comparing.
                if (button->text().remove('&') == wanted) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    // A box the click could not close fails the test, and goes.
                    QTimer::singleShot(2000, box, [box] {
                        ADD_FAILURE() << "the click did not close " << box->text().toStdString();
                        box->reject();
                    });
                    return;
                }
            }
            ADD_FAILURE() << "no button " << wanted.toStdString();
        });
        poll->start(20);
    }

    bool noBoxLeft() { return QApplication::activeModalWidget() == nullptr; }

    SlowDeadNetwork network;
    MainWindow window{fm};
    std::vector<QString> shown;

  private:
    // QPointer turns null when its box is destroyed, so a later box made at the same address still
    // counts as new.
    QPointer<QMessageBox> lastBox_;
};

// The first box is answered OK and the second, which must say that Cancel quits, Cancel. The
// window must hide within 8 seconds.
TEST_F(StartingOfflineTest, CancelAtTheInternetQuestionQuits) {
    answerBoxes({"OK", "Cancel"});
    start();
    EXPECT_TRUE(waitFor([this] { return !window.isVisible(); }, 8000));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].contains("Cancel quits")) << shown[1].toStdString();
}

TEST_F(StartingOfflineTest, TheMessageOfADamagedFileNamedAtStartCanBeClosedWithAClick) {
    testing_support::TempDir dir;
    const std::string damaged = dir.file("damaged.gpx");
    // A latitude of 95.0 lies outside the -90 to 90 range, so the file holds a point that cannot
    // be a real place.
    std::ofstream(damaged) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n"
                              "<trkpt lat=\"95.0\" lon=\"8.0\"/></trkseg></trk></gpx>\n";
    // The damaged file is named to the window before start(), as it is at start-up. The third box
    // must mention the bad value, and after it the window must stay up with the check timer
    // enabled.
    window.openOnceStarted({QString::fromStdString(damaged)});
    answerBoxes({"OK", "Continue", "OK"});
    start();
    EXPECT_TRUE(waitFor([this] { return shown.size() == 3 && noBoxLeft(); }, 8000))
        << shown.size() << " boxes were shown";
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[2].contains("95")) << shown[2].toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(fm.timerCheck.enabled());
}

}  // namespace
}  // namespace tramor::qt
