/*
 * Hosts the Photos page map in its own web view and turns its clicks into signals. The constructor
 * wires a WebPageHost to a PhotoMapLink and tells the link when the page has loaded. picking_
 * decides whether a click is read as a place or as a photo marker. The Escape shortcut is enabled
 * exactly while a pick runs, and each way a pick ends clears both.
 */
#include "qt/photo_map.h"

#include <QHideEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "qt/web_page_host.h"

namespace tramor::qt {

PhotoMap::PhotoMap(map::PageBridge& bridge, QWidget* parent) : QWidget(parent) {
    setObjectName("photoMap");
    view_ = new QWebEngineView(this);
    view_->setObjectName("photoMapView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    host_ = new WebPageHost(*view_);
    // Emplaced here rather than in the initializer list, because it needs the host made just
    // above.
    link_.emplace(*host_, bridge);
    host_->onDocumentComplete = [this] { link_->pageLoaded(); };
    host_->onBodyEvent = [this](form::BodyEvent event) {
        if (event == form::BodyEvent::Click) {
            takeClick();
        }
    };
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Enabled only during a pick, and then wherever the focus is in the window.
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &PhotoMap::cancelPick);
    host_->loadHtml(mapPageText("photoV3"));
}

void PhotoMap::showPlan(const std::vector<geotag::PhotoPlan>& plan,
                        const std::vector<std::vector<tracks::TrackPoint>>& tracks) {
    link_->show(plan, tracks);
}

void PhotoMap::highlight(std::optional<std::size_t> row) {
    link_->highlight(row);
}

void PhotoMap::pickPlace() {
    picking_ = true;
    escape_->setEnabled(true);
    // The link is put into pick mode before focus moves to the view.
    link_->startPlacePick();
    // Escape reaches the map wherever the pick was started from.
    view_->setFocus();
}

void PhotoMap::cancelPick() {
    if (!picking_) {
        return;
    }
    picking_ = false;
    escape_->setEnabled(false);
    link_->cancelPlacePick();
    emit pickCancelled();
}

void PhotoMap::hideEvent(QHideEvent* event) {
    // A hidden map cancels a running pick, and that emits pickCancelled.
    cancelPick();
    QWidget::hideEvent(event);
}

void PhotoMap::takeClick() {
    if (picking_) {
        if (const auto place = link_->takePickedPlace()) {
            picking_ = false;
            escape_->setEnabled(false);
            emit placePicked(place->latitude, place->longitude);
        }
        // During a pick, a click that yields no place keeps the pick going and is never taken as a
        // photo click.
        return;
    }
    if (const auto row = link_->takeClickedPhoto()) {
        // The plan row is narrowed from size_t to int for the signal.
        emit photoClicked(static_cast<int>(*row));
    }
}

}  // namespace tramor::qt
