// The waypoints and routes of KML files beside their tracks: read for the
// track reader and written by the track writer.
#include "files/kml.h"
#include "files/kml_nodes.h"
#include "files/xml_files.h"
#include "files/xml_text.h"

namespace tramor::files {

namespace {

bool isFolderNamed(pugi::xml_node node, std::string_view name) {
    return localName(node) == "Folder" && textOf(childNamed(node, "name")) == name;
}

// The symbol a placemark keeps in its ExtendedData, as the writer puts it.
std::string symbolOf(pugi::xml_node placemark) {
    for (pugi::xml_node data : childNamed(placemark, "ExtendedData").children()) {
        if (localName(data) == "Data" &&
            std::string_view(data.attribute("name").value()) == "sym") {
            return textOf(childNamed(data, "value"));
        }
    }
    return {};
}

// The name, description, time and symbol of a placemark.
void describe(pugi::xml_node placemark, FileWaypoint& waypoint) {
    waypoint.name = textOf(childNamed(placemark, "name"));
    waypoint.description = textOf(childNamed(placemark, "description"));
    waypoint.time = timeStamp(placemark);
    waypoint.symbol = symbolOf(placemark);
}

std::string readWaypoint(const std::string& path, pugi::xml_node placemark,
                         FileWaypoint& waypoint) {
    const pugi::xml_node coordinates = childNamed(childNamed(placemark, "Point"), "coordinates");
    std::vector<tracks::TrackPoint> points;
    if (std::string wrong = readCoordinates(path, coordinates, points); !wrong.empty()) {
        return wrong;
    }
    if (points.empty()) {
        return placeOf(path, coordinates) + ": the point has no coordinates";
    }
    waypoint.latitude = points[0].latitude;
    waypoint.longitude = points[0].longitude;
    waypoint.elevation = points[0].elevation;
    describe(placemark, waypoint);
    return {};
}

// A route's points are the positions of its line; the points beside it
// give them their names, descriptions, times and symbols when they are as
// many.
std::string readRoute(const std::string& path, pugi::xml_node placemark, FileRoute& route) {
    const pugi::xml_node folder = placemark.parent();
    route.name = textOf(childNamed(folder, "name"));
    if (route.name.empty()) {
        route.name = textOf(childNamed(placemark, "name"));
    }
    route.description = textOf(childNamed(folder, "description"));
    std::vector<tracks::TrackPoint> points;
    if (std::string wrong = readCoordinates(
            path, childNamed(childNamed(placemark, "LineString"), "coordinates"), points);
        !wrong.empty()) {
        return wrong;
    }
    const auto beside = pointsBeside(placemark);
    for (std::size_t i = 0; i < points.size(); ++i) {
        FileWaypoint point;
        point.latitude = points[i].latitude;
        point.longitude = points[i].longitude;
        point.elevation = points[i].elevation;
        if (beside.size() == points.size()) {
            describe(beside[i], point);
        }
        route.points.push_back(std::move(point));
    }
    return {};
}

}  // namespace

bool isRouteLine(pugi::xml_node placemark) {
    const pugi::xml_node folder = placemark.parent();
    return localName(lineGeometry(placemark)) == "LineString" && localName(folder) == "Folder" &&
           isFolderNamed(folder.parent(), kKmlRoutesFolder);
}

void readKmlPlaces(const std::string& path, pugi::xml_node root, TrackSink& sink,
                   UnreadWaypoints& unread) {
    const std::vector<pugi::xml_node> placemarks = placemarksBelow(root);
    for (pugi::xml_node placemark : placemarks) {
        if (!isPointPlacemark(placemark) || belongsToLine(placemark)) {
            continue;
        }
        FileWaypoint waypoint;
        if (const std::string wrong = readWaypoint(path, placemark, waypoint); !wrong.empty()) {
            unread.add(wrong);
            continue;
        }
        sink.waypoint(waypoint);
    }
    for (pugi::xml_node placemark : placemarks) {
        if (!isLinePlacemark(placemark) || !isRouteLine(placemark)) {
            continue;
        }
        FileRoute route;
        if (const std::string wrong = readRoute(path, placemark, route); !wrong.empty()) {
            unread.add(wrong);
            continue;
        }
        if (!route.points.empty()) {
            sink.route(route);
        }
    }
}

void KmlTrackWriter::waypoint(const FileWaypoint& waypoint) {
    waypoints_ += kmlWaypointText(waypoint, "      ");
}

void KmlTrackWriter::route(const FileRoute& route) {
    routes_ += kmlRouteText(route, kPathStyle);
}

// Waypoints and routes in the folders GPSBabel gives them; KML keeps no
// order among a document's features, so they follow the tracks.
void KmlTrackWriter::writePlaces() {
    if (!waypoints_.empty()) {
        out_ << "    <Folder>\n      <name>Waypoints</name>\n" << waypoints_ << "    </Folder>\n";
    }
    if (!routes_.empty()) {
        out_ << "    <Folder>\n      <name>" << kKmlRoutesFolder << "</name>\n"
             << routes_ << "    </Folder>\n";
    }
}

}  // namespace tramor::files
