#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tramor::qt {

// The property that marks a widget or shortcut that starts work on the device.
inline constexpr const char* kStartsDeviceWork = "tramorStartsDeviceWork";

// Takes the user's input away while it is installed: all of it, or only what
// is aimed at the controls that start work on the device.
class InputRefusal : public QObject {
  public:
    enum class Refused { All, DeviceWork };

    explicit InputRefusal(Refused refused = Refused::All) : refused_(refused) {
        qApp->installEventFilter(this);
    }
    ~InputRefusal() override { qApp->removeEventFilter(this); }
    InputRefusal(const InputRefusal&) = delete;
    InputRefusal& operator=(const InputRefusal&) = delete;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!isInput(event)) {
            return event->type() == QEvent::Close && event->spontaneous() &&
                   refused_ == Refused::All;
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
};

}  // namespace tramor::qt
