// Files the way desktop programs take them: dropped on the window, opened
// from the recent files, dialogs that start where the user last was.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "open_files.h"
#include "qt/main_window.h"
#include "qt/qt_dialogs.h"
#include "support/temp_dir.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// The fixture builds the main window from the harness form, with in-memory settings that any
// RecentFiles made over `settings` later in the same test reads back.
class WindowFilesTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        // The window is constructed from fm, so fm must already point at these settings when it is
        // built.
        fm.settings = &settings;
        shown = std::make_unique<MainWindow>(fm);
        shown->show();
        // Drag, drop and geometry checks need a window that is really shown, so the test stops
        // here if it never becomes exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    }

    // A GPX file of two tracks, written by the program itself.
    std::string savedTracks(const std::string& name) {
        // The program saves two tracks of 30 and 40 points through the dialog double, whose
        // saveNames supplies the chosen path.
        testing_support::loadGeneratedTracks(fm, {30, 40});
        const std::string path = dir.file(name);
        dialogs.saveNames = {path};
        fm.btnSaveTrackFile.click();
        // A different single track is loaded after saving, so a later count of 2 can only come
        // from opening the saved file again.
        testing_support::loadGeneratedTracks(fm, {10});
        return path;
    }

    // Drags the files over the window and drops them, as a file manager does.
    bool drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls << QUrl::fromLocalFile(path);
        }
        data.setUrls(urls);
        // The drag enters and drops at the window's centre.
        const QPoint at = window().rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &enter);
        // When the window refuses the drag on entering, no drop follows, as in a real drag, and
        // the call reports false.
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &dropped);
        return dropped.isAccepted();
    }

    testing_support::TempDir dir;
    form::MemorySettings settings;
    std::unique_ptr<MainWindow> shown;
    // This is only valid after SetUp has built the window.
    MainWindow& window() { return *shown; }
};

TEST_F(WindowFilesTest, ADroppedTrackFileOpensOnTheTrackPageAndIsRecent) {
    const std::string gpx = savedTracks("ride.gpx");
    // Starting on the map page makes the switch to the track page observable.
    fm.pgctlMain.setActivePage(fm.sheetMap);
    ASSERT_TRUE(drop({QString::fromStdString(gpx)}));
    EXPECT_EQ(fm.trackWorkspace.trackCount, 2);
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetTrack);
    EXPECT_EQ(window().recentFiles().list(), QStringList{QString::fromStdString(gpx)});

    // A one-byte text file must be refused, either on entering or on dropping.
    dir.write("notes.txt", "x");
    EXPECT_FALSE(drop({QString::fromStdString(dir.file("notes.txt"))}));
}

// A long path keeps both its ends in the status line, and the whole of it in
// the tooltip; opening the next file clears what the line said.
TEST_F(WindowFilesTest, TheStatusLineKeepsBothEndsOfALongPath) {
    // A folder name of 120 characters makes the path too long for the status label, so the label
    // has to shorten it.
    const std::string folder(120, 'f');
    std::filesystem::create_directories(dir.file(folder));
    const std::string gpx = savedTracks(folder + "/ride.gpx");
    auto* status = qobject_cast<QLabel*>(window().widgetFor("lblStatus"));
    ASSERT_NE(status, nullptr);
    // The full message is "Saved " followed by the path: the tooltip holds all of it, while the
    // label text is shorter but starts with "Saved /" and ends with the file name.
    const QString said = QString::fromStdString("Saved " + gpx);
    EXPECT_EQ(status->toolTip(), said);
    EXPECT_LT(status->text().size(), said.size());
    EXPECT_TRUE(status->text().startsWith("Saved /"));
    EXPECT_TRUE(status->text().endsWith("/ride.gpx"));

    openOnTheirPages(fm, {gpx});
    EXPECT_TRUE(status->text().isEmpty());
}

