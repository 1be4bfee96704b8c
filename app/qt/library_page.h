#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "form/dialog_forms.h"
#include "library/library.h"
#include "main_form.h"
#include "qt/library_import.h"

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

// The settings that name the library file and turn off keeping downloads.
inline constexpr const char* kLibraryFileSetting = "LibraryFile";
inline constexpr const char* kLibraryAutoAddSetting = "LibraryAutoAdd";

// The "Library" page: the tracks kept in the library, filtered by dates and
// text, with their totals per week, month or year, and the actions on the
// selected ones. Tracks downloaded from the device join the library unless
// the setting LibraryAutoAdd is 0.
class LibraryPage : public QWidget {
    Q_OBJECT
  public:
    explicit LibraryPage(TfmMain& form, QWidget* parent = nullptr);
    ~LibraryPage() override;

    // Adds the tracks the Track page holds, `source` saying where they came from.
    void keepShownTracks(const library::TrackSource& source);
    // Adds the files on a worker thread; the list follows when they are in.
    void addFiles(const std::vector<std::string>& files);
    bool importing() const { return import_.running(); }

    // The library shown, or null when its file cannot be opened.
    library::Library* library() { return library_.get(); }
    // What the page last said: the outcome of an action or why the library cannot be opened.
    QString statusText() const;

  private:
    QWidget* buildFilters();
    QWidget* buildTable();
    // The actions of the buttons below the table, on the tracks chosen, at a right-click.
    void showTrackMenu(const QPoint& at);
    QWidget* buildActions();
    QWidget* buildTotals();
    void openLibrary(const std::string& path);
    void chooseLibraryFile();
    void refresh();
    void showList();
    void showTotals();
    library::ListFilter filter() const;
    // The IDs of the selected tracks, in the order the table shows them.
    std::vector<std::int64_t> selectedIds() const;
    void openSelected();
    void renameSelected();
    void deleteSelected();
    void exportSelected();
    void addChosenFiles();
    void importFinished(const ImportTally& tally);
    void keepDownload();
    // Says `text` on the page.
    void tell(const std::string& text);
    // Says why an action failed on the page and in a message box.
    void refuse(const std::string& error);
    bool imperial() const;

    TfmMain& form_;
    std::unique_ptr<library::Library> library_;
    std::string path_;
    LibraryImport import_;
    form::TdlgPlanName renameDialog_;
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
