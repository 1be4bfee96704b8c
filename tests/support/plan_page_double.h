/*
 * Plays both sides of the Plan page for tests: runScript and callFunction answer the program from
 * a plain marker list, while clickMap, dragMarker and doubleClickMarker act as the user. Markers
 * from scripts and from clicks both pass through addMarker, where the cap is held. User changes
 * and each completed delete fire body events to the handler, when one is set. Public fields let a
 * test preset state, switch off answers or deletes, and read back every script and call name in
 * order.
 */
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "form/page_host.h"

namespace tramor::testing_support {

// Behaves like the Plan page: keeps at most 50 markers, adds them from the
// program's scripts and from map clicks, moves and deletes them, and clicks
// its body after every change, which runs the program's PlanSync.
class PlanPageDouble : public form::PageHost {
  public:
    struct Marker {
        double lat;
        double lng;
    };

    void loadHtml(const std::string&) override {}

    // Logs every script, then adds one marker per match in order of appearance, so a script
    // creating two markers adds two; matches past the cap are dropped without notice.
    void runScript(const std::string& script) override {
        scripts.push_back(script);
        // Built once for all calls; groups 1 and 2 capture the latitude and longitude text, which
        // std::stod parses.
        static const std::regex created(
            R"(LatLng\(([-+0-9.eE]+),([-+0-9.eE]+)\);\s*createMarker1\(latlng\))");
        for (auto it = std::sregex_iterator(script.begin(), script.end(), created);
             it != std::sregex_iterator(); ++it) {
            addMarker(std::stod((*it)[1]), std::stod((*it)[2]));
        }
    }

    form::PageCallResult callFunction(const std::string& name,
                                      const std::vector<form::PageArgument>& args) override {
        using Status = form::PageCallResult::Status;
        // Each name is logged before any answer, so calls show up even when answers is false.
        calls.push_back(name);
        if (!answers)
            return {Status::Failed, 0};
        if (name == "getMarkersNumber")
            return {Status::Ok, static_cast<double>(markers.size())};
        if (name == "getCurrentIndex")
            return {Status::Ok, static_cast<double>(current)};
        if (name == "getDelIndex")
            return {Status::Ok, static_cast<double>(deletedIndex)};
        // Reads and clears in one step, so a second take gives 0 until another delete, whereas
        // getDelIndex leaves the value in place.
        if (name == "takeDelIndex") {
            const int deleted = deletedIndex;
            deletedIndex = 0;
            return {Status::Ok, static_cast<double>(deleted)};
        }
        if (name == "clearDelIndex") {
            deletedIndex = 0;
            return {Status::Ok, 0};
        }
        if (name == "getMarkersLat" || name == "getMarkersLng") {
            // The index must arrive as an int16_t; an index past the list answers 0 rather than
            // failing.
            const auto i = static_cast<std::size_t>(std::get<std::int16_t>(args.at(0)));
            if (i >= markers.size())
                return {Status::Ok, 0};
            return {Status::Ok, name == "getMarkersLat" ? markers[i].lat : markers[i].lng};
        }
        if (name == "highLightMaker") {
            current = std::get<std::int32_t>(args.at(0));
            return {Status::Ok, 0};
        }
        if (name == "deleteMarkerIndex") {
            deleteMarker(static_cast<std::size_t>(std::get<std::int32_t>(args.at(0))));
            return {Status::Ok, 0};
        }
        if (name == "clearMarkers") {
            markers.clear();
            current = 0;
            return {Status::Ok, 0};
        }
        if (name == "redrawPolyline")
            return {Status::Ok, 0};
        if (name == "takeRefusedClick") {
            const bool refused = refusedClick;
            refusedClick = false;
            return {Status::Ok, refused ? 1.0 : 0.0};
        }
        return {Status::NotFound, 0};
    }

    // What the user does on the map.
    void clickMap(double lat, double lng) {
        // Set before adding: a click at 50 markers is flagged refused and adds nothing, and any
        // later click below the cap clears the flag.
        refusedClick = markers.size() >= 50;
        addMarker(lat, lng);
        clickBody();
    }
    void dragMarker(std::size_t i, double lat, double lng) {
        markers.at(i) = {lat, lng};
        clickBody();
    }
    void doubleClickMarker(std::size_t i) {
        // Body events fire before the delete, so the handler still sees the marker; a delete that
        // goes through then fires one more Click.
        clickBody();
        deleteMarker(i);
    }

    std::vector<Marker> markers;
    int current = 0;
    int deletedIndex = 0;
    bool confirmDeletes = true;
    bool refusedClick = false;
    bool answers = true;
    std::vector<std::string> scripts;
    std::vector<std::string> calls;

  private:
    void addMarker(double lat, double lng) {
        if (markers.size() < 50) {
            markers.push_back({lat, lng});
        }
    }

    void deleteMarker(std::size_t i) {
        if (!confirmDeletes || i >= markers.size()) {
            return;
        }
        markers.erase(markers.begin() + static_cast<long>(i));
        // Deleting marker 3 leaves 0x8003, so even deleting marker 0 leaves a value other than the
        // cleared 0.
        deletedIndex = static_cast<int>(i) | 0x8000;
        // Keeps current on the same marker when an earlier one goes; deleting the current marker
        // leaves current on its successor's position.
        if (current > static_cast<int>(i)) {
            --current;
        }
        fire(form::BodyEvent::Click);
    }

    void clickBody() {
        fire(form::BodyEvent::MouseDown);
        fire(form::BodyEvent::MouseUp);
        fire(form::BodyEvent::Click);
    }

    void fire(form::BodyEvent event) {
        if (onBodyEvent) {
            onBodyEvent(event);
        }
    }
};

}  // namespace tramor::testing_support
