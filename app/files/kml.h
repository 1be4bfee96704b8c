#pragma once

#include <array>
#include <chrono>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/plans_and_pois.h"
#include "files/track_set.h"
#include "form/string_grid.h"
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

// The writers return the KML document, named by the file's name;
// `pushpinHost` serves the track and plan pushpin, `iconHost` the POI icons.
//
// Each track is a folder of two placemarks of its name: the line every
// viewer draws and, when every point has a time, a hidden gx:Track that
// carries the times, heart rates and speeds. Empty with `error` set when a
// point cannot be written.
pugi::xml_document trackKml(const std::string& path, const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName,
                            std::string_view decimalSeparator, int timeZoneHours,
                            const std::string& pushpinHost, std::string& error);
// Each plan is a folder of its line and a folder "Points" of its named points.
pugi::xml_document planKml(const std::string& path, const std::vector<HeldPlan>& plans,
                           const std::string& pushpinHost);
// Point placemarks with their time and altitude.
pugi::xml_document poiKml(const std::string& path, const std::vector<FilePoi>& pois,
                          const std::string& iconHost);

// Reads the lines of a KML file at any depth: LineString, MultiGeometry,
// gx:Track and gx:MultiTrack placemarks, each one track of its parts joined.
struct TrackKmlRead {
    ReadStatus status;
    TrackSet tracks;
};
TrackKmlRead readTrackKml(const std::string& path, const pugi::xml_document& document,
                          int timeZoneHours);

// Reads the lines as plans, at most `room` of them.
PlanRead readPlanKml(const std::string& path, const pugi::xml_document& document, int room);

// Reads the Point placemarks that are not the points of a line as POIs.
PoiRead readPoiKml(const std::string& path, const pugi::xml_document& document, int timeZoneHours,
                   std::chrono::sys_seconds readAt);

}  // namespace tramor::files
