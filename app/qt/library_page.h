#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "main_form.h"
#include "pages/library_presenter.h"
#include "qt/step_worker.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTableWidget;

namespace tramor::qt {

using pages::kLibraryAutoAddSetting;
using pages::kLibraryFileSetting;

// The "Library" page: the widgets of the library's presenter. The list, the
// totals and the actions on the selected tracks show what the presenter
// says; its queries and imports run on workers.
class LibraryPage : public QWidget {
    Q_OBJECT
  public:
    explicit LibraryPage(TfmMain& form, QWidget* parent = nullptr);
    LibraryPage(std::unique_ptr<pages::TrackHost> host, QWidget* parent = nullptr);

    // Adds the files on a worker thread; the list follows when they are in.
    void addFiles(const std::vector<std::string>& files) { presenter_.addFiles(files); }
    bool importing() const { return presenter_.importing(); }

    // The library shown, or null when its file cannot be opened.
    library::Library* library() { return presenter_.library(); }
    // What the page last said: the outcome of an action or why the library cannot be opened.
    QString statusText() const;

  private:
    QWidget* buildFilters();
    QWidget* buildTable();
    // The actions of the buttons below the table, on the tracks chosen, at a right-click.
    void showTrackMenu(const QPoint& at);
    QWidget* buildActions();
    QWidget* buildTotals();
    void show(pages::LibraryPresenter::Part part);
    void showRows();
    void showTotals();
    void showActions();
    void filterChanged();
    // The IDs of the selected tracks, in the order the table shows them.
    std::vector<std::int64_t> selectedIds() const;

    std::unique_ptr<pages::TrackHost> host_;
    pages::LibraryPresenter presenter_;
    // Gone before the presenter: their jobs use it.
    BackgroundWorker work_;
    StepWorker imports_;
    QLabel* message_ = nullptr;
    QPushButton* chooseFile_ = nullptr;
    QCheckBox* fromOn_ = nullptr;
    QDateEdit* from_ = nullptr;
    QCheckBox* toOn_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* text_ = nullptr;
    QStandardItemModel* tracks_ = nullptr;
    QTableView* table_ = nullptr;
    QComboBox* period_ = nullptr;
    QTableWidget* totals_ = nullptr;
    QCustomPlot* chart_ = nullptr;
    std::vector<QPushButton*> actions_;
    QPushButton* addFile_ = nullptr;
    QPushButton* addShown_ = nullptr;
};

}  // namespace tramor::qt
