#pragma once

#include <array>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/track_set.h"
#include "form/string_grid.h"
#include "records/plan_store.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Hosts of the map service's public KML icons.
struct KmlIconHosts {
    std::string international = "https://maps.google.com";
    std::string mainland = "https://maps.google.cn";
};

inline constexpr std::array<std::string_view, 18> PoiIconNames = {
    "dollar",      "grocery",      "sunny",          "phone",       "movies", "airports",
    "rail",        "gas_stations", "ranger_station", "police",      "coffee", "bus",
    "cross-hairs", "mechanic",     "hospitals",      "post_office", "dining", "homegardenbusiness"};

// The writers return the KML document; `pushpinHost` serves the track and plan
// pushpin, `iconHost` the POI icons.
pugi::xml_document trackKml(const std::string& path, const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName,
                            std::string_view decimalSeparator, const std::string& pushpinHost);
pugi::xml_document planKml(const std::string& path, records::PlanStore& plans,
                           std::string_view decimalSeparator, const std::string& pushpinHost);
// Empty with `error` set when a POI's type is not a whole number.
pugi::xml_document poiKml(const std::string& path, const form::StringGrid& gridPoi,
                          std::string_view decimalSeparator, const std::string& iconHost,
                          std::string& error);

struct TrackKmlRead {
    ReadStatus status;
    TrackSet tracks;
};
TrackKmlRead readTrackKml(const std::string& path, const pugi::xml_document& document);

// A plan read from KML: its title and up to 50 rows of (index, latitude, longitude).
struct StagedPlan {
    std::string title;
    std::vector<std::array<std::string, 3>> rows;
};

struct PlanKmlRead {
    ReadStatus status;
    std::vector<StagedPlan> plans;
    // What the plans held cannot keep: lines beyond `room`, lines of more
    // points than a plan holds (thinned to fit) and titles cut to fit.
    int plansLeftOut = 0;
    int plansThinned = 0;
    int titlesShortened = 0;
};
// Reads at most `room` plans.
PlanKmlRead readPlanKml(const std::string& path, const pugi::xml_document& document, int room);
// Tells the user what of the plans in `path` was left out, thinned or cut; empty when nothing.
std::string planKmlLeftOutMessage(const PlanKmlRead& read, const std::string& path);

}  // namespace tramor::files
