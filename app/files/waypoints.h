#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/xml_time.h"

namespace tramor::files {

// A waypoint, or a point of a route, as GPX and KML carry it beside tracks;
// what the file does not give stays empty.
struct FileWaypoint {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> elevation;  // metres
    std::optional<tracks::PointTime> time;
    std::string name;
    std::string description;
    // The symbol as the file names it ("Flag, Blue"), for programs that draw it.
    std::string symbol;

    bool operator==(const FileWaypoint&) const = default;
};

struct FileRoute {
    std::string name;
    std::string description;
    std::vector<FileWaypoint> points;

    bool operator==(const FileRoute&) const = default;
};

// GPX 1.1 text of a "wpt" (or, with `element` "rtept", of a route point),
// its children in the order the schema asks, indented by `indent`.
std::string gpxWaypointText(const FileWaypoint& waypoint, std::string_view element,
                            std::string_view indent);
// GPX 1.1 text of a "rte" and its points.
std::string gpxRouteText(const FileRoute& route);

// The folder name under which KML files keep routes, as GPSBabel writes
// them: a folder a route holding its line and a folder of its points.
inline constexpr std::string_view kKmlRoutesFolder = "Routes";

// KML text of a Point placemark for a waypoint; the symbol goes in its
// ExtendedData, where KML keeps what it has no element for.
std::string kmlWaypointText(const FileWaypoint& waypoint, std::string_view indent);
// KML text of a route's folder (to go in the routes folder): its line,
// drawn in `lineStyle`, and a folder "Points" of its points.
std::string kmlRouteText(const FileRoute& route, std::string_view lineStyle);

// Tells the user that `waypoints` waypoints and `routes` routes of `path`
// were left out of an output (".trk file") that holds tracks only; empty
// when there were none.
std::string waypointsLeftOutMessage(int waypoints, int routes, const std::string& path,
                                    std::string_view output);

// The waypoints and route points a reader left out because a value of
// theirs is not one, counted, with the place and the fault of the first, so
// that one damaged waypoint does not cost the tracks beside it.
class UnreadWaypoints {
  public:
    // `fault` names the place and says what is wrong ("path, line N: ...").
    void add(const std::string& fault);
    // "<place>: <wrong>; N waypoint(s) or route point(s) that could not be
    // read were left out."; empty for none.
    std::string message() const;

  private:
    std::size_t count_ = 0;
    std::string first_;
};

}  // namespace tramor::files
