#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "map/page_bridge.h"
#include "tracks/track_workspace.h"

namespace tramor::map {

struct TrackPoint {
    int track = -1;  // row of the track list, from 0
    int point = -1;  // offset of its row among the track's rows in the store
};

// The position of a point of a track in the store; empty when the track has
// no such point or its cells hold no position.
std::optional<std::array<double, 2>> trackPointPosition(const tracks::TrackWorkspace& workspace,
                                                        TrackPoint at,
                                                        const std::string& decimalSeparator);

// The point of the track nearest to a position; empty when no point of the
// track holds a position.
std::optional<int> nearestTrackPoint(const tracks::TrackWorkspace& workspace, int track,
                                     double latitude, double longitude,
                                     const std::string& decimalSeparator);

// The point that a row of the point grid (from 1) shows of the track shown
// there: the grid leaves out store rows without a time.
std::optional<int> pointOfGridRow(const tracks::TrackWorkspace& workspace, int track, int gridRow);

// The Map page's side of the shared point: shows it on the drawn track, tells
// which point a click on a drawn line chose, and draws several tracks together.
class TrackMapLink {
  public:
    TrackMapLink(PageBridge& bridge, const tracks::TrackWorkspace& workspace,
                 const std::string& decimalSeparator)
        : bridge_(bridge), workspace_(workspace), separator_(decimalSeparator) {}

    // Shows the point on its track when that track is drawn; hides it
    // otherwise. False when the point has no position.
    bool showPoint(TrackPoint at);
    // The point of the drawn track nearest to the user's last click on its line, taken once.
    std::optional<TrackPoint> takeClickedPoint();
    // Draws the tracks as lines in the palette's colours and fits them all in view.
    void drawTogether(std::span<const int> tracks);

  private:
    PageBridge& bridge_;
    const tracks::TrackWorkspace& workspace_;
    const std::string& separator_;
};

}  // namespace tramor::map
