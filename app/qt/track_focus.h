#pragma once

#include <QList>
#include <QObject>

namespace tramor::qt {

// The tracks the user compares and the one point that the chart, the map and
// the point grid show together. A track is a row of the track list (0 for the
// first track); a point is the offset of its row among that track's rows in
// the store (0 for the track's first point).
class TrackFocus : public QObject {
    Q_OBJECT
  public:
    struct Place {
        int track = -1;
        int point = -1;

        bool valid() const { return track >= 0 && point >= 0; }
        bool operator==(const Place&) const = default;
    };

    // The selected tracks, the one shown in the point grid first.
    const QList<int>& tracks() const { return tracks_; }
    Place place() const { return place_; }

    void selectTracks(const QList<int>& tracks);
    // `source` is the view that moved the point, so that it need not follow itself.
    void moveTo(Place place, const QObject* source);

  signals:
    void tracksChanged(const QList<int>& tracks);
    void moved(tramor::qt::TrackFocus::Place place, const QObject* source);

  private:
    QList<int> tracks_;
    Place place_;
};

}  // namespace tramor::qt
