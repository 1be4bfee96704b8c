#pragma once

// The pieces of KML that its reading (kml_reading.cpp), its writing
// (kml_writing.cpp) and its waypoints and routes (kml_places.cpp) share.

#include <array>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/track_set.h"
#include "files/track_sink.h"
#include "files/waypoints.h"
#include "files/xml_time.h"
#include "tracks/track_point.h"

namespace tramor::files {

// The style the lines of tracks and plans are drawn in.
inline constexpr const char* kPathStyle = "zorvaneKmlPath";

// A channel that gx:Track keeps as a gx:SimpleArrayData: the names programs
// give it (compared without regard to case; the first is the one written),
// the factor from the file's unit to the point's, and how it is written.
struct KmlChannel {
    std::array<std::string_view, 3> names;
    std::optional<double> tracks::TrackPoint::*value;
    double factor;
    const char* type;
    const char* title;
    int decimals;
};

inline constexpr std::array<KmlChannel, 5> kKmlChannels = {{
    {{"heartrate", "heart_rate", "hr"}, &tracks::TrackPoint::heartRate, 1, "int", "Heart rate", 0},
    {{"speed", "", ""},
     &tracks::TrackPoint::speedKmh,
     tracks::kKmhPerMetrePerSecond,
     "float",
     "Speed (m/s)",
     3},
    {{"cadence", "cad", ""}, &tracks::TrackPoint::cadence, 1, "int", "Cadence", 0},
    {{"power", "watts", ""}, &tracks::TrackPoint::power, 1, "float", "Power (W)", 0},
    {{"temperature", "temp", "atemp"},
     &tracks::TrackPoint::temperature,
     1,
     "float",
     "Temperature",
     1},
}};

// The first child element of that name, whatever its prefix.
pugi::xml_node childNamed(pugi::xml_node node, std::string_view name);
// The text of an element without the white space around it.
std::string textOf(pugi::xml_node node);
// Every Placemark below `root` in document order, at any depth.
std::vector<pugi::xml_node> placemarksBelow(pugi::xml_node root);
bool isLineGeometry(std::string_view name);
// The LineString, MultiGeometry, gx:Track or gx:MultiTrack of a placemark.
pugi::xml_node lineGeometry(pugi::xml_node placemark);
// Reads a "coordinates" text; on failure the message names the line of the bad tuple.
std::string readCoordinates(const std::string& path, pugi::xml_node coordinates,
                            std::vector<tracks::TrackPoint>& points);
bool isPointPlacemark(pugi::xml_node node);
bool isLinePlacemark(pugi::xml_node node);
// The Point placemarks of the folders beside a line: the named and timed
// points GPSBabel writes with each track and route.
std::vector<pugi::xml_node> pointsBeside(pugi::xml_node line);
// Whether a Point placemark is one of the points of a line beside its
// folder, which GPSBabel and this program name "Points"; a folder of another
// name beside a line (OpenTracks' markers) holds waypoints.
bool belongsToLine(pugi::xml_node point);
std::optional<tracks::PointTime> timeStamp(pugi::xml_node placemark);

// Defined in kml_places.cpp:

// Whether a line placemark is a route: one in a folder of the folder
// "Routes", as GPSBabel and this program write routes.
bool isRouteLine(pugi::xml_node placemark);
// Hands the waypoints below `root` (the Point placemarks that are not the
// points of a line) and then its routes to `sink`; what cannot be read is
// left out and counted in `unread`.
void readKmlPlaces(const std::string& path, pugi::xml_node root, TrackSink& sink,
                   UnreadWaypoints& unread);

}  // namespace tramor::files
