#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/file_point_tracks.h"
#include "files/track_set.h"
#include "files/track_sink.h"
#include "form/dialogs.h"
#include "form/settings.h"
#include "library/library.h"
#include "tracks/track_point.h"

namespace tramor::pages {

// What the pages follow in the main window.
enum class HostChange {
    HeldTracks,  // tracks opened, downloaded, changed or closed
    ShownTrack,  // the points of the track the point grid shows
    Units,       // metric or imperial, as chosen on the Data page
};

// The points of the track the point grid shows, as its file gave them when
// it was opened from one, and in how many segments.
struct ShownTrack {
    std::vector<tracks::TrackPoint> points;
    int segments = 1;
};

// What the pages beside the documented form need of the main window: its
// tracks, its choices, its dialogs and settings. The main window implements
// it; the pages never reach into its fields.
class TrackHost {
  public:
    virtual ~TrackHost() = default;

    virtual form::Dialogs& dialogs() = 0;
    // Null when nothing is kept.
    virtual form::Settings* settings() = 0;
    // The caption of the window's message boxes.
    virtual std::string caption() const = 0;
    // How far ahead of UTC the window shows times.
    virtual int timeZoneHours() const = 0;
    virtual std::string decimalSeparator() const = 0;
    virtual bool imperialUnits() const = 0;

    virtual int heldTrackCount() const = 0;
    // Hands every held track to `sink` point by point; why a point could not
    // be handed over, empty when all were.
    virtual std::string writeHeldTracks(files::TrackSink& sink) const = 0;
    virtual ShownTrack shownTrack() const = 0;
    // Shows `tracks` on the Track page in place of the held ones, with the
    // points they were read from (to the millisecond, with every channel).
    virtual void showTracks(files::TrackSet tracks, files::FilePointTracks points) = 0;
    // Where the tracks of the last download came from.
    virtual library::TrackSource downloadSource() const = 0;
    // Where KML files find the pushpin picture.
    virtual std::string pushpinHost() const = 0;

    // Calls `changed` after each change of that kind, for as long as the host lives.
    virtual void watch(HostChange change, std::function<void()> changed) = 0;
    // Calls `downloaded` after tracks came from the device; an empty function ends it.
    virtual void onTracksDownloaded(std::function<void()> downloaded) = 0;
};

}  // namespace tramor::pages
