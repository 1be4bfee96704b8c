/*
 * Builds the Photos page and forwards every edit and button to a PhotosPresenter, which holds the
 * settings, plan and work state. The presenter calls back through changed with the part that
 * changed, and show redraws only that part: the plan table with its map, the status text, the
 * progress row or the clock-offset box. Each change of the held tracks restarts a zero-interval
 * single-shot timer, so a burst of changes ends in one replan once the event loop is free. Long or
 * failing actions run through guarded; local files dropped on the page are added as photos.
 */
#include "qt/photos_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "geotag/photo_time.h"
#include "main_form_pages.h"
#include "qt/bindings.h"
#include "qt/conversions.h"
#include "qt/logger_clock_dialog.h"
#include "qt/photo_map.h"

namespace tramor::qt {

namespace {

namespace captions = pages::photos_captions;
using Part = pages::PhotosPresenter::Part;

// The local files of a drag; empty when it carries anything else.
std::vector<std::string> draggedFiles(const QMimeData& data) {
    // Empty when there are no URLs at all.
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        // One non-local URL empties the whole result, so a drag that mixes files and web links is
        // refused as a whole, never partly added.
        if (!url.isLocalFile()) {
            return {};
        }
        files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

// Filled or empty, the columns are as wide as their texts and headings; the
// table scrolls beside the map rather than cut the places short.
void fitColumnsToTexts(QHeaderView& header) {
    // ResizeToContents measures every cell; showPlan switches it off while it fills the table.
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
}

QSpinBox* spinBox(const char* name, int least, int most, int value, const char* suffix,
                  const char* hint) {
    // Made without a parent; the form layout that receives it takes it over.
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(least, most);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setToolTip(hint);
    return box;
}

// With no hint, no tooltip is set.
QPushButton* button(const char* text, const char* name, const char* hint = nullptr) {
    auto* pushed = new QPushButton(text);
    pushed->setObjectName(name);
    if (hint != nullptr) {
        pushed->setToolTip(hint);
    }
    return pushed;
}

}  // namespace

// Wraps the form in a MainFormHost, so the page reaches the tracks through the same TrackHost the
// other constructor takes.
PhotosPage::PhotosPage(TfmMain& form, geotag::PhotoMetadata& metadata, int cameraZoneHours,
                       QWidget* parent)
    : PhotosPage(std::make_unique<MainFormHost>(form), form.pageBridge, metadata, cameraZoneHours,
                 parent) {}

PhotosPage::PhotosPage(std::unique_ptr<pages::TrackHost> host, map::PageBridge& maps,
                       geotag::PhotoMetadata& metadata, int cameraZoneHours, QWidget* parent)
    : QWidget(parent),
      host_(std::move(host)),
      presenter_(*host_, metadata, steps_, cameraZoneHours) {
    setObjectName("photosPage");
    setAcceptDrops(true);
    // Starts with no rows; showPlan fills it from the presenter.
    table_ = new QTableWidget(0, pages::kPlanColumns);
    table_->setObjectName("photoPlan");
    for (int column = 0; column < pages::kPlanColumns; ++column) {
        table_->setHorizontalHeaderItem(
            column,
            new QTableWidgetItem(captions::kPlanHeadings[static_cast<std::size_t>(column)]));
    }
    fitColumnsToTexts(*table_->horizontalHeader());
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    status_ = new QLabel;
    status_->setObjectName("photosStatus");
    status_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    // The three boxes are kept as members so showWork can disable or show each one as a whole.
    settingsBox_ = buildSettings();
    actionsBox_ = buildActions();
    progressBox_ = buildProgress();
    layout->addWidget(settingsBox_);
    layout->addWidget(buildMapBeside(table_, maps), 1);
    layout->addWidget(actionsBox_);
    layout->addWidget(progressBox_);
    layout->addWidget(status_);
    // Set only after every widget that show touches has been made.
    presenter_.changed = [this](Part part) { show(part); };
    // The held tracks change many times during a load: the plan is made once after.
    auto* tracksChanged = new QTimer(this);
    tracksChanged->setSingleShot(true);
    tracksChanged->setInterval(0);
    connect(tracksChanged, &QTimer::timeout, this, [this] { presenter_.replan(); });
    // Each change restarts the timer, so only the last restart of a burst fires a replan.
    host_->watch(pages::HostChange::HeldTracks, [tracksChanged] { tracksChanged->start(); });
    // Started once here too, so tracks already held when the page is made are planned.
    tracksChanged->start();
}

QWidget* PhotosPage::buildSettings() {
    auto* box = new QWidget;
    auto* layout = new QFormLayout(box);
    layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    cameraZone_ =
        spinBox("cameraZone", -geotag::kMostZoneHours, geotag::kMostZoneHours,
                presenter_.cameraZone(), captions::kHoursSuffix, captions::kCameraZoneHint);
    // The clock offset ranges symmetrically over minus to plus the presenter's limit.
    const int mostOffset = pages::PhotosPresenter::kMostOffsetSeconds;
    clockOffset_ = spinBox("clockOffset", -mostOffset, mostOffset, presenter_.clockOffset(),
                           captions::kSecondsSuffix, captions::kClockOffsetHint);
    // The gap is at least one second.
    maxGap_ = spinBox("maxGap", 1, pages::PhotosPresenter::kMostGapSeconds, presenter_.maxGap(),
                      captions::kSecondsSuffix, captions::kMaxGapHint);
    overwrite_ = new QCheckBox(captions::kOverwrite);
    overwrite_->setObjectName("overwrite");
    destination_ = new QComboBox;
    destination_->setObjectName("destination");
    for (const char* destination : captions::kDestinations) {
        destination_->addItem(destination);
    }
    destination_->setToolTip(captions::kDestinationHint);
    fromClock_ = button(captions::kFromClock, "fromLoggerClock", captions::kFromClockHint);
    fromClock_->setEnabled(false);
    connect(fromClock_, &QPushButton::clicked, this, [this] {
        guarded(
            this, [this] { takeCorrectionFromLoggerClock(); }, Cursor::Unchanged);
    });
    auto* correction = new QHBoxLayout;
    correction->addWidget(clockOffset_);
    correction->addWidget(fromClock_);
    correction->addWidget(buildPlacePick());
    layout->addRow(captions::kCameraZone, cameraZone_);
    layout->addRow(captions::kClockOffset, correction);
    layout->addRow(captions::kMaxGap, maxGap_);
    layout->addRow(overwrite_);
    layout->addRow(captions::kDestination, destination_);
    // Each edit goes straight to the presenter, which reports any result back through changed.
    connect(destination_, &QComboBox::currentIndexChanged, this,
            [this](int destination) { presenter_.setDestination(destination); });
    connect(cameraZone_, &QSpinBox::valueChanged, this,
            [this](int hours) { presenter_.setCameraZone(hours); });
    connect(clockOffset_, &QSpinBox::valueChanged, this,
            [this](int seconds) { presenter_.setClockOffset(seconds); });
    connect(maxGap_, &QSpinBox::valueChanged, this,
            [this](int seconds) { presenter_.setMaxGap(seconds); });
    connect(overwrite_, &QCheckBox::toggled, this,
            [this](bool overwrite) { presenter_.setOverwrite(overwrite); });
    return box;
}

QWidget* PhotosPage::buildActions() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = button(captions::kAddPhotos, "addPhotos");
    auto* addFolder = button(captions::kAddFolder, "addPhotoFolder");
    auto* clear = button(captions::kClear, "clearPhotos");
    backup_ = new QCheckBox(captions::kBackup);
    backup_->setObjectName("backup");
    // write_ is kept so that showPlan can enable it from presenter_.writeEnabled().
    write_ = button(captions::kWrite, "writePositions");
    auto* remove = button(captions::kRemove, "removePositions", captions::kRemoveHint);
    layout->addWidget(add);
    layout->addWidget(addFolder);
    layout->addWidget(clear);
    layout->addStretch(1);
    layout->addWidget(backup_);
    layout->addWidget(remove);
    layout->addWidget(write_);
    connect(add, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { presenter_.chooseFiles(); }); });
    connect(addFolder, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { presenter_.chooseFolder(); }); });
    connect(clear, &QPushButton::clicked, this, [this] { presenter_.clear(); });
    connect(backup_, &QCheckBox::toggled, this,
            [this](bool backup) { presenter_.setBackup(backup); });
    connect(write_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { presenter_.writePositions(); }); });
    connect(remove, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { presenter_.removePositions(selectedRows()); }); });
    return box;
}

