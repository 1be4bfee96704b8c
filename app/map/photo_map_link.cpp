/*
 * Turns a geotag plan and the held tracks into JSON for the Photos page's script, and reads the
 * user's clicks and picks back. tracksJson and markersJson add the bridge's calibration offsets to
 * every position, and takePickedPlace subtracts them again. show keeps the last track text, photo
 * list and marker text. This way unchanged tracks are not resent, the view is fitted only on a
 * change, and pageLoaded can replay everything to a new page.
 */
#include "map/photo_map_link.h"

#include <filesystem>

#include "geotag/plan_text.h"
#include "map/script_text.h"

namespace tramor::map {

namespace {

std::vector<std::string> photoPaths(const std::vector<geotag::PhotoPlan>& plan) {
    std::vector<std::string> paths;
    paths.reserve(plan.size());
    for (const geotag::PhotoPlan& photo : plan) {
        paths.push_back(photo.path);
    }
    return paths;
}

std::string jsonPosition(double latitude, double longitude) {
    return "[" + scriptNumber(latitude) + "," + scriptNumber(longitude) + "]";
}

}  // namespace

std::optional<double> PhotoMapLink::call(const std::string& name,
                                         const std::vector<form::PageArgument>& arguments) {
    // Unlike PageBridge, no status throws here: anything but Ok is an empty result.
    const form::PageCallResult result = page_.callFunction(name, arguments);
    if (result.status != form::PageCallResult::Status::Ok) {
        return std::nullopt;
    }
    return result.value;
}

std::string PhotoMapLink::tracksJson(const std::vector<std::vector<tracks::TrackPoint>>& tracks) {
    std::string json = "[";
    std::string line;
    // Each segment is a line of its own: no line crosses a gap in the recording.
    const auto endLine = [&json, &line] {
        if (!line.empty()) {
            // json.size() > 1 means a line was already written after the opening bracket, so a
            // comma is needed; points A, B, then C starting a segment give [[A,B],[C]].
            json += (json.size() > 1 ? ",[" : "[") + line + "]";
            line.clear();
        }
    };
    bool firstOfAll = true;
    for (const auto& track : tracks) {
        for (const tracks::TrackPoint& point : track) {
            if (!point.hasPosition()) {
                continue;
            }
            if (point.startsSegment) {
                endLine();
            }
            if (firstOfAll) {
                // Calibration is asked for once, at the first positioned point; with firstRow
                // false it only asks while an offset is still unknown.
                bridge_.calibrateAt(point.latitude, point.longitude, false);
                firstOfAll = false;
            }
            line += (line.empty() ? "" : ",") +
                    jsonPosition(point.latitude + bridge_.calibrationOffsetLat,
                                 point.longitude + bridge_.calibrationOffsetLng);
        }
        // Each track closes its own line, so two tracks are never joined.
        endLine();
    }
    return json + "]";
}

std::string PhotoMapLink::markersJson(const std::vector<geotag::PhotoPlan>& plan) const {
    std::string json = "[";
    for (std::size_t row = 0; row < plan.size(); ++row) {
        const geotag::PhotoPlan& photo = plan[row];
        if (photo.outcome != geotag::Outcome::Placed || !photo.position) {
            continue;
        }
        std::string title = std::filesystem::path(photo.path).filename().string();
        if (photo.time) {
            title += ", " + geotag::utcText(*photo.time);
        }
        // The index is the row in the whole plan, skipped rows included, so the row
        // takeClickedPhoto hands back indexes the same plan.
        json += (json.size() > 1 ? ",[" : "[") + std::to_string(row) + "," +
                scriptNumber(photo.position->latitude + bridge_.calibrationOffsetLat) + "," +
                scriptNumber(photo.position->longitude + bridge_.calibrationOffsetLng) + "," +
                scriptString(title) + "]";
    }
    return json + "]";
}

void PhotoMapLink::show(const std::vector<geotag::PhotoPlan>& plan,
                        const std::vector<std::vector<tracks::TrackPoint>>& tracks) {
    // The tracks first: their drawing asks for the calibration offsets.
    std::string lines = tracksJson(tracks);
    std::vector<std::string> photos = photoPaths(plan);
    // Decided before the caches are overwritten; when only marker places changed, 0 is sent in
    // place of kPhotoFitZoom.
    const bool fit = lines != shownTracks_ || photos != shownPhotos_;
    if (lines != shownTracks_) {
        shownTracks_ = std::move(lines);
        call("showPhotoTracks", {shownTracks_});
    }
    shownPhotos_ = std::move(photos);
    shownMarkers_ = markersJson(plan);
    call("showPhotoMarkers", {shownMarkers_, fit ? kPhotoFitZoom : 0});
}

void PhotoMapLink::pageLoaded() {
    // An empty cache is sent as [] so the page always gets a list.
    call("showPhotoTracks", {shownTracks_.empty() ? std::string("[]") : shownTracks_});
    call("showPhotoMarkers",
         {shownMarkers_.empty() ? std::string("[]") : shownMarkers_, kPhotoFitZoom});
}

void PhotoMapLink::highlight(std::optional<std::size_t> row) {
    // -1 asks for no highlight.
    call("highlightPhoto", {row ? static_cast<std::int32_t>(*row) : std::int32_t{-1}});
}

std::optional<std::size_t> PhotoMapLink::takeClickedPhoto() {
    const std::optional<double> row = call("takeClickedPhoto");
    if (!row || *row < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*row);
}

void PhotoMapLink::startPlacePick() {
    call("startPlacePick");
}

void PhotoMapLink::cancelPlacePick() {
    call("cancelPlacePick");
}

std::optional<MapPlace> PhotoMapLink::takePickedPlace() {
    // An empty result compares unequal to 1, so a page that did not answer counts as no pick.
    if (call("takePickedPlace") != 1) {
        return std::nullopt;
    }
    return MapPlace{call("pickedLat").value_or(0) - bridge_.calibrationOffsetLat,
                    call("pickedLng").value_or(0) - bridge_.calibrationOffsetLng};
}

}  // namespace tramor::map
