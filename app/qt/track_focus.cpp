/*
 * Stores the compared tracks and the shared point, emitting a signal only on real change, so equal
 * values cause no redraws.
 */
#include "qt/track_focus.h"

namespace tramor::qt {

void TrackFocus::selectTracks(const QList<int>& tracks) {
    if (tracks == tracks_) {
        return;
    }
    tracks_ = tracks;
    emit tracksChanged(tracks_);
}

void TrackFocus::moveTo(Place place, const QObject* source) {
    if (place == place_) {
        return;
    }
    place_ = place;
    emit moved(place_, source);
}

}  // namespace tramor::qt
