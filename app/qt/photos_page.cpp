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
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <utility>

#include "files/held_tracks.h"
#include "geotag/clock_offset.h"
#include "geotag/photo_time.h"
#include "geotag/plan_text.h"
#include "qt/bindings.h"
#include "qt/logger_clock_dialog.h"
#include "qt/photo_map.h"

namespace tramor::qt {

namespace {

// A camera whose clock was never set may be years off.
constexpr int kMostOffsetSeconds = 10 * 366 * 24 * 3600;
constexpr int kMostGapSeconds = 24 * 3600;
constexpr int kDefaultGapSeconds = 120;

enum Column { kPhotoColumn, kTakenColumn, kOutcomeColumn, kPlaceColumn, kColumnCount };

// Photos written into, then those only a sidecar takes a position for.
constexpr const char* kPhotoExtensions[] = {"jpg",  "jpeg", "png", "webp", "tif", "tiff",
                                            "heic", "heif", "cr2", "cr3",  "nef", "arw",
                                            "orf",  "raf",  "dng", "rw2",  "pef", "srw"};

bool isPhotoFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(
        std::begin(kPhotoExtensions), std::end(kPhotoExtensions),
        [&extension](const char* known) { return extension == "." + std::string(known); });
}

// "*.jpg;*.JPG;*.jpeg;...": every photo extension in both cases.
std::string photoFilter() {
    std::string filter;
    for (const char* known : kPhotoExtensions) {
        std::string upper(known);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        filter += (filter.empty() ? "*." : ";*.") + std::string(known) + ";*." + upper;
    }
    return filter;
}

// The photo files directly inside `folder`, by name.
std::vector<std::string> photosIn(const std::string& folder) {
    std::vector<std::string> photos;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && isPhotoFile(entry.path())) {
            photos.push_back(entry.path().string());
        }
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

// The local files of a drag; empty when it carries anything else.
std::vector<std::string> draggedFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        files.push_back(url.toLocalFile().toStdString());
    }
    return files;
}

QString outcomeText(const geotag::PhotoPlan& plan) {
    if (!plan.writeError.empty()) {
        return "not written";
    }
    switch (plan.outcome) {
        case geotag::Outcome::Placed:
            if (plan.written) {
                return plan.intoSidecar ? "written to sidecar" : "written";
            }
            return "placed";
        case geotag::Outcome::Skipped:
            return "skipped";
        case geotag::Outcome::Unreadable:
            return "unreadable";
    }
    return {};
}

QString placeText(const geotag::PhotoPlan& plan) {
    if (!plan.writeError.empty()) {
        return QString::fromStdString(plan.writeError);
    }
    std::string text = plan.position ? geotag::positionText(*plan.position) : plan.reason;
    if (plan.intoSidecar && !plan.sidecarWhy.empty()) {
        text += " (the photo itself was not written: " + plan.sidecarWhy + ")";
    }
    if (plan.replanned) {
        text += " (it had changed since it was read, and was placed again)";
    }
    return QString::fromStdString(text);
}

// Filled or empty, the columns are as wide as their texts and headings; the
// table scrolls beside the map rather than cut the places short.
void fitColumnsToTexts(QHeaderView& header) {
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
}

QSpinBox* spinBox(const char* name, int least, int most, int value, const QString& suffix) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(least, most);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

PhotosPage::PhotosPage(TfmMain& form, geotag::PhotoMetadata& metadata, int cameraZoneHours,
                       QWidget* parent)
    : QWidget(parent), form_(form), work_(metadata) {
    setObjectName("photosPage");
    setAcceptDrops(true);
    table_ = new QTableWidget(0, kColumnCount);
    table_->setObjectName("photoPlan");
    table_->setHorizontalHeaderLabels({"Photo", "Taken", "Result", "Place or reason"});
    fitColumnsToTexts(*table_->horizontalHeader());
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    status_ = new QLabel;
    status_->setObjectName("photosStatus");
    status_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    settingsBox_ = buildSettings(cameraZoneHours);
    actionsBox_ = buildActions();
    progressBox_ = buildProgress();
    layout->addWidget(settingsBox_);
    layout->addWidget(buildMapBeside(table_), 1);
    layout->addWidget(actionsBox_);
    layout->addWidget(progressBox_);
    layout->addWidget(status_);
    // The held tracks change many times during a load: the plan is made once after.
    auto* tracksChanged = new QTimer(this);
    tracksChanged->setSingleShot(true);
    tracksChanged->setInterval(0);
    connect(tracksChanged, &QTimer::timeout, this, &PhotosPage::replan);
    follow(form_.gridTrackName, this, [tracksChanged] { tracksChanged->start(); });
}

