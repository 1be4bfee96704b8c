#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "form/controls.h"
#include "qt/cursors.h"
#include "qt/input_refusal.h"

namespace tramor::qt {

// The property of a label that holds its whole text when it shows it cut.
inline constexpr const char* kFullTextProperty = "tramorFullText";

// The widget property that holds the text of a control's keyboard shortcut.
inline constexpr const char* kShortcutProperty = "tramorShortcut";

enum class Cursor { Busy, Unchanged };

inline constexpr qint64 kLongWorkMs = 300;

// Runs an event handler of the form, by default under the busy cursor (timers
// that tick many times a second keep the cursor as it is, or it would flicker);
// an error that escapes it is shown in a message box, as the standard error box
// of a form would.
template <typename Handler>
void guarded(QWidget* widget, Handler handler, Cursor cursor = Cursor::Busy) {
    QString failure;
    {
        std::optional<BusyCursor> busy;
        if (cursor == Cursor::Busy) {
            busy.emplace();
        }
        QElapsedTimer took;
        took.start();
        try {
            handler();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // A click or key made while long work held the window is dropped: it
        // would start another transfer the moment this one ends.
        if (took.elapsed() >= kLongWorkMs) {
            const InputRefusal refusal;
            QCoreApplication::processEvents();
        }
    }
    if (!failure.isEmpty()) {
        QMessageBox::critical(widget->window(), widget->window()->windowTitle(), failure);
    }
}

// Runs `update` now and whenever the component changes, for as long as `owner` lives.
template <typename Update>
void follow(form::Component& component, QObject* owner, Update update) {
    update();
    const int id = component.subscribe(update);
    QObject::connect(owner, &QObject::destroyed, [&component, id] { component.unsubscribe(id); });
}

// Creates the widget that shows `control` inside `parent` and keeps the two in
// step: model changes repaint the widget at once, user input goes to the model.
// Returns null for components that have no widget of their own.
QWidget* createBoundWidget(form::Control& control, QWidget* parent);

// The control's hint as the widget's tool tip, with the keyboard shortcut the
// widget holds in kShortcutProperty.
void showToolTip(const form::Control& control, QWidget* widget);

// Keeps a widget's geometry, visibility, enabled state and hint in step with its model.
void bindControl(form::Control& control, QWidget* widget);

// Shows `menu` as the widget's context menu, with what `addMore` adds below
// its items (in place of an earlier menu of the widget). `chooseAt` hears
// where the menu was asked for before it opens.
void attachPopupMenu(form::PopupMenu& menu, QWidget* widget,
                     std::function<void(QMenu&)> addMore = {},
                     std::function<void(QPoint)> chooseAt = {});

}  // namespace tramor::qt
