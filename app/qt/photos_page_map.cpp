// The Photos page's part with the map: the plan shown on it, the chosen photo
// and its marker kept together, and the clock correction found from the
// place where a photo was taken.
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>

#include "qt/photo_map.h"
#include "qt/photos_page.h"

namespace tramor::qt {

QPushButton* PhotosPage::buildPlacePick() {
    fromPlace_ = new QPushButton(pages::photos_captions::kFromPlace);
    fromPlace_->setObjectName("offsetFromPlace");
    fromPlace_->setToolTip(pages::photos_captions::kFromPlaceHint);
    fromPlace_->setEnabled(false);
    connect(fromPlace_, &QPushButton::clicked, this, &PhotosPage::pickPlace);
    return fromPlace_;
}

QWidget* PhotosPage::buildMapBeside(QWidget* plan, map::PageBridge& maps) {
    map_ = new PhotoMap(maps);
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
    connect(map_, &PhotoMap::placePicked, this, [this](double latitude, double longitude) {
        presenter_.takePlace(selectedPhoto(), latitude, longitude);
    });
    connect(map_, &PhotoMap::pickCancelled, this, [this] { presenter_.placeNotPicked(); });
    return splitter;
}

void PhotosPage::updateMap() {
    map_->showPlan(presenter_.plan(), presenter_.heldTracks());
    followSelection();
}

void PhotosPage::followSelection() {
    const bool timed = presenter_.correctionEnabled(selectedPhoto());
    fromPlace_->setEnabled(timed);
    fromClock_->setEnabled(timed);
    map_->highlight(selectedPhoto());
}

void PhotosPage::pickPlace() {
    if (presenter_.pickPlace(selectedPhoto())) {
        map_->pickPlace();
    }
}

}  // namespace tramor::qt
