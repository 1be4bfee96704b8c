/*
 * Turns each form control into a Qt widget and keeps the two in step. createBoundWidget picks a
 * maker by the control's dynamic type, then bindControl adds geometry, enabled state, visibility
 * and tool tip. Each maker uses follow to run an update lambda now and on every model change, and
 * connects the widget's signals back to the model, mostly through guarded so that an escaping
 * error becomes a message box. The lambdas hold references to the model, so a model must outlive
 * the widget made for it.
 */
#include "qt/bindings.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QWebEngineView>
#include <memory>

#include "form/chart.h"
#include "form/string_grid.h"
#include "form/web_browser.h"
#include "qt/chart_view.h"
#include "qt/conversions.h"
#include "qt/grid_model.h"
#include "qt/web_page_host.h"

namespace tramor::qt {

namespace {

// The find is case-sensitive: a Speed button whose hint contains "Upload" gets the up arrow, any
// other Speed button the down arrow, and every other kind becomes a push button.
QWidget* makeButton(form::Button& button, QWidget* parent) {
    QAbstractButton* widget = nullptr;
    if (button.kind() == form::ButtonKind::Speed) {
        auto* tool = new QToolButton(parent);
        const bool upload = button.hint().find("Upload") != std::string::npos;
        tool->setIcon(
            parent->style()->standardIcon(upload ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
        tool->setIconSize(QSize(24, 24));
        widget = tool;
    } else {
        widget = new QPushButton(parent);
    }
    follow(button, widget, [widget, &button] {
        widget->setText(qs(button.caption()));
        // A negative font colour leaves the style's own caption colour.
        if (button.fontColour() >= 0) {
            setCaptionColour(widget, button.fontColour());
        }
    });
    // Connecting with the widget as context drops the connection when the widget is destroyed.
    QObject::connect(widget, &QAbstractButton::clicked, widget,
                     [widget, &button] { guarded(widget, [&button] { button.click(); }); });
    return widget;
}

// A check box or radio button: the model decides what a click does.
template <typename Widget, typename Model>
QWidget* makeCheckable(Model& model, QWidget* parent) {
    // Qt toggles the box on its own when clicked; whenever the model then reports a change, the
    // update sets the box back to model.checked(), so the model has the last word.
    auto* widget = new Widget(parent);
    follow(model, widget, [widget, &model] {
        widget->setText(qs(model.caption()));
        widget->setChecked(model.checked());
    });
    QObject::connect(widget, &Widget::clicked, widget,
                     [widget, &model] { guarded(widget, [&model] { model.click(); }); });
    return widget;
}

QWidget* makeEdit(form::Edit& edit, QWidget* parent) {
    auto* widget = new QLineEdit(parent);
    follow(edit, widget, [widget, &edit] {
        // Comparing first matters because setText moves the cursor to the end and clears undo:
        // each keystroke goes to the model, which reports back here, and an unconditional setText
        // would throw the cursor to the end while typing.
        if (widget->text().toStdString() != edit.text()) {
            widget->setText(qs(edit.text()));
        }
        widget->setReadOnly(edit.readOnly());
        // A max length of zero or less means no limit here, so Qt's default of 32767 is put back.
        widget->setMaxLength(edit.maxLength() > 0 ? edit.maxLength() : 32767);
    });
    // textEdited fires only for the user's edits, not for setText, so the update above never loops
    // back into the model.
    QObject::connect(widget, &QLineEdit::textEdited,
                     [&edit](const QString& text) { edit.setText(text.toStdString()); });
    return widget;
}

QWidget* makeMemo(form::Memo& memo, QWidget* parent) {
    auto* widget = new QPlainTextEdit(parent);
    widget->setReadOnly(true);
    widget->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Each change replaces the whole text, joining the lines with newlines: lines "a" and "b" show
    // as "a\nb".
    follow(memo, widget, [widget, &memo] {
        QStringList lines;
        for (const std::string& line : memo.lines()) {
            lines << qs(line);
        }
        widget->setPlainText(lines.join('\n'));
    });
    return widget;
}

QWidget* makeComboBox(form::ComboBox& combo, QWidget* parent) {
    auto* widget = new QComboBox(parent);
    follow(combo, widget, [widget, &combo] {
        // The blocker keeps clear, addItems and setCurrentIndex from emitting signals while the
        // model is copied in.
        const QSignalBlocker blocker(widget);
        QStringList items;
        for (const std::string& item : combo.items()) {
            items << qs(item);
        }
        QStringList shown;
        for (int i = 0; i < widget->count(); ++i) {
            shown << widget->itemText(i);
        }
        // The list is rebuilt only when its items differ, so an update that changes only the
        // chosen index does not clear and refill it.
        if (shown != items) {
            widget->clear();
            widget->addItems(items);
        }
        widget->setCurrentIndex(combo.itemIndex());
        // With no item chosen (index -1) the box is empty and shows the model's text as its
        // placeholder.
        if (combo.itemIndex() < 0) {
            widget->setPlaceholderText(qs(combo.text()));
        }
    });
    // activated fires only for the user's choice, so setCurrentIndex in the update never calls
    // choose.
    QObject::connect(widget, &QComboBox::activated, widget, [widget, &combo](int index) {
        guarded(widget, [&combo, index] { combo.choose(index); });
    });
    return widget;
}

QWidget* makeProgressBar(form::ProgressBar& bar, QWidget* parent) {
    auto* widget = new QProgressBar(parent);
    widget->setTextVisible(false);
    // The busy cursor stays while the bar shows, also through work done on timers.
    auto busy = std::make_shared<std::unique_ptr<BusyCursor>>();
    follow(bar, widget, [widget, &bar, busy] {
        // A cursor is made only as the bar becomes visible and dropped only as it hides; position
        // updates while it shows keep the same one.
        if (bar.visible() != (*busy != nullptr)) {
            *busy = bar.visible() ? std::make_unique<BusyCursor>() : nullptr;
        }
        widget->setMaximum(bar.max());
        widget->setValue(bar.position());
        // Long operations block the event loop; paint the bar now.
        if (widget->isVisible()) {
            widget->repaint();
        }
    });
    return widget;
}

// A label too narrow for its text shows it cut in the middle, so that both
// ends of a long path stay readable.
class ElidingLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // The whole text is also kept in kFullTextProperty, so it can be read from the widget even
    // while the label shows it cut.
    void setFullText(const QString& text) {
        full_ = text;
        setProperty(kFullTextProperty, text);
        showElided();
    }

  protected:
    // Every new width cuts the full text afresh, so widening the label brings back what was cut.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        showElided();
    }

  private:
    // The text is cut from the original each time, never from an already cut text, to fit the
    // current width.
    void showElided() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width())); }

    QString full_;
};