QWidget* PhotosPage::buildSettings(int cameraZoneHours) {
    auto* box = new QWidget;
    auto* layout = new QFormLayout(box);
    layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    cameraZone_ = spinBox("cameraZone", -geotag::kMostZoneHours, geotag::kMostZoneHours,
                          cameraZoneHours, " h");
    cameraZone_->setToolTip("The camera's offset from UTC, for photos that do not hold their own.");
    clockOffset_ = spinBox("clockOffset", -kMostOffsetSeconds, kMostOffsetSeconds, 0, " s");
    clockOffset_->setToolTip("Added to the camera's clock to make it agree with the logger's.");
    maxGap_ = spinBox("maxGap", 1, kMostGapSeconds, kDefaultGapSeconds, " s");
    maxGap_->setToolTip("A photo is placed only this near in time to a track point.");
    overwrite_ = new QCheckBox("Replace positions the photos hold");
    overwrite_->setObjectName("overwrite");
    destination_ = new QComboBox;
    destination_->setObjectName("destination");
    destination_->addItem("Into the photos", static_cast<int>(geotag::Destination::Photo));
    destination_->addItem("Into the photos, or XMP sidecars where they cannot take it",
                          static_cast<int>(geotag::Destination::PhotoOrSidecar));
    destination_->addItem("Into XMP sidecars only", static_cast<int>(geotag::Destination::Sidecar));
    destination_->setToolTip(
        "A sidecar (PHOTO.xmp beside the photo) is where raw files, TIFF and HEIC take a "
        "position, and photos whose maker notes a write would change.");
    fromClock_ = new QPushButton("From the logger's clock...");
    fromClock_->setObjectName("fromLoggerClock");
    fromClock_->setToolTip(
        "Select a photo of the logger's screen, then type the time it shows: the correction "
        "follows.");
    fromClock_->setEnabled(false);
    connect(fromClock_, &QPushButton::clicked, this, [this] {
        guarded(
            this, [this] { takeCorrectionFromLoggerClock(); }, Cursor::Unchanged);
    });
    auto* correction = new QHBoxLayout;
    correction->addWidget(clockOffset_);
    correction->addWidget(fromClock_);
    correction->addWidget(buildPlacePick());
    layout->addRow("Camera time zone", cameraZone_);
    layout->addRow("Camera clock correction", correction);
    layout->addRow("Largest gap to a track point", maxGap_);
    layout->addRow(overwrite_);
    layout->addRow("Positions go", destination_);
    connect(destination_, &QComboBox::currentIndexChanged, this, &PhotosPage::replan);
    for (QSpinBox* spin : {cameraZone_, clockOffset_, maxGap_}) {
        connect(spin, &QSpinBox::valueChanged, this, &PhotosPage::replan);
    }
    connect(overwrite_, &QCheckBox::toggled, this, &PhotosPage::replan);
    return box;
}

QWidget* PhotosPage::buildActions() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton("Add photos...");
    add->setObjectName("addPhotos");
    auto* addFolder = new QPushButton("Add folder...");
    addFolder->setObjectName("addPhotoFolder");
    auto* clear = new QPushButton("Clear");
    clear->setObjectName("clearPhotos");
    backup_ = new QCheckBox("Keep a backup of each photo");
    backup_->setObjectName("backup");
    write_ = new QPushButton("Write positions");
    write_->setObjectName("writePositions");
    auto* remove = new QPushButton("Remove positions...");
    remove->setObjectName("removePositions");
    remove->setToolTip(
        "Takes the GPS tags off the selected photos (all photos when none is "
        "selected) and off their sidecars.");
    layout->addWidget(add);
    layout->addWidget(addFolder);
    layout->addWidget(clear);
    layout->addStretch(1);
    layout->addWidget(backup_);
    layout->addWidget(remove);
    layout->addWidget(write_);
    connect(add, &QPushButton::clicked, this, [this] { guarded(this, [this] { chooseFiles(); }); });
    connect(addFolder, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { chooseFolder(); }); });
    connect(clear, &QPushButton::clicked, this, &PhotosPage::clearPhotos);
    connect(write_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { writePositions(); }); });
    connect(remove, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { removePositions(); }); });
    return box;
}

