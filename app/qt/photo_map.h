#pragma once

#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "geotag/geotag_plan.h"
#include "map/photo_map_link.h"

class QShortcut;
class QWebEngineView;

namespace tramor::qt {

class WebPageHost;

// The map of the Photos page in its own web view: the held tracks, a marker
// for every placed photo, the marker of the chosen photo highlighted. A click
// on a marker tells its plan row; while a place is picked, a click on the map
// tells the place and Escape gives up.
class PhotoMap : public QWidget {
    Q_OBJECT
  public:
    explicit PhotoMap(map::PageBridge& bridge, QWidget* parent = nullptr);

    void showPlan(const std::vector<geotag::PhotoPlan>& plan,
                  const std::vector<std::vector<tracks::TrackPoint>>& tracks);
    void highlight(std::optional<std::size_t> row);
    // As wide as the plan table asks to be: the two share the page.
    QSize sizeHint() const override { return {420, 320}; }
    // Waits for a click on the map: placePicked follows, or pickCancelled.
    void pickPlace();
    // Gives up a pick under way; nothing when none is.
    void cancelPick();

  signals:
    void photoClicked(int row);
    // The place as the tracks hold it.
    void placePicked(double latitude, double longitude);
    void pickCancelled();

  protected:
    // A pick does not wait while the page is away.
    void hideEvent(QHideEvent* event) override;

  private:
    void takeClick();

    QWebEngineView* view_ = nullptr;
    WebPageHost* host_ = nullptr;
    std::optional<map::PhotoMapLink> link_;
    QShortcut* escape_ = nullptr;
    bool picking_ = false;
};

}  // namespace tramor::qt