// Owner-drawn cells keep their fill colour when their row is selected.
class FilledCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A cell with a background colour is only filled: no text and no selection highlight are drawn
    // over it, so its colour shows even on the selected row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant fill = index.data(Qt::BackgroundRole);
        if (fill.isValid()) {
            painter->fillRect(option.rect, fill.value<QColor>());
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

QWidget* makeGrid(form::StringGrid& grid, QWidget* parent) {
    auto* view = new QTableView(parent);
    auto* model = new GridModel(grid, view);
    view->setModel(model);
    // Only grids with a draw handler get the delegate; the rest paint as standard cells.
    if (grid.onDrawCell) {
        view->setItemDelegate(new FilledCellDelegate(view));
    }
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control; the arrow keys move within it.
    view->setTabKeyNavigation(false);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setStretchLastSection(true);
    // The first column defaults to 150 pixels beside other columns or 200 when alone; colWidths
    // then sets columns from 0 on, overriding that default.
    view->setColumnWidth(0, grid.colCount() > 1 ? 150 : 200);
    for (std::size_t col = 0; col < grid.colWidths().size(); ++col) {
        view->setColumnWidth(static_cast<int>(col), grid.colWidths()[col]);
    }
    auto selectModelRow = [view, &grid] {
        // Grid rows count from 1, view rows from 0: model row 3 is view row 2. Out of range rows
        // and the row already current are skipped.
        const int row = grid.row() - 1;
        if (row >= 0 && row < view->model()->rowCount() && view->currentIndex().row() != row) {
            view->selectRow(row);
        }
    };
    // After every refresh the view's selection is brought back to the model's row.
    QObject::connect(model, &GridModel::refreshed, view, selectModelRow);
    QObject::connect(view, &QTableView::clicked, view, [view, &grid](const QModelIndex& index) {
        // Taking the index by reference holds because guarded runs the handler before returning.
        guarded(view, [&grid, &index] { grid.click(index.row() + 1); });
    });
    // The arrow, Home/End and page keys choose a row as a click does; the
    // mouse's own choice arrives as the click above.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, &grid](const QModelIndex& current) {
                         // The row != grid.row() test keeps a selection made by selectModelRow
                         // from clicking again; while a mouse button is down the change is left to
                         // the clicked signal, so a mouse choice clicks only once.
                         const int row = current.row() + 1;
                         if (current.isValid() && row != grid.row() &&
                             QGuiApplication::mouseButtons() == Qt::NoButton) {
                             guarded(view, [&grid, row] { grid.click(row); });
                         }
                     });
    // A right-click on a row chooses it, as a click does, so a menu acts on
    // the row it was opened on; a right-click below the rows keeps the choice.
    const auto chooseRowAt = [view, &grid](QPoint at) {
        // indexAt is invalid below the last row, so the choice stays; a right-click on the chosen
        // row does not click it again.
        const QModelIndex index = view->indexAt(at);
        if (index.isValid() && index.row() + 1 != grid.row()) {
            guarded(view, [&grid, &index] { grid.click(index.row() + 1); });
        }
    };
    // With a menu, the grid chooses the row before the menu opens; without one, a right-click only
    // chooses the row.
    if (grid.popupMenu != nullptr) {
        attachPopupMenu(*grid.popupMenu, view, {}, chooseRowAt);
    } else {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view, &QWidget::customContextMenuRequested, view, chooseRowAt);
    }
    return view;
}

