/*
 * Builds one Tab chain over a widget tree. It walks each level's direct children in reading order
 * and then chains neighbours with setTabOrder.
 */
#include "qt/focus_order.h"

#include <QTabWidget>
#include <QWebEngineView>
#include <algorithm>

namespace tramor::qt {

namespace {

// Controls whose tops differ by less than this stand in one row.
constexpr int kRowTolerance = 8;

QList<QWidget*> inReadingOrder(QList<QWidget*> widgets) {
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    // Rows are grouped by the top of their first control. Tops 0, 5 and 9 make a row of two,
    // because 9 - 0 reaches the tolerance of 8, and a new row starts at 9.
    for (auto row = widgets.begin(); row != widgets.end();) {
        const int top = (*row)->y();
        auto end = std::find_if(row, widgets.end(),
                                [top](const QWidget* w) { return w->y() - top >= kRowTolerance; });
        std::stable_sort(row, end,
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        row = end;
    }
    // Web views go last: once inside a page, Tab moves within it.
    std::stable_partition(widgets.begin(), widgets.end(), [](const QWidget* w) {
        return qobject_cast<const QWebEngineView*>(w) == nullptr;
    });
    return widgets;
}

void appendFocusChain(QWidget& parent, QList<QWidget*>& chain) {
    for (QWidget* child :
         inReadingOrder(parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))) {
        // A page control enters the chain itself, followed by each page's contents in page order.
        if (auto* tabs = qobject_cast<QTabWidget*>(child)) {
            chain << tabs;
            for (int page = 0; page < tabs->count(); ++page) {
                appendFocusChain(*tabs->widget(page), chain);
            }
        } else if ((child->focusPolicy() & Qt::TabFocus) != 0 ||
                   qobject_cast<QWebEngineView*>(child) != nullptr) {
            chain << child;
        } else {
            // A widget that takes no Tab focus is treated as a container, and its children are
            // walked in its place.
            appendFocusChain(*child, chain);
        }
    }
}

}  // namespace

void orderFocusByReading(QWidget& root) {
    QList<QWidget*> chain;
    appendFocusChain(root, chain);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i], chain[i + 1]);
    }
}

}  // namespace tramor::qt
