#pragma once

#include <QObject>
#include <QWidget>

#include "main_form.h"
#include "map/track_map_link.h"
#include "qt/track_focus.h"

namespace tramor::qt {

// The Map page's part in the shared point: a marker shows the point wherever
// it was chosen, a click on a drawn track line chooses the nearest point, a
// row chosen in the point grid chooses its point, and Draw draws all the
// selected tracks when there are several.
class MapTrackFocus : public QObject {
    Q_OBJECT
  public:
    MapTrackFocus(TfmMain& form, TrackFocus& focus, QWidget& pointGrid, QObject* parent = nullptr);

  private:
    void followFocus(TrackFocus::Place place, const QObject* source);
    void showPlace(TrackFocus::Place place);
    void takeTrackClick();
    void chooseGridRow();
    void drawSelectedTracks();
    // The track shown in the point grid (its row of the track list, from 0).
    int shownTrack() const { return form_.gridTrackName.row() - 1; }

    TfmMain& form_;
    TrackFocus& focus_;
    QWidget& pointGrid_;
    map::TrackMapLink link_;
};

}  // namespace tramor::qt
