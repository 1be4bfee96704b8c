/*
 * Implements PaintingClock's pauses. On the window's thread, a pause runs a local event loop for
 * its length under an input refusal and a busy cursor; a file-wide counter lets pausing() report
 * that one runs.
 */
#include "qt/painting_clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "qt/cursors.h"
#include "qt/input_refusal.h"

namespace tramor::qt {

namespace {

// A count rather than a flag, so a pause started inside another pause's event loop keeps pausing()
// true until both end.
int pauseDepth = 0;

bool onWindowThread() {
    return qApp != nullptr && QThread::currentThread() == qApp->thread();
}

}  // namespace

void PaintingClock::sleep(int ms) {
    // Zero or negative lengths, and other threads, use the plain system sleep.
    if (ms <= 0 || !onWindowThread()) {
        SystemClock::sleep(ms);
        return;
    }
    ++pauseDepth;
    {
        const InputRefusal refusal(!workShown_ || workShown_() ? InputRefusal::Refused::All
                                                               : InputRefusal::Refused::DeviceWork);
        const BusyCursor busy;
        QEventLoop pause;
        QTimer::singleShot(ms, Qt::PreciseTimer, &pause, &QEventLoop::quit);
        pause.exec();
    }
    --pauseDepth;
}

bool PaintingClock::pausing() {
    return pauseDepth > 0;
}

}  // namespace tramor::qt
