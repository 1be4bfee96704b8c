#pragma once

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "form/message_pump.h"
#include "form/page_host.h"
#include "form/process_state.h"
#include "form/web_browser.h"

namespace tramor::map {

// A page function was called on a document without a script engine.
class PageScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The calibration page's sentinels: an answer is still awaited / the request failed.
inline constexpr double kCalibrationPending = 4294967295.0;
inline constexpr double kCalibrationPendingStored = 1e-6;
inline constexpr double kCalibrationFailed = 4278190080.0;

// The closest zoom at which a drawn track or plan is fitted into its map.
inline constexpr int kDrawingFitZoom = 13;

// The box around positions given to it, in degrees.
struct MapBounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
    bool empty() const { return !extended_; }
    void extend(double latitude, double longitude) {
        south = extended_ ? std::min(south, latitude) : latitude;
        north = extended_ ? std::max(north, latitude) : latitude;
        west = extended_ ? std::min(west, longitude) : longitude;
        east = extended_ ? std::max(east, longitude) : longitude;
        extended_ = true;
    }

  private:
    bool extended_ = false;
};

struct MapViews {
    form::WebBrowser& webMap;
    form::WebBrowser& webPlan;
    form::WebBrowser& webPoi;
};

// The program's side of the map pages: loads them, runs scripts in them and
// calls their functions. The pages are the program's own files and work
// without a network; only their map background needs one.
class PageBridge {
  public:
    PageBridge(MapViews views, form::ProcessState& state, form::MessagePump& pump)
        : views_(views), state_(state), pump_(pump) {}

    const MapViews& views() const { return views_; }

    void LoadPageText(form::WebBrowser& browser, const std::string& html);
    void RunPageScript(form::WebBrowser& browser, const std::string& script);
    // The function's numeric result; 0 when the browser has no page, or the
    // function is unknown or failed.
    // Throws PageScriptError when the page has no script engine.
    double CallPageFunction(form::WebBrowser& browser, const std::string& name,
                            const std::vector<form::PageArgument>& arguments = {});

    // Centres a map on the cells' position; cells that are not numbers move nothing.
    void CenterMap(form::WebBrowser& browser, std::string_view latitude, std::string_view zoom,
                   std::string_view longitude);
    // Shows the whole of `bounds` on a map, zoomed in no further than `maxZoom`;
    // empty bounds move nothing.
    void FitMap(form::WebBrowser& browser, const MapBounds& bounds, int maxZoom);

    // Map page.
    void addPoints(double latitude, double longitude);
    void drawPoints(std::int32_t colour);
    void removeTrackMap();
    void caliOffset(double latitude, double longitude);
    void readCalibration();
    // Names the track (its row in the track list, from 0) of the lines drawn since the last naming.
    void nameDrawnTrack(int track);
    // Shows the shared point at a position of a drawn track (none when the
    // track is not drawn). Nobody waits for the page: the point may move with
    // every movement of the mouse over the chart.
    void showTrackFocus(int track, double latitude, double longitude);
    void hideTrackFocus();
    // Where the user last clicked a drawn track line, taken once.
    struct TrackClick {
        int track = -1;
        double latitude = 0;
        double longitude = 0;
    };
    std::optional<TrackClick> takeTrackClick();

    // Plan page.
    void planCall(const std::string& name);
    void planCall(const std::string& name, std::int32_t index);
    double planNumber(const std::string& name);
    // The number of markers on the Plan page; empty when the page did not answer.
    std::optional<int> planMarkerCount();
    double planMarkerCoordinate(const std::string& name, std::int16_t index);

    // POI page.
    void clearPoiMarkers();

    // Asks the calibration service for the offset at this position when the
    // mainland pages calibrate and the offsets are not known yet (or for the
    // first row of a drawing); waits, handling events, for the answer.
    void calibrateAt(double latitude, double longitude, bool firstRow);

    // A position from cells for a script, shifted by the calibration offsets;
    // `calibrate` first asks for them as calibrateAt does. Empty when a cell
    // is not a number.
    struct ScriptPosition {
        std::string latitude;
        std::string longitude;
        double shiftedLatitude = 0;
        double shiftedLongitude = 0;
    };
    std::optional<ScriptPosition> scriptPosition(std::string_view latitude,
                                                 std::string_view longitude, bool calibrate,
                                                 bool firstRow);

    double calibrationOffsetLat = 0;
    double calibrationOffsetLng = 0;

  private:
    // The function's numeric result; empty when the browser has no page, or the
    // function is unknown or failed.
    std::optional<double> callChecked(form::WebBrowser& browser, const std::string& name,
                                      const std::vector<form::PageArgument>& arguments);

    MapViews views_;
    form::ProcessState& state_;
    form::MessagePump& pump_;
};

}  // namespace tramor::map