TEST_F(WindowFilesTest, FilesOfEachKindOpenOnTheirPage) {
    const std::string gpx = savedTracks("ride.gpx");
    // Messages left over from saving in savedTracks are cleared, so only the two from opening are
    // counted.
    dialogs.messages.clear();
    // The .wpt file holds only "x" and notes.txt is never written, so each of them gives one
    // message; the tracks still open, and the active page ends on the POI page.
    openOnTheirPages(fm, {gpx, dir.write("cut.wpt", "x"), dir.file("notes.txt")});
    EXPECT_EQ(fm.trackWorkspace.trackCount, 2);
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetPOI);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_NE(dialogs.messages[0].text.find("cut.wpt"), std::string::npos);
    // An rfind at position 0 is a starts-with check: the message must begin with the path followed
    // by " is not a file".
    EXPECT_EQ(dialogs.messages[1].text.rfind(dir.file("notes.txt") + " is not a file", 0), 0u);
}

TEST_F(WindowFilesTest, TheRecentFilesKeepTheNewestEightOnce) {
    RecentFiles& recent = window().recentFiles();
    // With nothing added yet, the start folder falls back to the home directory.
    EXPECT_EQ(recent.startFolder(), QDir::homePath());
    // Adding t0 to t9 and then t5 again leaves the newest kKept entries: t5 moves to the front
    // only once, and t9 comes second.
    for (int i = 0; i < 10; ++i) {
        recent.add(QString::fromStdString(dir.file("t" + std::to_string(i) + ".trk")));
    }
    recent.add(QString::fromStdString(dir.file("t5.trk")));
    // A fresh RecentFiles over the same settings shows that add stored the list rather than only
    // keeping it in memory.
    const QStringList files = RecentFiles(&settings).list();
    ASSERT_EQ(files.size(), RecentFiles::kKept);
    EXPECT_EQ(files.front(), QString::fromStdString(dir.file("t5.trk")));
    EXPECT_EQ(files[1], QString::fromStdString(dir.file("t9.trk")));
    EXPECT_EQ(files.count(QString::fromStdString(dir.file("t5.trk"))), 1);
    // The start folder is the folder of the newest file; dir.file("") ends in a separator, which
    // chopped(1) removes.
    EXPECT_EQ(recent.startFolder(), QString::fromStdString(dir.file("")).chopped(1));
}

// The open dialog starts in the folder of the file last chosen, across runs.
TEST_F(WindowFilesTest, TheFileDialogStartsWhereTheUserLastWas) {
    QtDialogs qtDialogs;
    qtDialogs.setRecentFiles(&window().recentFiles());
    std::filesystem::create_directories(dir.file("rides"));
    const std::string ride = dir.write("rides/ride.rte", "x");
    // This local `shown` holds the folder the dialog opened in, and hides the fixture's window
    // member within this test.
    QString shown;
    // onModal runs the callback once the modal dialog appears; it records the dialog's folder,
    // types the route path into the name field and presses Return to accept.
    onModal([&shown, &ride](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->directory().absolutePath();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(ride));
        QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
    });
    // The filter is given as "name|pattern"; accepting the dialog gives a value.
    ASSERT_TRUE(qtDialogs.openFileName({"Route Plan|*.rte", "", "", ""}).has_value());
    // On a first run, with no recent files, the dialog starts in the home directory.
    EXPECT_EQ(shown, QDir::homePath());

    // A new QtDialogs with a new RecentFiles over the same settings stands in for the program's
    // next run.
    QtDialogs nextRun;
    RecentFiles kept(&settings);
    nextRun.setRecentFiles(&kept);
    onModal([&shown](QWidget& modal) {
        shown = qobject_cast<QFileDialog*>(&modal)->directory().absolutePath();
        // Closing the dialog cancels it, so the result is not checked here, only the folder the
        // dialog opened in.
        modal.close();
    });
    nextRun.openFileName({"Route Plan|*.rte", "", "", ""});
    // The dialog now starts in "rides", the folder of the file chosen on the earlier run.
    EXPECT_EQ(shown.toStdString(), dir.file("rides"));
}

}  // namespace
}  // namespace tramor::qt