QWidget* PhotosPage::buildProgress() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar;
    progress_->setObjectName("photoProgress");
    auto* stop = new QPushButton("Stop");
    stop->setObjectName("stopPhotoWork");
    stop->setToolTip("Stops after the photo at hand; every photo is written whole or not at all.");
    layout->addWidget(progress_, 1);
    layout->addWidget(stop);
    connect(stop, &QPushButton::clicked, this, [this] { work_.stop(); });
    connect(&work_, &PhotoWork::progressed, this, [this](int done, int total) {
        progress_->setRange(0, total);
        progress_->setValue(done);
        status_->setText(doing_ + " " + QString::number(done) + " of " + QString::number(total) +
                         " photos...");
    });
    box->hide();
    return box;
}

void PhotosPage::showWork(const QString& doing) {
    map_->cancelPick();
    doing_ = doing;
    progress_->setRange(0, 0);
    status_->setText(doing + "...");
    settingsBox_->setEnabled(false);
    actionsBox_->setEnabled(false);
    progressBox_->show();
}

void PhotosPage::endWork() {
    progressBox_->hide();
    settingsBox_->setEnabled(true);
    actionsBox_->setEnabled(true);
}

void PhotosPage::chooseFiles() {
    form::FileDialogOptions options;
    options.filter = "Photos|" + photoFilter() + "|All files|*";
    addPhotos(form_.dialogs.openFileNames(options));
}

void PhotosPage::chooseFolder() {
    if (const std::optional<std::string> folder = form_.dialogs.chooseFolder({})) {
        addPhotos({*folder});
    }
}

bool PhotosPage::addPhotos(const std::vector<std::string>& paths) {
    if (work_.running()) {
        return false;
    }
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (std::filesystem::is_directory(path)) {
            const std::vector<std::string> inside = photosIn(path);
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    if (files.empty()) {
        return true;
    }
    showWork("Reading");
    return work_.read(std::move(files), [this](std::vector<geotag::Photo> read) {
        endWork();
        std::move(read.begin(), read.end(), std::back_inserter(photos_));
        replan();
    });
}

void PhotosPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!work_.running() && !draggedFiles(*event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void PhotosPage::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = draggedFiles(*event->mimeData());
    if (!files.empty() && addPhotos(files)) {
        event->acceptProposedAction();
    }
}

void PhotosPage::clearPhotos() {
    photos_.clear();
    replan();
}

geotag::GeotagSettings PhotosPage::settings() const {
    geotag::GeotagSettings chosen;
    chosen.cameraZone = std::chrono::hours(cameraZone_->value());
    chosen.cameraOffset = std::chrono::seconds(clockOffset_->value());
    chosen.maxGap = std::chrono::seconds(maxGap_->value());
    chosen.overwrite = overwrite_->isChecked();
    chosen.destination = static_cast<geotag::Destination>(destination_->currentData().toInt());
    return chosen;
}

void PhotosPage::replan() {
    // While photos are read or written the plan stays as the work began; it
    // is made again once the work is done.
    replanAfterWork_ = work_.running();
    if (replanAfterWork_) {
        return;
    }
    geotag::TrackPointSink sink;
    const std::string unread = files::writeHeldTracks(
        form_.trackWorkspace, form_.gridTrackName, form_.process.decimalSeparator,
        form_.process.timeZoneHours, form_.fileTrackPoints, sink);
    heldTracks_ = sink.tracks;
    const geotag::TrackTimeline tracks(std::move(sink.tracks));
    plan_ = geotag::planGeotags(photos_, tracks, settings());
    // The map shows the tracks before there are photos.
    showPlan();
    if (photos_.empty()) {
        status_->setText("Add photos to place them on the tracks the window holds.");
        return;
    }
    const auto placed = std::count_if(plan_.begin(), plan_.end(), [](const auto& plan) {
        return plan.outcome == geotag::Outcome::Placed;
    });
    std::string said = std::to_string(placed) + " of " + std::to_string(plan_.size()) +
                       " photos would be placed on " + std::to_string(tracks.pointCount()) +
                       " track points.";
    if (!unread.empty()) {
        said += " Not all tracks could be read: " + unread;
    }
    status_->setText(QString::fromStdString(said));
}

void PhotosPage::showPlan() {
    // Measured at every cell, thousands of photos would take minutes.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setRowCount(static_cast<int>(plan_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const geotag::PhotoPlan& plan = plan_[static_cast<std::size_t>(row)];
        const QString cells[kColumnCount] = {
            QString::fromStdString(std::filesystem::path(plan.path).filename().string()),
            plan.time ? QString::fromStdString(geotag::utcText(*plan.time)) : QString(),
            outcomeText(plan), placeText(plan)};
        for (int column = 0; column < kColumnCount; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(column == kPhotoColumn ? QString::fromStdString(plan.path)
                                                    : cells[column]);
            table_->setItem(row, column, item);
        }
    }
    fitColumnsToTexts(*table_->horizontalHeader());
    write_->setEnabled(std::any_of(plan_.begin(), plan_.end(), [](const auto& plan) {
        return plan.outcome == geotag::Outcome::Placed && !plan.written;
    }));
    updateMap();
}