// One of the seven 16 x 16 status pictures, shown from the first one painted on.
QWidget* makeStatusIcon(form::StatusIcon& icon, QWidget* parent) {
    auto* widget = new QLabel(parent);
    follow(icon, widget, [widget, &icon] {
        // An empty name leaves the picture shown last in place.
        if (!icon.iconName().empty()) {
            widget->setPixmap(QIcon(":/icons/" + qs(icon.iconName()) + ".svg").pixmap(16, 16));
        }
    });
    return widget;
}

QWidget* makeBrowser(form::WebBrowser& browser, QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    view->setObjectName(qs(browser.name()));
    auto* host = new WebPageHost(*view);
    // browser.onDocumentComplete is looked up at each completion, so a handler set after the
    // widget exists still runs.
    host->onDocumentComplete = [&browser] {
        if (browser.onDocumentComplete) {
            browser.onDocumentComplete();
        }
    };
    browser.attach(host);
    return view;
}

QWidget* makeImageButton(form::Image& image, QWidget* parent) {
    auto* widget = new QToolButton(parent);
    widget->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    widget->setAutoRaise(true);
    // With a menu, a left click opens it under the button by raising the same request a
    // right-click would, at the button's bottom left corner.
    if (image.popupMenu != nullptr) {
        attachPopupMenu(*image.popupMenu, widget);
        QObject::connect(widget, &QToolButton::clicked, widget, [widget] {
            widget->customContextMenuRequested(QPoint(0, widget->height()));
        });
    }
    return widget;
}

}  // namespace

// A shortcut is added only beside a hint: hint "Save" with keys "Ctrl+S" shows "Save (Ctrl+S)"; an
// empty hint gives an empty tip even when keys exist.
void showToolTip(const form::Control& control, QWidget* widget) {
    const QString keys = widget->property(kShortcutProperty).toString();
    widget->setToolTip(keys.isEmpty() || control.hint().empty()
                           ? qs(control.hint())
                           : qs(control.hint()) + " (" + keys + ")");
}

