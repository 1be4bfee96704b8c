#include "qt/photos_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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
#include "geotag/plan_text.h"
#include "qt/bindings.h"
#include "qt/photo_map.h"

namespace tramor::qt {

namespace {

constexpr int kMostZoneHours = 14;
// A camera whose clock was never set may be years off.
constexpr int kMostOffsetSeconds = 10 * 366 * 24 * 3600;
constexpr int kMostGapSeconds = 24 * 3600;
constexpr int kDefaultGapSeconds = 120;

enum Column { kPhotoColumn, kTakenColumn, kOutcomeColumn, kPlaceColumn, kColumnCount };

bool isPhotoFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" ||
           extension == ".webp";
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

QString outcomeText(const geotag::PhotoPlan& plan) {
    if (!plan.writeError.empty()) {
        return "not written";
    }
    switch (plan.outcome) {
        case geotag::Outcome::Placed:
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
    return QString::fromStdString(plan.position ? geotag::positionText(*plan.position)
                                                : plan.reason);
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
    : QWidget(parent), form_(form), metadata_(metadata) {
    setObjectName("photosPage");
    table_ = new QTableWidget(0, kColumnCount);
    table_->setObjectName("photoPlan");
    table_->setHorizontalHeaderLabels({"Photo", "Taken", "Result", "Place or reason"});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    status_ = new QLabel;
    status_->setObjectName("photosStatus");
    status_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildSettings(cameraZoneHours));
    layout->addWidget(buildMapBeside(table_), 1);
    layout->addWidget(buildActions());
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
    cameraZone_ = spinBox("cameraZone", -kMostZoneHours, kMostZoneHours, cameraZoneHours, " h");
    cameraZone_->setToolTip("The camera's offset from UTC, for photos that do not hold their own.");
    clockOffset_ = spinBox("clockOffset", -kMostOffsetSeconds, kMostOffsetSeconds, 0, " s");
    clockOffset_->setToolTip("Added to the camera's clock to make it agree with the logger's.");
    maxGap_ = spinBox("maxGap", 1, kMostGapSeconds, kDefaultGapSeconds, " s");
    maxGap_->setToolTip("A photo is placed only this near in time to a track point.");
    overwrite_ = new QCheckBox("Replace positions the photos hold");
    overwrite_->setObjectName("overwrite");
    layout->addRow("Camera time zone", cameraZone_);
    layout->addRow("Camera clock correction", clockOffset_);
    layout->addRow("Largest gap to a track point", maxGap_);
    layout->addRow(overwrite_);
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
    layout->addWidget(add);
    layout->addWidget(addFolder);
    layout->addWidget(clear);
    layout->addWidget(buildPlacePick());
    layout->addStretch(1);
    layout->addWidget(backup_);
    layout->addWidget(write_);
    connect(add, &QPushButton::clicked, this, [this] { guarded(this, [this] { chooseFiles(); }); });
    connect(addFolder, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { chooseFolder(); }); });
    connect(clear, &QPushButton::clicked, this, &PhotosPage::clearPhotos);
    connect(write_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { writePositions(); }); });
    return box;
}

void PhotosPage::chooseFiles() {
    form::FileDialogOptions options;
    options.filter = "Photos|*.jpg;*.jpeg;*.png;*.webp;*.JPG;*.JPEG;*.PNG;*.WEBP|All files|*";
    addPhotos(form_.dialogs.openFileNames(options));
}

void PhotosPage::chooseFolder() {
    if (const std::optional<std::string> folder = form_.dialogs.chooseFolder({})) {
        addPhotos({*folder});
    }
}

void PhotosPage::addPhotos(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (std::filesystem::is_directory(path)) {
            const std::vector<std::string> inside = photosIn(path);
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    std::vector<geotag::Photo> read = geotag::readPhotos(files, metadata_);
    std::move(read.begin(), read.end(), std::back_inserter(photos_));
    replan();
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
    return chosen;
}

void PhotosPage::replan() {
    if (photos_.empty()) {
        plan_.clear();
        heldTracks_.clear();
        showPlan();
        status_->setText("Add photos to place them on the tracks the window holds.");
        return;
    }
    geotag::TrackPointSink sink;
    const std::string unread =
        files::writeHeldTracks(form_.trackWorkspace, form_.gridTrackName,
                               form_.process.decimalSeparator, form_.process.timeZoneHours, sink);
    heldTracks_ = sink.tracks;
    const geotag::TrackTimeline tracks(std::move(sink.tracks));
    plan_ = geotag::planGeotags(photos_, tracks, settings());
    showPlan();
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
    table_->resizeColumnsToContents();
    write_->setEnabled(std::any_of(plan_.begin(), plan_.end(), [](const auto& plan) {
        return plan.outcome == geotag::Outcome::Placed;
    }));
    updateMap();
}

void PhotosPage::writePositions() {
    std::vector<geotag::PhotoPlan> written = plan_;
    const int failures = geotag::writeGeotags(written, metadata_, backup_->isChecked());
    const auto placed = std::count_if(written.begin(), written.end(), [](const auto& plan) {
        return plan.outcome == geotag::Outcome::Placed && plan.writeError.empty();
    });
    // The photos hold their positions now: read again, they are planned as such.
    std::vector<std::string> paths;
    for (const geotag::Photo& photo : photos_) {
        paths.push_back(photo.path);
    }
    photos_ = geotag::readPhotos(paths, metadata_);
    plan_ = std::move(written);
    showPlan();
    write_->setEnabled(false);
    std::string said = "Wrote the positions of " + std::to_string(placed) + " photo(s).";
    if (failures > 0) {
        said +=
            " " + std::to_string(failures) + " photo(s) could not be written and are unchanged.";
    }
    status_->setText(QString::fromStdString(said));
}

QString PhotosPage::statusText() const {
    return status_->text();
}

}  // namespace tramor::qt
