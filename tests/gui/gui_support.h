#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <functional>
#include <string>

#include "form/page_host.h"

namespace tramor::qt {

// Waits, handling events, until `done` holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QTest::qWait(10);
    }
    return done();
}

// A value of the page, read through a function of the test's own.
inline double pageValue(form::PageHost& host, const std::string& expression) {
    host.runScript("function tramorTestValue() { return " + expression + "; }");
    return host.callFunction("tramorTestValue", {}).value;
}

// A value of the page in the view, read without the program's page host: the
// reading neither holds back nor joins the page's events to the program.
inline QVariant viewValue(QWebEngineView& view, const QString& script) {
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(waitFor([&done] { return done; })) << script.toStdString();
    return result;
}

// Where a place lies in a map page's view, in the view's pixels.
inline QPoint viewPixelOf(QWebEngineView& view, double lat, double lng) {
    const QVariantList at = viewValue(view, QString("(function () { var p = "
                                                    "map.latLngToContainerPoint([%1, %2]);"
                                                    " return [p.x, p.y]; })()")
                                                .arg(lat, 0, 'f', 9)
                                                .arg(lng, 0, 'f', 9))
                                .toList();
    const double zoom = view.zoomFactor();
    return {static_cast<int>(std::lround(at[0].toDouble() * zoom)),
            static_cast<int>(std::lround(at[1].toDouble() * zoom))};
}

// Whether a map page's view shows the place.
inline bool viewShows(QWebEngineView& view, double lat, double lng) {
    return viewValue(view, QString("map.getBounds().contains([%1, %2])")
                               .arg(lat, 0, 'f', 9)
                               .arg(lng, 0, 'f', 9))
        .toBool();
}

// Centres a map page's view on the place at the zoom, and lets it settle.
inline void viewCloseIn(QWebEngineView& view, double lat, double lng, int zoom) {
    viewValue(
        view,
        QString("map.setView([%1, %2], %3)").arg(lat, 0, 'f', 9).arg(lng, 0, 'f', 9).arg(zoom));
    QTest::qWait(100);
}

// Replaces the number in a spin box as a user does: click, select all, type, Return.
inline void typeInto(QSpinBox& box, const QString& value) {
    QLineEdit* edit = box.findChild<QLineEdit*>();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The widget's picture once it has settled: web views draw their frames in
// their own time, so the picture is taken again until two in a row agree.
inline QPixmap settledPicture(QWidget& widget) {
    QImage last = widget.grab().toImage();
    QPixmap picture;
    waitFor(
        [&] {
            QTest::qWait(50);
            picture = widget.grab();
            QImage next = picture.toImage();
            const bool same = next == last;
            last = std::move(next);
            return same;
        },
        2000);
    return picture;
}

// Keeps a picture of the widget with the build for people to look at; pictures
// taken at another scale than 100 % carry it in their name.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
    const QPixmap picture = settledPicture(widget);
    const QDir folder(TRAMOR_SCREENSHOT_DIR);
    folder.mkpath(".");
    const qreal scale = widget.devicePixelRatioF();
    const QString suffix = scale == 1 ? QString() : QString("@%1x").arg(scale);
    return picture.save(folder.filePath(name + suffix + ".png"));
}

// Acts on the next modal window once it shows with the keyboard focus in it.
// A window the act leaves open is closed a little later, so a failing test ends.
inline void onModal(const std::function<void(QWidget&)>& act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        if (modal == nullptr || focus == nullptr || !modal->isAncestorOf(focus)) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(*modal);
        QTimer::singleShot(2000, modal, [modal] {
            ADD_FAILURE() << "the dialog is still open";
            modal->close();
        });
    });
    poll->start(10);
}

// Chooses the item of the pop-up menu once it shows, with a real click on it.
inline void clickMenuItemWhenShown(const QString& text, bool& chosen) {
    chosen = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, text, &chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
    });
    poll->start(10);
}

// A right-click at a place of the window as the window system delivers it (the
// context menu comes from the press), then a click on the menu item of that
// text; false when the menu had no such item.
inline bool rightClickThenChoose(QWidget& window, QPoint at, const QString& item) {
    bool chosen = false;
    clickMenuItemWhenShown(item, chosen);
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, at);
    QTest::qWait(50);
    return chosen;
}

// Presses a key in the modal window, where its focus is.
inline void pressKey(QWidget& modal, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &modal, key);
}

// Real mouse input, as the window system hands it to a view's input widget (a
// web view's focus proxy). Event times go with a clock; each gesture skips
// ahead of the double-click interval, so that no click joins the one before.
class ViewMouse {
  public:
    explicit ViewMouse(QWidget& input) : input_(input) { clock_.start(); }

    void moveTo(QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
        send(QEvent::MouseMove, at, Qt::NoButton, buttons);
    }
    void pressAt(QPoint at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void releaseAt(QPoint at) {
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void startGesture(QPoint at) {
        skipped_ += 1000;
        moveTo(at);
        QTest::qWait(20);
    }
    void clickAt(QPoint at) {
        startGesture(at);
        pressAt(at);
        releaseAt(at);
    }
    void doubleClickAt(QPoint at) {
        startGesture(at);
        pressAt(at);
        releaseAt(at);
        // Widgets get the second press as the double-click.
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        releaseAt(at);
    }
    // A slow drag lets the page draw between the moves; a fast one is a single
    // jump released at once.
    void dragFromTo(QPoint from, QPoint to, bool slow) {
        startGesture(from);
        pressAt(from);
        const int steps = slow ? 8 : 1;
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + (to - from) * i / steps, Qt::LeftButton);
            if (slow) {
                QTest::qWait(30);
            }
        }
        releaseAt(to);
    }

  private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(input_.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        event.setTimestamp(static_cast<quint64>(clock_.elapsed()) + skipped_);
        QApplication::sendEvent(&input_, &event);
    }

    QWidget& input_;
    QElapsedTimer clock_;
    quint64 skipped_ = 0;
};

}  // namespace tramor::qt
