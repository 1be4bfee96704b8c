// Device sequences hold the window's thread: their pauses keep it painting,
// and the user's input made meanwhile starts nothing.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "gui_support.h"
#include "qt/bindings.h"
#include "qt/input_refusal.h"
#include "qt/main_window.h"
#include "qt/painting_clock.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// Counts paint events so a test can tell whether the window system kept repainting during a pause.
class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Two top-level windows: the program's main window built on the harness form, and a second widget
// whose button counts the clicks that get through.
class BusyWindowTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Both windows must be exposed before any test, otherwise no paint or click could reach them
    // and the counts would prove nothing.
    void SetUp() override {
        for (QWidget* widget : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&other)}) {
            widget->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        }
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
    }

    MainWindow window{fm};
    PaintCounter other;
    QPushButton button{&other};
    int clicks = 0;
};

TEST_F(BusyWindowTest, APauseKeepsPaintingShowsTheBusyCursorAndTakesNoInput) {
    int ticks = 0;
    // The form's timer counts its ticks, so the test can tell whether timer handlers ran inside
    // the pause.
    fm.timerCommRead.onTimer = [&ticks] { ++ticks; };
    fm.timerCommRead.setInterval(20);
    fm.timerCommRead.setEnabled(true);
    // One queued open-dialog answer: if Ctrl+O opened a file dialog it would consume it, so the
    // size staying 1 shows the shortcut started nothing.
    dialogs.openNames = {std::nullopt};
    bool busyCursor = false;
    int paintsBefore = 0;
    // Fires 100 ms into the 500 ms pause, which works only if the pause keeps running the event
    // loop; it records the cursor, asks for a repaint and sends a click and a shortcut.
    QTimer::singleShot(100, &other, [&] {
        busyCursor = QGuiApplication::overrideCursor() != nullptr &&
                     QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        paintsBefore = other.paints;
        other.update();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    });
    // Ticks from before the pause are discarded, so only those handled during it count.
    ticks = 0;
    PaintingClock().sleep(500);

    EXPECT_TRUE(busyCursor);
    EXPECT_GT(other.paints, paintsBefore);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dialogs.openNames.size(), 1u);
    EXPECT_EQ(ticks, 0);
    // After the pause the wait cursor is gone, the timer ticks again and a fresh click counts as
    // 1, so the refusal lasted only as long as the pause.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(waitFor([&ticks] { return ticks > 0; }));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The serial link's idle reset pauses with no work shown: the user goes on
// working, but nothing that starts device work is taken.
TEST_F(BusyWindowTest, AnIdlePauseRefusesOnlyWhatStartsDeviceWork) {
    QPushButton download(&other);
    // The property marks the button as starting device work, which is what an idle pause refuses
    // while the plain button still works.
    download.setProperty(kStartsDeviceWork, true);
    download.show();
    int downloads = 0;
    QObject::connect(&download, &QPushButton::clicked, [&downloads] { ++downloads; });
    QTimer::singleShot(100, &other, [&] {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&download, Qt::LeftButton);
    });
    PaintingClock clock;
    // With no work shown the pause counts as idle, so the ordinary click gets through and only the
    // marked one is dropped.
    clock.setWorkShown([] { return false; });
    clock.sleep(300);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downloads, 0);
}

// A click that came in while a handler held the window (a transfer over a
// link) is dropped when the handler ends.
TEST_F(BusyWindowTest, InputMadeDuringLongWorkIsDropped) {
    // Posts a raw press and release at (5, 5) inside the button, in local and global coordinates,
    // so they wait in the queue like real input.
    const auto pressAndRelease = [this] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                &button, new QMouseEvent(type, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)),
                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
    };
    // The handler posts the click and then holds the thread for 50 ms longer than kLongWorkMs, so
    // the input is made during long work.
    guarded(&other, [&] {
        pressAndRelease();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLongWorkMs + 50));
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    // The same click posted from a handler that returns at once is delivered, showing that only
    // long work drops input.
    guarded(&other, pressAndRelease);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tramor::qt
