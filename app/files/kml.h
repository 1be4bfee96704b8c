#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/plans_and_pois.h"
#include "files/spilled_track.h"
#include "files/track_set.h"
#include "files/track_sink.h"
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

// Writes tracks as KML as they are handed over. Each track is a folder of
// two placemarks of its name: the line every viewer draws (a MultiGeometry
// of one LineString a segment when it has several) and, when every point
// has a time, a hidden gx:Track (a gx:MultiTrack of them) that carries the
// times and the channels. The points wait in a temporary file until the
// track ends, so a track of any length takes the same memory. The document
// is named by the file's name and `pushpinHost` serves the pushpin. The
// waypoints and routes handed over (few and small, held until then) go in a
// folder "Waypoints" and a folder "Routes" of a folder a route (its line and
// its points) when finish() ends the document.
class KmlTrackWriter : public TrackWriter {
  public:
    KmlTrackWriter(std::ostream& out, const std::string& path, const std::string& pushpinHost);

    void beginTrack(const std::string& name) override;
    void point(const tracks::TrackPoint& point) override;
    void endTrack() override;
    void waypoint(const FileWaypoint& waypoint) override;
    void route(const FileRoute& route) override;
    void finish() override;
    std::string error() const override { return points_.error(); }

  private:
    void writeLine();
    void writeTimedTwin();
    void writeGxTrack(std::size_t segment);
    void writeValues(std::size_t segment, std::size_t channel);
    void writePlaces();

    std::ostream& out_;
    std::string tail_;
    std::string name_;
    SpilledTrack points_;
    bool timed_ = true;
    // Which channels (in the order the reader knows them) some point carries.
    std::array<bool, 5> channels_{};
    std::string waypoints_;
    std::string routes_;
};

// The writers of plans and POIs return the KML document, named by the
// file's name; `pushpinHost` serves the plan pushpin, `iconHost` the POI icons.
//
// Each plan is a folder of its line and a folder "Points" of its named points.
pugi::xml_document planKml(const std::string& path, const std::vector<HeldPlan>& plans,
                           const std::string& pushpinHost);
// Point placemarks with their time and altitude.
pugi::xml_document poiKml(const std::string& path, const std::vector<FilePoi>& pois,
                          const std::string& iconHost);

// Reads the lines of a KML file at any depth: LineString, MultiGeometry,
// gx:Track and gx:MultiTrack placemarks, each one track of its parts joined,
// into `sink`; a file without a line is Unusable.
ReadStatus readTrackKml(const std::string& path, const pugi::xml_document& document,
                        TrackSink& sink);
// The same for a file, read whole.
ReadStatus readTrackKml(const std::string& path, TrackSink& sink);

// Reads the lines as plans, at most `room` of them.
PlanRead readPlanKml(const std::string& path, const pugi::xml_document& document, int room);

// Reads the Point placemarks that are not the points of a line as POIs.
PoiRead readPoiKml(const std::string& path, const pugi::xml_document& document, int timeZoneHours,
                   std::chrono::sys_seconds readAt);

}  // namespace tramor::files
