/*
 * Adapts a StringGrid to Qt's table model, offset by one row for the header. Grid change
 * notifications only schedule a refresh. The refresh then resets the model if the row count
 * changed, or otherwise marks every cell changed, and it always refreshes the column headers.
 */
#include "qt/grid_model.h"

#include <QColor>
#include <QIcon>
#include <QTimer>

#include "qt/conversions.h"

namespace tramor::qt {

GridModel::GridModel(form::StringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), shownRows_(std::max(grid.rowCount() - 1, 0)) {
    subscription_ = grid_.subscribe([this] { scheduleRefresh(); });
}

GridModel::~GridModel() {
    grid_.unsubscribe(subscription_);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.shownColCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const int col = index.column();
    const int row = index.row() + 1;
    // A cell shown by onShowCell gives its own text and an icon from the page icons instead of the
    // grid's text.
    if (grid_.onShowCell && (role == Qt::DisplayRole || role == Qt::DecorationRole)) {
        if (const auto shown = grid_.onShowCell(col, row)) {
            return role == Qt::DisplayRole
                       ? QVariant(QString::fromStdString(shown->text))
                       : QVariant(QIcon(":/pages/icons/" + QString::fromStdString(shown->icon) +
                                        ".svg"));
        }
    }
    std::optional<std::int32_t> fill;
    if (grid_.onDrawCell && (role == Qt::DisplayRole || role == Qt::BackgroundRole)) {
        fill = grid_.onDrawCell(col, row);
    }
    if (role == Qt::BackgroundRole && fill) {
        return fromColourRef(*fill);
    }
    // A cell that onDrawCell fills shows its colour and no text.
    if (role == Qt::DisplayRole && !fill) {
        return QString::fromStdString(grid_.cell(col, row));
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return QString::fromStdString(grid_.cell(section, 0));
    }
    // Rows are numbered from 1.
    return section + 1;
}

void GridModel::scheduleRefresh() {
    // Many changes in one pass queue a single refresh; the zero-delay timer runs it once control
    // returns to the event loop.
    if (refreshPending_) {
        return;
    }
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void GridModel::refresh() {
    refreshPending_ = false;
    const int rows = std::max(grid_.rowCount() - 1, 0);
    // A different row count needs a reset; an equal count only needs repainting.
    if (rows != shownRows_) {
        beginResetModel();
        shownRows_ = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, grid_.shownColCount() - 1));
    }
    emit headerDataChanged(Qt::Horizontal, 0, grid_.shownColCount() - 1);
    emit refreshed();
}

}  // namespace tramor::qt
