#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "form/page_host.h"
#include "geotag/geotag_plan.h"
#include "map/page_bridge.h"
#include "tracks/track_point.h"

namespace tramor::map {

// The closest zoom at which the photos and their tracks are fitted into the map.
inline constexpr int kPhotoFitZoom = 17;

// A place on the map as the tracks hold it, in degrees.
struct MapPlace {
    double latitude = 0;
    double longitude = 0;
};

// The Photos page's map: the held tracks as lines, each placed photo as a
// marker named by its plan row, one of them highlighted, and the place where
// a photo was taken picked with a click. What it draws is shifted by the
// calibration offsets of the mainland maps, as on the Map page, and the
// places picked are shifted back.
class PhotoMapLink {
  public:
    PhotoMapLink(form::PageHost& page, PageBridge& bridge) : page_(page), bridge_(bridge) {}

    // Shows the tracks and the placed photos of the plan, all markers in one
    // call. The view is fitted to them when the photos or the tracks differ
    // from those shown; when only the photos' places changed, the markers
    // move and the view stays.
    void show(const std::vector<geotag::PhotoPlan>& plan,
              const std::vector<std::vector<tracks::TrackPoint>>& tracks);
    // Shows again what was shown, fitted, on a page loaded anew.
    void pageLoaded();

    // Highlights the marker of the plan row, bringing it into view; none without a row.
    void highlight(std::optional<std::size_t> row);
    // The plan row of the marker the user last clicked, taken once.
    std::optional<std::size_t> takeClickedPhoto();

    // Until the next click on the map, or a cancel, a click picks a place.
    void startPlacePick();
    void cancelPlacePick();
    // The place picked, taken once.
    std::optional<MapPlace> takePickedPlace();

  private:
    // The function's result; empty when the page did not run it.
    std::optional<double> call(const std::string& name,
                               const std::vector<form::PageArgument>& arguments = {});
    std::string tracksJson(const std::vector<std::vector<tracks::TrackPoint>>& tracks);
    std::string markersJson(const std::vector<geotag::PhotoPlan>& plan) const;

    form::PageHost& page_;
    PageBridge& bridge_;
    std::string shownTracks_;
    std::string shownMarkers_;
    std::vector<std::string> shownPhotos_;
};

}  // namespace tramor::map
