// The Photos page's part with the map: the plan shown on it, the chosen photo
// and its marker kept together, and the clock correction found from the
// place where a photo was taken.
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <filesystem>
#include <string>

#include "geotag/clock_offset.h"
#include "qt/photo_map.h"
#include "qt/photos_page.h"

namespace tramor::qt {

QPushButton* PhotosPage::buildPlacePick() {
    fromPlace_ = new QPushButton("Find correction from a place...");
    fromPlace_->setObjectName("offsetFromPlace");
    fromPlace_->setToolTip(
        "Click the map where the chosen photo was taken: the clock correction that places it "
        "there is set.");
    fromPlace_->setEnabled(false);
    connect(fromPlace_, &QPushButton::clicked, this, &PhotosPage::pickPlace);
    return fromPlace_;
}

QWidget* PhotosPage::buildMapBeside(QWidget* plan) {
    map_ = new PhotoMap(form_.pageBridge);
    auto* splitter = new QSplitter;
    splitter->setObjectName("photosSplitter");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(plan);
    splitter->addWidget(map_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        // A place is picked for the photo chosen when the pick began.
        map_->cancelPick();
        followSelection();
    });
    connect(map_, &PhotoMap::photoClicked, this, [this](int row) {
        table_->selectRow(row);
        table_->scrollToItem(table_->item(row, 0));
    });
    connect(map_, &PhotoMap::placePicked, this, &PhotosPage::takePlace);
    connect(map_, &PhotoMap::pickCancelled, this, [this] {
        status_->setText("No place was picked: the clock correction is as it was.");
    });
    return splitter;
}

void PhotosPage::updateMap() {
    map_->showPlan(plan_, heldTracks_);
    followSelection();
}

void PhotosPage::followSelection() {
    const std::optional<std::size_t> row = selectedPhoto();
    const bool timed = row && *row < plan_.size() && plan_[*row].time.has_value();
    fromPlace_->setEnabled(timed);
    fromClock_->setEnabled(timed);
    map_->highlight(row);
}

void PhotosPage::pickPlace() {
    const std::optional<std::size_t> row = selectedPhoto();
    if (!row || *row >= plan_.size()) {
        return;
    }
    const std::string name = std::filesystem::path(plan_[*row].path).filename().string();
    status_->setText(
        QString::fromStdString("Click the map where " + name + " was taken; Escape gives up."));
    map_->pickPlace();
}

void PhotosPage::takePlace(double latitude, double longitude) {
    const std::optional<std::size_t> row = selectedPhoto();
    if (!row) {
        status_->setText("Choose the photo taken at the place first.");
        return;
    }
    const geotag::TrackTimeline tracks(heldTracks_);
    takeCorrection(
        geotag::offsetFromPlace(photos_[*row].read.tags, tracks, latitude, longitude, settings()));
}

}  // namespace tramor::qt
