/*
 * Connects the Map page to the shared TrackFocus. It moves the map's marker when another view
 * moves the focus, turns clicks on drawn track lines and point-grid rows into focus moves, and
 * wraps the Draw button so that several selected tracks are drawn together. The constructor moves
 * the form's existing grid and Draw handlers into new lambdas, so the form's own behaviour still
 * runs inside them. Every focus move carries its source, and followFocus ignores moves this object
 * made itself.
 */
#include "qt/map_track_focus.h"

#include <utility>

#include "qt/bindings.h"

namespace tramor::qt {

MapTrackFocus::MapTrackFocus(TfmMain& form, TrackFocus& focus, QWidget& pointGrid, QObject* parent)
    : QObject(parent),
      form_(form),
      focus_(focus),
      pointGrid_(pointGrid),
      link_(form.pageBridge, form.trackWorkspace, form.process.decimalSeparator) {
    connect(&focus_, &TrackFocus::moved, this, &MapTrackFocus::followFocus);
    if (form::PageHost* host = form_.webMap.host()) {
        host->onBodyEvent = [this](form::BodyEvent event) {
            if (event == form::BodyEvent::Click) {
                takeTrackClick();
            }
        };
    }
    // The grid's earlier handler is moved out and run first, so the form's own row handling keeps
    // working; it may be empty, hence the check.
    form::Handler gridClick = std::move(form_.gridTrack.onClick);
    form_.gridTrack.onClick = [this, gridClick] {
        if (gridClick) {
            gridClick();
        }
        chooseGridRow();
    };
    form::Handler drawShown = std::move(form_.btnDrawMap.onClick);
    form_.btnDrawMap.onClick = [this, drawShown] {
        // With more than one track selected, the form's own drawing is skipped entirely.
        if (focus_.tracks().size() > 1) {
            drawSelectedTracks();
            return;
        }
        drawShown();
        // Only when the map's tag is 1 is the drawn track named and the marker put back on the
        // current focus place.
        if (form_.webMap.tag() == 1) {
            form_.pageBridge.nameDrawnTrack(shownTrack());
            showPlace(focus_.place());
        }
    };
}

void MapTrackFocus::followFocus(TrackFocus::Place place, const QObject* source) {
    if (source == this) {
        return;
    }
    guarded(
        &pointGrid_, [this, place] { showPlace(place); }, Cursor::Unchanged);
}

void MapTrackFocus::showPlace(TrackFocus::Place place) {
    // An invalid place hides the marker instead of leaving it on an old point.
    if (!place.valid()) {
        form_.pageBridge.hideTrackFocus();
        return;
    }
    link_.showPoint({place.track, place.point});
}

void MapTrackFocus::takeTrackClick() {
    const auto clicked = link_.takeClickedPoint();
    // An empty result means the click hit no track line, and the focus stays where it was.
    if (!clicked) {
        return;
    }
    const TrackFocus::Place place{clicked->track, clicked->point};
    showPlace(place);
    // This object is named as the source, so its own followFocus skips this move and the marker is
    // not shown twice.
    focus_.moveTo(place, this);
}

void MapTrackFocus::chooseGridRow() {
    const auto point =
        map::pointOfGridRow(form_.trackWorkspace, shownTrack(), form_.gridTrack.row());
    if (point) {
        // The point grid is named as the source, not this object, so followFocus still shows the
        // new point on the map.
        focus_.moveTo({shownTrack(), *point}, &pointGrid_);
    }
}

void MapTrackFocus::drawSelectedTracks() {
    // With any other tag, Draw with several tracks selected does nothing.
    if (form_.webMap.tag() != 1) {
        return;
    }
    form_.btnDrawMap.setEnabled(false);
    const std::vector<int> tracks(focus_.tracks().begin(), focus_.tracks().end());
    link_.drawTogether(tracks);
    showPlace(focus_.place());
    form_.btnDrawMap.setEnabled(true);
    form_.pgctlMain.setActivePage(form_.sheetMap);
}

}  // namespace tramor::qt
