#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tramor::qt {

// The property that marks a widget or shortcut that starts work on the device.
inline constexpr const char* kStartsDeviceWork = "tramorStartsDeviceWork";
// The property of a window that the program itself is closing.
inline constexpr const char* kClosingOnRequest = "tramorClosingOnRequest";

// Takes the user's input away while it is installed: all of it, or only what
// is aimed at the controls that start work on the device. A message box or
// dialog that opens meanwhile asks something new, so while it shows nothing
// is refused; nor is a close the program makes itself.
class InputRefusal : public QObject {
  public:
    enum class Refused { All, DeviceWork };

    explicit InputRefusal(Refused refused = Refused::All)
        : refused_(refused), modalAtStart_(QApplication::activeModalWidget()) {
        qApp->installEventFilter(this);
    }
    ~InputRefusal() override { qApp->removeEventFilter(this); }
    InputRefusal(const InputRefusal&) = delete;
    InputRefusal& operator=(const InputRefusal&) = delete;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (QApplication::activeModalWidget() != modalAtStart_) {
            return false;
        }
        if (!isInput(event)) {
            return event->type() == QEvent::Close && event->spontaneous() &&
                   refused_ == Refused::All && !target->property(kClosingOnRequest).toBool();
        }
        return refused_ == Refused::All || startsDeviceWork(target);
    }

  private:
    static bool isInput(const QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            default:
                return false;
        }
    }

    static bool startsDeviceWork(QObject* target) {
        for (QObject* object = target; object != nullptr; object = object->parent()) {
            if (object->property(kStartsDeviceWork).toBool()) {
                return true;
            }
        }
        return false;
    }

    Refused refused_;
    QPointer<QWidget> modalAtStart_;
};

// Closes a window on the program's own account, which a refusal of input lets
// through; true when it closed. The close event reaches the window system's
// window first, then the widget, so both carry the mark.
inline bool closeOnRequest(QWidget& window) {
    const QList<QObject*> marked{&window, window.windowHandle()};
    for (QObject* object : marked) {
        if (object != nullptr) {
            object->setProperty(kClosingOnRequest, true);
        }
    }
    const bool closed = window.close();
    for (QObject* object : marked) {
        if (object != nullptr) {
            object->setProperty(kClosingOnRequest, QVariant());
        }
    }
    return closed;
}

}  // namespace tramor::qt
