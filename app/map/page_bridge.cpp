/*
 * Connects the program to the scripts of its three map pages. Each call goes through the browser's
 * host and is dropped when there is none. CallPageFunction turns an unknown or failed function
 * into 0; callChecked returns an empty result for callers that must tell it from a real 0.
 * Positions from grid cells pass through scriptPosition. It may first run calibrateAt, which asks
 * the Map page for offsets and pumps messages until an answer, a failure or a timeout. The offsets
 * are kept in calibrationOffsetLat and calibrationOffsetLng and added to the positions given to
 * scripts.
 */
#include "map/page_bridge.h"

#include "form/number_text.h"
#include "map/script_text.h"

namespace tramor::map {

namespace {

// How far state_.monitorTicks may climb while calibrateAt waits before the request is given up.
constexpr int kCalibrationTicks = 4;

}  // namespace

void PageBridge::LoadPageText(form::WebBrowser& browser, const std::string& html) {
    if (browser.host() == nullptr) {
        return;
    }
    browser.host()->loadHtml(html);
}

void PageBridge::RunPageScript(form::WebBrowser& browser, const std::string& script) {
    if (browser.host() == nullptr) {
        return;
    }
    browser.host()->runScript(script);
}

double PageBridge::CallPageFunction(form::WebBrowser& browser, const std::string& name,
                                    const std::vector<form::PageArgument>& arguments) {
    // Empty results become 0, so a caller cannot tell a failed call from a function that returned
    // 0; callChecked is used where that matters.
    return callChecked(browser, name, arguments).value_or(0);
}

std::optional<double> PageBridge::callChecked(form::WebBrowser& browser, const std::string& name,
                                              const std::vector<form::PageArgument>& arguments) {
    if (browser.host() == nullptr) {
        return std::nullopt;
    }
    const form::PageCallResult result = browser.host()->callFunction(name, arguments);
    switch (result.status) {
        case form::PageCallResult::Status::Ok:
            return result.value;
        case form::PageCallResult::Status::NoScript:
            // Only a document without a script engine throws; an unknown or failed function falls
            // through to an empty result.
            throw PageScriptError("The map page \"" + browser.name() +
                                  "\" has no script to call \"" + name + "\".");
        case form::PageCallResult::Status::NotFound:
        case form::PageCallResult::Status::Failed:
            break;
    }
    return std::nullopt;
}

void PageBridge::CenterMap(form::WebBrowser& browser, std::string_view latitude,
                           std::string_view zoom, std::string_view longitude) {
    // Each cell is parsed with the user's decimal separator; if any of the three is not a number
    // the map stays where it is.
    const auto lat = scriptNumber(latitude, state_.decimalSeparator);
    const auto lng = scriptNumber(longitude, state_.decimalSeparator);
    const auto level = scriptNumber(zoom, state_.decimalSeparator);
    if (!lat || !lng || !level) {
        return;
    }
    RunPageScript(browser, "map.setCenter(new google.maps.LatLng(" + *lat + "," + *lng +
                               "));map.setZoom(" + *level + ");");
}

void PageBridge::FitMap(form::WebBrowser& browser, const MapBounds& bounds, int maxZoom) {
    if (bounds.empty()) {
        return;
    }
    // fitBounds takes the south-west corner, then the north-east one; maxZoom keeps a single point
    // or a short track from zooming in too far.
    RunPageScript(browser, "map.fitBounds([[" + scriptNumber(bounds.south) + "," +
                               scriptNumber(bounds.west) + "],[" + scriptNumber(bounds.north) +
                               "," + scriptNumber(bounds.east) +
                               "]],{maxZoom:" + std::to_string(maxZoom) + "});");
}

void PageBridge::addPoints(double latitude, double longitude) {
    // Nobody reads the result: a long track goes to the page in one piece.
    if (views_.webMap.host() != nullptr) {
        // Queued rather than called, so adding each point does not wait for the page.
        views_.webMap.host()->queueCall("addPoints", {latitude, longitude});
    }
}

void PageBridge::drawPoints(std::int32_t colour) {
    CallPageFunction(views_.webMap, "drawPoints", {scriptColour(colour)});
}

void PageBridge::removeTrackMap() {
    CallPageFunction(views_.webMap, "removeTrackMap");
}

void PageBridge::caliOffset(double latitude, double longitude) {
    CallPageFunction(views_.webMap, "caliOffset", {latitude, longitude});
}

void PageBridge::readCalibration() {
    auto stored = [](double value) {
        // The page answers kCalibrationPending while the offset is unknown; it is kept as
        // kCalibrationPendingStored, the value calibrateAt waits on.
        return value == kCalibrationPending ? kCalibrationPendingStored : value;
    };
    calibrationOffsetLat = stored(CallPageFunction(views_.webMap, "getOffsetLat"));
    calibrationOffsetLng = stored(CallPageFunction(views_.webMap, "getOffsetLng"));
}

void PageBridge::nameDrawnTrack(int track) {
    CallPageFunction(views_.webMap, "nameDrawnTrack", {track});
}

void PageBridge::showTrackFocus(int track, double latitude, double longitude) {
    // The focus is drawn only while the map browser's tag is 1; otherwise the call is skipped.
    if (views_.webMap.tag() == 1) {
        RunPageScript(views_.webMap, "showTrackFocus(" + std::to_string(track) + "," +
                                         scriptNumber(latitude) + "," + scriptNumber(longitude) +
                                         ");");
    }
}

void PageBridge::hideTrackFocus() {
    if (views_.webMap.tag() == 1) {
        RunPageScript(views_.webMap, "hideTrackFocus();");
    }
}

std::optional<PageBridge::TrackClick> PageBridge::takeTrackClick() {
    const std::optional<double> track = callChecked(views_.webMap, "takeClickedTrack", {});
    // A negative track number means no line was clicked since the last take; the position is read
    // only after a real click.
    if (!track || *track < 0) {
        return std::nullopt;
    }
    return TrackClick{static_cast<int>(*track), CallPageFunction(views_.webMap, "clickedLat"),
                      CallPageFunction(views_.webMap, "clickedLng")};
}

void PageBridge::planCall(const std::string& name) {
    CallPageFunction(views_.webPlan, name);
}

void PageBridge::planCall(const std::string& name, std::int32_t index) {
    CallPageFunction(views_.webPlan, name, {index});
}

double PageBridge::planNumber(const std::string& name) {
    const double value = CallPageFunction(views_.webPlan, name);
    const bool integral = name == "getMarkersNumber" || name == "getCurrentIndex" ||
                          name == "getDelIndex" || name == "takeDelIndex";
    // Counts and indices are cut to whole numbers through int32, so 3.7 becomes 3.0; other names
    // return the page's number unchanged.
    return integral ? static_cast<double>(static_cast<std::int32_t>(value)) : value;
}

std::optional<int> PageBridge::planMarkerCount() {
    const auto count = callChecked(views_.webPlan, "getMarkersNumber", {});
    // Empty is kept apart from 0 so PlanSync does not take a silent page for a plan without
    // markers.
    return count ? std::optional(static_cast<std::int32_t>(*count)) : std::nullopt;
}

double PageBridge::planMarkerCoordinate(const std::string& name, std::int16_t index) {
    return CallPageFunction(views_.webPlan, name, {index});
}

void PageBridge::clearPoiMarkers() {
    CallPageFunction(views_.webPoi, "initialize_makers");
}

std::optional<PageBridge::ScriptPosition> PageBridge::scriptPosition(std::string_view latitude,
                                                                     std::string_view longitude,
                                                                     bool calibrate,
                                                                     bool firstRow) {
    const auto lat = form::parseCellNumber(latitude, state_.decimalSeparator);
    const auto lng = form::parseCellNumber(longitude, state_.decimalSeparator);
    if (!lat || !lng) {
        return std::nullopt;
    }
    if (calibrate) {
        calibrateAt(*lat, *lng, firstRow);
    }
    const double shiftedLat = *lat + calibrationOffsetLat;
    const double shiftedLng = *lng + calibrationOffsetLng;
    return ScriptPosition{scriptNumber(shiftedLat), scriptNumber(shiftedLng), shiftedLat,
                          shiftedLng};
}

void PageBridge::calibrateAt(double latitude, double longitude, bool firstRow) {
    // Calibration runs only with worldMapSite 0 and calibrationAvailable 1, and then only while an
    // offset is still 0 or for a first row.
    const bool calibrating = state_.worldMapSite == 0 && state_.calibrationAvailable == 1;
    if (!calibrating || !(calibrationOffsetLat == 0 || calibrationOffsetLng == 0 || firstRow)) {
        return;
    }
    // Zeroed so the timeout counts from this request.
    state_.monitorTicks = 0;
    caliOffset(latitude, longitude);
    for (;;) {
        pump_.processMessages();
        readCalibration();
        // On the failure sentinel, or after more than kCalibrationTicks ticks, both offsets return
        // to 0 and calibrationAvailable to 0. Later positions are then drawn unshifted, and no
        // further request is made.
        if (calibrationOffsetLat == kCalibrationFailed || state_.monitorTicks > kCalibrationTicks) {
            calibrationOffsetLat = 0;
            calibrationOffsetLng = 0;
            state_.calibrationAvailable = 0;
            break;
        }
        // Only the latitude is tested: any value but the pending one ends the wait with both
        // offsets as read.
        if (calibrationOffsetLat != kCalibrationPendingStored) {
            break;
        }
    }
    state_.monitorTicks = 0;
}

}  // namespace tramor::map
