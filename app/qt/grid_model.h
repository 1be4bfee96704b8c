#pragma once

#include <QAbstractTableModel>

#include "form/string_grid.h"

namespace tramor::qt {

// Shows a StringGrid in a QTableView: grid row 0 is the header, the rows
// below are the table. Changes are gathered and shown once per event-loop
// pass, so filling thousands of cells costs one repaint.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(form::StringGrid& grid, QObject* parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows pending changes at once.
    void refresh();

  signals:
    void refreshed();

  private:
    void scheduleRefresh();

    form::StringGrid& grid_;
    int subscription_;
    int shownRows_;
    bool refreshPending_ = false;
};

}  // namespace tramor::qt