QWidget* PhotosPage::buildProgress() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar;
    progress_->setObjectName("photoProgress");
    auto* stop = button(captions::kStop, "stopPhotoWork", captions::kStopHint);
    layout->addWidget(progress_, 1);
    layout->addWidget(stop);
    // Stop keeps working during work: showWork disables the settings and actions boxes but never
    // this one.
    connect(stop, &QPushButton::clicked, this, [this] { presenter_.stop(); });
    // Hidden until showWork shows it while the presenter works.
    box->hide();
    return box;
}

void PhotosPage::show(Part part) {
    switch (part) {
        case Part::Plan:
            showPlan();
            break;
        case Part::Status:
            status_->setText(qs(presenter_.status()));
            break;
        case Part::Work:
            showWork();
            break;
        case Part::Settings:
            showSettings();
            break;
    }
}

void PhotosPage::showSettings() {
    // The presenter knows the values already: the boxes only show them.
    const QSignalBlocker blocked(clockOffset_);
    clockOffset_->setValue(presenter_.clockOffset());
}

void PhotosPage::showWork() {
    const bool working = presenter_.working();
    if (working) {
        // A pick on the map is cancelled once work starts.
        map_->cancelPick();
    }
    if (const auto done = presenter_.progress()) {
        // The pair is done and total: for example, (3, 10) fills the bar to 30 percent.
        progress_->setRange(0, done->second);
        progress_->setValue(done->first);
    } else {
        // A range of 0 to 0 makes the bar a busy indicator when there is no count.
        progress_->setRange(0, 0);
    }
    settingsBox_->setEnabled(!working);
    actionsBox_->setEnabled(!working);
    progressBox_->setVisible(working);
}