// Geometry is set in absolute pixels from the model, so widgets are placed by the model rather
// than by layouts.
void bindControl(form::Control& control, QWidget* widget) {
    widget->setObjectName(qs(control.name()));
    follow(control, widget, [widget, &control] {
        widget->setGeometry(control.left(), control.top(), control.width(), control.height());
        widget->setEnabled(control.enabled());
        widget->setVisible(control.visible());
        showToolTip(control, widget);
    });
}

void attachPopupMenu(form::PopupMenu& menu, QWidget* widget, std::function<void(QMenu&)> addMore,
                     std::function<void(QPoint)> chooseAt) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every earlier receiver of the request is dropped, so attaching a second menu replaces the
    // first instead of showing two menus.
    QObject::disconnect(widget, &QWidget::customContextMenuRequested, nullptr, nullptr);
    // A scroll area tells the place in its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    // For a table view, mapping from the view instead of its viewport would open the menu off by
    // the header's height.
    QWidget* origin = area != nullptr ? area->viewport() : widget;
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [&menu, widget, origin, addMore, chooseAt](const QPoint& at) {
                         // The row is chosen before the items are read, so their captions and
                         // enabled states are those of the row the menu was opened on.
                         if (chooseAt) {
                             chooseAt(at);
                         }
                         // The menu is built anew each time it opens and destroyed when exec
                         // returns.
                         QMenu popup(widget);
                         for (form::MenuItem* item : menu.items()) {
                             QAction* action = popup.addAction(qs(item->caption()));
                             action->setEnabled(item->enabled());
                             QObject::connect(action, &QAction::triggered, widget, [widget, item] {
                                 guarded(widget, [item] { item->click(); });
                             });
                         }
                         if (addMore) {
                             addMore(popup);
                         }
                         popup.exec(origin->mapToGlobal(at));
                     });
}

// The first cast that succeeds decides the maker, so a control matching several types gets the
// earliest one in this order.
QWidget* createBoundWidget(form::Control& control, QWidget* parent) {
    QWidget* widget = nullptr;
    if (auto* grid = dynamic_cast<form::StringGrid*>(&control)) {
        widget = makeGrid(*grid, parent);
    } else if (auto* button = dynamic_cast<form::Button*>(&control)) {
        widget = makeButton(*button, parent);
    } else if (auto* box = dynamic_cast<form::CheckBox*>(&control)) {
        widget = makeCheckable<QCheckBox>(*box, parent);
    } else if (auto* radio = dynamic_cast<form::RadioButton*>(&control)) {
        widget = makeCheckable<QRadioButton>(*radio, parent);
    } else if (auto* group = dynamic_cast<form::GroupBox*>(&control)) {
        auto* groupBox = new QGroupBox(parent);
        follow(*group, groupBox, [groupBox, group] { groupBox->setTitle(qs(group->caption())); });
        widget = groupBox;
    } else if (auto* label = dynamic_cast<form::Label*>(&control)) {
        auto* text = new ElidingLabel(parent);
        follow(*label, text, [text, label] { text->setFullText(qs(label->caption())); });
        widget = text;
    } else if (auto* edit = dynamic_cast<form::Edit*>(&control)) {
        widget = makeEdit(*edit, parent);
    } else if (auto* memo = dynamic_cast<form::Memo*>(&control)) {
        widget = makeMemo(*memo, parent);
    } else if (auto* combo = dynamic_cast<form::ComboBox*>(&control)) {
        widget = makeComboBox(*combo, parent);
    } else if (auto* bar = dynamic_cast<form::ProgressBar*>(&control)) {
        widget = makeProgressBar(*bar, parent);
    } else if (auto* chart = dynamic_cast<form::Chart*>(&control)) {
        widget = new ChartView(*chart, parent);
    } else if (auto* browser = dynamic_cast<form::WebBrowser*>(&control)) {
        widget = makeBrowser(*browser, parent);
    } else if (auto* image = dynamic_cast<form::Image*>(&control)) {
        widget = makeImageButton(*image, parent);
    } else if (auto* icon = dynamic_cast<form::StatusIcon*>(&control)) {
        widget = makeStatusIcon(*icon, parent);
    } else {
        // Unknown controls get no widget and no binding.
        return nullptr;
    }
    bindControl(control, widget);
    return widget;
}

}  // namespace tramor::qt