void PhotosPage::writePositions() {
    showWork("Writing");
    auto tracks = std::make_shared<const geotag::TrackTimeline>(heldTracks_);
    work_.write(plan_, photos_, std::move(tracks), settings(), backup_->isChecked(),
                [this](WrittenPhotos written) {
                    endWork();
                    photos_ = std::move(written.photos);
                    plan_ = std::move(written.plans);
                    if (replanAfterWork_) {
                        replan();
                    } else {
                        showPlan();
                    }
                    showWritten(written);
                });
}

// The photos the user chose, or all when none is.
std::vector<std::size_t> PhotosPage::chosenPhotos() const {
    std::vector<std::size_t> chosen;
    for (const QModelIndex& row : table_->selectionModel()->selectedRows()) {
        if (static_cast<std::size_t>(row.row()) < photos_.size()) {
            chosen.push_back(static_cast<std::size_t>(row.row()));
        }
    }
    if (chosen.empty()) {
        for (std::size_t i = 0; i < photos_.size(); ++i) {
            chosen.push_back(i);
        }
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

void PhotosPage::removePositions() {
    std::vector<std::size_t> chosen = chosenPhotos();
    std::erase_if(chosen, [this](std::size_t i) { return !photos_[i].read.tags.hasPosition; });
    if (chosen.empty()) {
        status_->setText("None of these photos holds a position.");
        return;
    }
    const std::string question = "Take the positions off " + std::to_string(chosen.size()) +
                                 " photo(s) and their sidecars? Nothing else in them changes.";
    if (form_.dialogs.messageBox(question, form_.fmMain.caption(), form::MessageButtons::YesNo) !=
        form::MessageAnswer::Yes) {
        return;
    }
    showWork("Removing positions from");
    work_.remove(photos_, std::move(chosen), backup_->isChecked(), [this](RemovedPhotos removed) {
        endWork();
        photos_ = std::move(removed.photos);
        replan();
        std::string said =
            "Removed the positions of " + std::to_string(removed.removed) + " photo(s).";
        for (const std::string& failure : removed.failures) {
            said += " " + failure + ".";
        }
        status_->setText(QString::fromStdString(said));
    });
}

void PhotosPage::showWritten(const WrittenPhotos& written) {
    std::string said = "Wrote the positions of " + std::to_string(written.written) + " photo(s).";
    if (written.failures > 0) {
        said += " " + std::to_string(written.failures) +
                " photo(s) could not be written and are unchanged.";
    }
    if (written.stopped > 0) {
        said += " Stopped before " + std::to_string(written.stopped) + " photo(s).";
    }
    status_->setText(QString::fromStdString(said));
}

std::optional<std::size_t> PhotosPage::selectedPhoto() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.size() != 1 || static_cast<std::size_t>(rows.front().row()) >= photos_.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(rows.front().row());
}

void PhotosPage::takeCorrectionFromLoggerClock() {
    const auto photo = selectedPhoto();
    if (!photo) {
        return;
    }
    const geotag::Photo& chosen = photos_[*photo];
    // The logger's screen usually shows the zone the camera was set to.
    LoggerClockDialog dialog(chosen.path, chosen.read.tags.dateTimeOriginal, cameraZone_->value(),
                             this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    takeCorrection(
        geotag::offsetFromLoggerClock(chosen.read.tags, dialog.loggerTime(), settings()));
}

void PhotosPage::takeCorrection(const geotag::ClockOffset& found) {
    if (!found.offset) {
        status_->setText(QString::fromStdString("No clock correction: " + found.reason + "."));
        return;
    }
    const auto seconds = found.offset->count();
    if (seconds < clockOffset_->minimum() || seconds > clockOffset_->maximum()) {
        status_->setText(QString("No clock correction: it would be %1 s, more than the camera's "
                                 "clock can be off.")
                             .arg(seconds));
        return;
    }
    if (clockOffset_->value() == seconds) {
        // Unchanged, the box says nothing: the plan is made again to say where the photos are.
        replan();
    } else {
        clockOffset_->setValue(static_cast<int>(seconds));
    }
}

QString PhotosPage::statusText() const {
    return status_->text();
}

}  // namespace tramor::qt