void PhotosPage::dragEnterEvent(QDragEnterEvent* event) {
    // Refused while work runs. The drop itself is accepted only if addPhotos takes the files.
    if (!presenter_.working() && !draggedFiles(*event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void PhotosPage::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = draggedFiles(*event->mimeData());
    if (!files.empty() && presenter_.addPhotos(files)) {
        event->acceptProposedAction();
    }
}

void PhotosPage::showPlan() {
    // Measured at every cell, thousands of photos would take minutes.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const std::vector<pages::PlanRow> rows = presenter_.rows();
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const pages::PlanRow& shown = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < pages::kPlanColumns; ++column) {
            const auto at = static_cast<std::size_t>(column);
            // Each cell gets the text and hint of its column; the table owns the item and drops
            // the one it replaces.
            auto* item = new QTableWidgetItem(qs(shown.cells[at]));
            item->setToolTip(qs(shown.hints[at]));
            table_->setItem(row, column, item);
        }
    }
    // One measurement over all the filled cells restores ResizeToContents.
    fitColumnsToTexts(*table_->horizontalHeader());
    write_->setEnabled(presenter_.writeEnabled());
    // The map follows every new plan.
    updateMap();
}

std::vector<std::size_t> PhotosPage::selectedRows() const {
    std::vector<std::size_t> rows;
    // With SelectRows set, selecting a cell selects its whole row, so each selected row appears
    // here once.
    for (const QModelIndex& row : table_->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(row.row()));
    }
    return rows;
}

std::optional<std::size_t> PhotosPage::selectedPhoto() const {
    const std::vector<std::size_t> rows = selectedRows();
    // None selected, or several, gives no photo; the logger-clock correction works on exactly one.
    if (rows.size() != 1) {
        return std::nullopt;
    }
    return rows.front();
}

void PhotosPage::takeCorrectionFromLoggerClock() {
    const std::optional<std::size_t> row = selectedPhoto();
    // The presenter decides from the optional row whether there is a photo to correct from.
    const std::optional<pages::ClockPhoto> photo = presenter_.clockPhoto(row);
    if (!photo) {
        return;
    }
    LoggerClockDialog dialog(photo->path, photo->cameraTime, photo->zoneHours, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The same row goes back with the time the dialog returns; a cancelled dialog changes
        // nothing.
        presenter_.takeLoggerTime(*row, dialog.loggerTime());
    }
}

QString PhotosPage::statusText() const {
    return status_->text();
}

}  // namespace tramor::qt
