/*
 * Writes waypoints and routes as GPX 1.1 or KML text, and builds the messages about waypoints that
 * a track-only output drops or that a reader could not read. Each text function builds its block
 * of lines in an ostringstream, escapes values through writeEscapedText, formats numbers with
 * positionText and elevationText, and returns the block as a string for the caller to place at the
 * indent it passes. Route points go through the same waypoint writers, so they carry the same
 * children as waypoints. UnreadWaypoints keeps only the first fault and a count.
 */
#include "files/waypoints.h"

#include <sstream>

#include "files/xml_text.h"

namespace tramor::files {

namespace {

// An empty text writes nothing, not even an empty element, so a name, description or symbol the
// file did not give leaves no trace in the output.
void writeElement(std::ostream& out, std::string_view indent, std::string_view name,
                  std::string_view text) {
    if (text.empty()) {
        return;
    }
    out << indent << '<' << name << '>';
    writeEscapedText(out, text);
    out << "</" << name << ">\n";
}

// Coordinates come in KML order, longitude first, with elevation only when it is known: "8.5,47.3"
// or "8.5,47.3,410".
std::string coordinatesText(const FileWaypoint& point) {
    std::string text = positionText(point.longitude) + "," + positionText(point.latitude);
    if (point.elevation) {
        text += "," + elevationText(*point.elevation);
    }
    return text;
}

}  // namespace

std::string gpxWaypointText(const FileWaypoint& waypoint, std::string_view element,
                            std::string_view indent) {
    std::ostringstream out;
    out << indent << '<' << element << " lat=\"" << positionText(waypoint.latitude) << "\" lon=\""
        << positionText(waypoint.longitude) << "\">\n";
    // Children sit two spaces deeper than the element, so route points, written at "    ", get
    // their children at six spaces.
    const std::string inner = std::string(indent) + "  ";
    if (waypoint.elevation) {
        writeElement(out, inner, "ele", elevationText(*waypoint.elevation));
    }
    if (waypoint.time) {
        writeElement(out, inner, "time", xmlDateTimeText(*waypoint.time));
    }
    writeElement(out, inner, "name", waypoint.name);
    writeElement(out, inner, "desc", waypoint.description);
    writeElement(out, inner, "sym", waypoint.symbol);
    out << indent << "</" << element << ">\n";
    return out.str();
}

std::string gpxRouteText(const FileRoute& route) {
    std::ostringstream out;
    out << "  <rte>\n";
    writeElement(out, "    ", "name", route.name);
    writeElement(out, "    ", "desc", route.description);
    // Each route point goes through the waypoint writer as "rtept", so it keeps its elevation,
    // time, name, desc and sym.
    for (const FileWaypoint& point : route.points) {
        out << gpxWaypointText(point, "rtept", "    ");
    }
    out << "  </rte>\n";
    return out.str();
}

std::string kmlWaypointText(const FileWaypoint& waypoint, std::string_view indent) {
    std::ostringstream out;
    const std::string inner = std::string(indent) + "  ";
    out << indent << "<Placemark>\n";
    writeElement(out, inner, "name", waypoint.name);
    writeElement(out, inner, "description", waypoint.description);
    if (waypoint.time) {
        out << inner << "<TimeStamp><when>" << xmlDateTimeText(*waypoint.time)
            << "</when></TimeStamp>\n";
    }
    if (!waypoint.symbol.empty()) {
        out << inner << "<ExtendedData><Data name=\"sym\"><value>";
        writeEscapedText(out, waypoint.symbol);
        out << "</value></Data></ExtendedData>\n";
    }
    out << inner << "<Point><coordinates>" << coordinatesText(waypoint)
        << "</coordinates></Point>\n";
    out << indent << "</Placemark>\n";
    return out.str();
}

std::string kmlRouteText(const FileRoute& route, std::string_view lineStyle) {
    std::ostringstream out;
    out << "      <Folder>\n";
    writeElement(out, "        ", "name", route.name);
    writeElement(out, "        ", "description", route.description);
    out << "        <Placemark>\n";
    writeElement(out, "          ", "name", route.name);
    out << "          <styleUrl>#" << lineStyle
        << "</styleUrl>\n"
           "          <LineString>\n"
           "            <tessellate>1</tessellate>\n"
           "            <coordinates>";
    // Each coordinate tuple is followed by a space, so two points give "1,2 3,4 " with a trailing
    // space before the closing tag.
    for (const FileWaypoint& point : route.points) {
        out << coordinatesText(point) << ' ';
    }
    out << "</coordinates>\n"
           "          </LineString>\n"
           "        </Placemark>\n"
           "        <Folder>\n"
           "          <name>Points</name>\n";
    // The points appear twice: once as the line's coordinates and once as placemarks in the
    // "Points" folder, which is where their names and times are kept.
    for (const FileWaypoint& point : route.points) {
        out << kmlWaypointText(point, "          ");
    }
    out << "        </Folder>\n"
           "      </Folder>\n";
    return out.str();
}

std::string waypointsLeftOutMessage(int waypoints, int routes, const std::string& path,
                                    std::string_view output) {
    if (waypoints == 0 && routes == 0) {
        return {};
    }
    // For 2 waypoints, 0 routes, "a.gpx" and ".trk file", this gives "2 waypoint(s) and 0 route(s)
    // of a.gpx were left out: a .trk file holds tracks only."
    return std::to_string(waypoints) + " waypoint(s) and " + std::to_string(routes) +
           " route(s) of " + path + " were left out: a " + std::string(output) +
           " holds tracks only.";
}

void UnreadWaypoints::add(const std::string& fault) {
    // count_ is tested before it is increased, so only the first fault's text is kept and later
    // faults are only counted.
    if (count_++ == 0) {
        first_ = fault;
    }
}

std::string UnreadWaypoints::message() const {
    if (count_ == 0) {
        return {};
    }
    // After three faults this gives the first fault's text, then "; 3 waypoint(s) or route
    // point(s) ...".
    return first_ + "; " + std::to_string(count_) +
           " waypoint(s) or route point(s) that could not be read were left out.";
}

}  // namespace tramor::files
