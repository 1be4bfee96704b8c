#pragma once

#include <QApplication>
#include <QEvent>

namespace tramor::qt {

// Takes the user's mouse, keyboard and close requests away while it is installed.
class InputRefusal : public QObject {
  public:
    InputRefusal() { qApp->installEventFilter(this); }
    ~InputRefusal() override { qApp->removeEventFilter(this); }
    InputRefusal(const InputRefusal&) = delete;
    InputRefusal& operator=(const InputRefusal&) = delete;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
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
            case QEvent::Close:
                return event->spontaneous();
            default:
                return false;
        }
    }
};

}  // namespace tramor::qt
