/*
 * Writes and reads GPX 1.1. GpxTrackWriter builds each track point as text and spills it to a
 * temporary file. It holds waypoint and route text in memory, and finish() emits metadata,
 * waypoints, routes and then the spilled tracks. planGpx and poiGpx build pugixml documents of
 * plans as routes and POIs as waypoints. readPlanGpx and readPoiGpx take a parsed document apart
 * through readPoint, which checks position, then elevation, then time. The first wrong value and
 * its element become a Damaged status through damaged().
 */
#include "files/gpx.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include "files/point_values.h"
#include "files/xml_text.h"
#include "files/xml_time.h"
#include "form/number_text.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

// finish() declares all three on the root because spilled points use the gpxtpx and gpxpx
// prefixes; startGpx declares only this one, since plan and POI documents carry no extensions.
constexpr const char* kGpxNamespace = "http://www.topografix.com/GPX/1/1";
constexpr const char* kExtensionNamespace =
    "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";
constexpr const char* kPowerNamespace = "http://www.garmin.com/xmlschemas/PowerExtension/v1";

void printName(std::ostream& out, const std::string& name, const char* indent) {
    out << indent << "<name>";
    writeEscapedText(out, name);
    out << "</name>\n";
}

// Returns the root with its metadata already appended, so every child a caller appends follows the
// metadata.
pugi::xml_node startGpx(pugi::xml_document& doc) {
    auto gpx = startXmlDocument(doc, "gpx");
    gpx.append_attribute("xmlns") = kGpxNamespace;
    gpx.append_attribute("version") = "1.1";
    gpx.append_attribute("creator") = "Tramor";
    gpx.append_child("metadata").append_child("name").text().set("Tramor");
    return gpx;
}

// Both coordinates go through decimalText with 5 requested. The new element is returned so callers
// can append children such as a name.
pugi::xml_node addPosition(pugi::xml_node parent, const char* name, double lat, double lng) {
    auto node = parent.append_child(name);
    node.append_attribute("lat") = decimalText(lat, 5).c_str();
    node.append_attribute("lon") = decimalText(lng, 5).c_str();
    return node;
}

// What is wrong with a point and the element that holds the wrong value;
// no `wrong` when the point is sound.
struct PointFault {
    // Empty when the point is sound; otherwise the text that goes after the point's label in the
    // status.
    std::string wrong;
    // The point itself for a position fault, or its "ele" or "time" child, so placeOf can name the
    // element that holds the bad value.
    pugi::xml_node at;

    // Lets callers write `if (const PointFault fault = readPoint(...))` to test for a fault.
    explicit operator bool() const { return !wrong.empty(); }
};

// Reads the position, elevation and time of a "rtept", "trkpt" or "wpt".
PointFault readPoint(pugi::xml_node node, tracks::TrackPoint& point) {
    // Each check returns at once, so only the first wrong value of a point is reported.
    if (std::string wrong =
            readPosition(node.attribute("lat").value(), node.attribute("lon").value(), point);
        !wrong.empty()) {
        return {wrong, node};
    }
    // Elevation is bounded by kMaxElevation, and its fault points at the "ele" element rather than
    // the point.
    const pugi::xml_node elevation = node.child("ele");
    if (std::string wrong =
            readOptionalNumber(elementText(elevation), "elevation", kMaxElevation, point.elevation);
        !wrong.empty()) {
        return {wrong, elevation};
    }
    const pugi::xml_node time = node.child("time");
    if (std::string wrong = readOptionalTime(elementText(time), point.time); !wrong.empty()) {
        return {wrong, time};
    }
    return {};
}

// The message reads "<place>: <what>: <wrong>.", with `what` such as "point 3" or "waypoint 2".
ReadStatus damaged(const std::string& path, const PointFault& fault, const std::string& what) {
    return {ReadStatus::Kind::Damaged,
            placeOf(path, fault.at) + ": " + what + ": " + fault.wrong + "."};
}

// The trimmed text of the first "name" child. It serves points, routes and tracks alike.
std::string nameOf(pugi::xml_node node) {
    return std::string(trimmedText(elementText(node.child("name"))));
}

// Visits the points of all segments in order, so segment boundaries are lost to the caller.
template <typename Visit>
void forEachTrackPoint(pugi::xml_node trk, Visit visit) {
    for (pugi::xml_node segment : trk.children("trkseg")) {
        for (pugi::xml_node point : segment.children("trkpt")) {
            visit(point);
        }
    }
}

// Reads the points of a route or track as plan points; the status tells the first bad one.
ReadStatus readPlanPoints(const std::string& path, pugi::xml_node line, bool route,
                          std::vector<PlanPoint>& points) {
    ReadStatus status;
    // forEachTrackPoint cannot be stopped from the lambda, so once status fails, every later point
    // returns at once.
    const auto take = [&](pugi::xml_node node) {
        tracks::TrackPoint point;
        if (!status.ok()) {
            return;
        }
        if (const PointFault fault = readPoint(node, point)) {
            // Reading stops at the first bad point, so points.size() + 1 is that point's 1-based
            // position in the line, counted across segments for a track.
            status = damaged(path, fault, "point " + std::to_string(points.size() + 1));
            return;
        }
        // Only the name and position are kept; elevation and time are read only to check them.
        points.push_back({nameOf(node), point.latitude, point.longitude});
    };
    if (route) {
        for (pugi::xml_node node : line.children("rtept")) {
            take(node);
        }
    } else {
        forEachTrackPoint(line, take);
    }
    return status;
}

// Callers treat a null node as failure; the status is then set by rootNamed.
pugi::xml_node gpxRoot(const std::string& path, const pugi::xml_document& doc, ReadStatus& status) {
    return rootNamed(path, doc, "gpx", "GPX", status);
}

// One element of a TrackPointExtension: "<gpxtpx:NAME>TEXT</gpxtpx:NAME>".
void appendTpx(std::string& text, const char* name, const std::string& value) {
    // `value` is appended as it is, so callers pass only number text.
    text += "            <gpxtpx:";
    text += name;
    text += '>';
    text += value;
    text += "</gpxtpx:";
    text += name;
    text += ">\n";
}

// The channels of a point: heart rate, cadence, temperature and speed (in
// metres per second) in a Garmin TrackPointExtension v2, in the order its
// schema gives, and power in Garmin's PowerExtension, which training sites
// and GPSBabel keep.
// A whole number from `low` to `high` as the extension's schema holds it; none otherwise.
std::optional<long> wholeWithin(const std::optional<double>& value, long low, long high) {
    // The half-unit margin keeps the rounded result inside the range. With 1 to 255, 0.5 passes
    // and rounds to 1, 255.4 rounds to 255, and 255.5 fails. A NaN fails because every comparison
    // with it is false.
    if (!value || !(*value >= low - 0.5 && *value < high + 0.5)) {
        return std::nullopt;
    }
    return std::lround(*value);
}

void appendExtensions(const tracks::TrackPoint& point, std::string& text) {
    const auto heartRate = wholeWithin(point.heartRate, 1, 255);
    const auto cadence = wholeWithin(point.cadence, 0, 254);
    // Speed and power need only be non-negative, and temperature has no bounds. With none of the
    // five, no "extensions" element is written.
    const bool speed = point.speedKmh && *point.speedKmh >= 0;
    const bool power = point.power && *point.power >= 0;
    if (!heartRate && !cadence && !speed && !power && !point.temperature) {
        return;
    }
    text += "        <extensions>\n";
    // The power extension comes first inside "extensions", before the TrackPointExtension.
    if (power) {
        text += "          <gpxpx:PowerExtension>\n            <gpxpx:PowerInWatts>";
        text += std::to_string(std::lround(*point.power));
        text += "</gpxpx:PowerInWatts>\n          </gpxpx:PowerExtension>\n";
    }
    if (heartRate || cadence || speed || point.temperature) {
        text += "          <gpxtpx:TrackPointExtension>\n";
        if (point.temperature) {
            appendTpx(text, "atemp", form::formatRounded(*point.temperature, 1, "."));
        }
        if (heartRate) {
            appendTpx(text, "hr", std::to_string(*heartRate));
        }
        if (cadence) {
            appendTpx(text, "cad", std::to_string(*cadence));
        }
        if (speed) {
            // Speed is held in km/h and is divided by kKmhPerMetrePerSecond to give metres per
            // second, with 3 decimals.
            appendTpx(text, "speed",
                      form::formatRounded(*point.speedKmh / tracks::kKmhPerMetrePerSecond, 3, "."));
        }
        text += "          </gpxtpx:TrackPointExtension>\n";
    }
    text += "        </extensions>\n";
}

}  // namespace

// When tmpfile fails, error_ is set and tracks_ stays null. spill and copySpilledTracks then do
// nothing, so the tracks are dropped while waypoints and routes are still written.
GpxTrackWriter::GpxTrackWriter(std::ostream& out) : out_(out) {
    tracks_ = std::tmpfile();
    if (tracks_ == nullptr) {
        error_ = std::string("no temporary file for the tracks: ") + std::strerror(errno);
    } else {
        // The tracks pass through it point by point: a large buffer saves most calls.
        std::setvbuf(tracks_, nullptr, _IOFBF, std::size_t{1} << 20);
    }
}

// A file from tmpfile is removed when it is closed.
GpxTrackWriter::~GpxTrackWriter() {
    if (tracks_ != nullptr) {
        std::fclose(tracks_);
    }
}

// Must come once, after every track has ended. It writes the whole document, because waypoints and
// routes must precede tracks however they were handed over.
void GpxTrackWriter::finish() {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx xmlns=\""
         << kGpxNamespace << "\" xmlns:gpxtpx=\"" << kExtensionNamespace << "\" xmlns:gpxpx=\""
         << kPowerNamespace
         << "\" version=\"1.1\" creator=\"Tramor\">\n"
            "  <metadata>\n";
    printName(out_, "Tramor", "    ");
    out_ << "  </metadata>\n" << waypoints_ << routes_;
    copySpilledTracks();
    out_ << "</gpx>\n";
}

// On the first failed write, error_ is set and the file is closed. Every later spill and the final
// copy then skip, so the output holds none of the tracks rather than part of them.
void GpxTrackWriter::spill(std::string_view text) {
    if (tracks_ != nullptr && std::fwrite(text.data(), 1, text.size(), tracks_) != text.size()) {
        error_ = std::string("cannot keep the tracks: ") + std::strerror(errno);
        std::fclose(tracks_);
        tracks_ = nullptr;
    }
}

void GpxTrackWriter::copySpilledTracks() {
    if (tracks_ == nullptr) {
        return;
    }
    // After the spills the file position is at the end. rewind returns to the start and also
    // clears the error indicator, so ferror below reflects only the reads.
    std::rewind(tracks_);
    std::array<char, 1 << 16> buffer;
    // fread gives 0 at end of file or on error; the ferror test after the loop tells the two
    // apart.
    for (std::size_t read = 0; (read = std::fread(buffer.data(), 1, buffer.size(), tracks_)) > 0;) {
        out_.write(buffer.data(), static_cast<std::streamsize>(read));
    }
    if (std::ferror(tracks_) != 0) {
        error_ = "cannot read back the tracks";
    }
}

// Opens the first "trkseg"; point() opens the later ones and endTrack closes the last.
void GpxTrackWriter::beginTrack(const std::string& name) {
    std::ostringstream text;
    text << "  <trk>\n";
    printName(text, name, "    ");
    text << "    <trkseg>\n";
    spill(text.str());
}

void GpxTrackWriter::point(const tracks::TrackPoint& point) {
    // A point is put together first and written at once: a stream's
    // insertions cost more than the text.
    std::string& text = pointText_;
    // A point that starts a segment closes the open "trkseg" and opens the next one. This relies
    // on beginTrack having opened one.
    text.assign(point.startsSegment ? "    </trkseg>\n    <trkseg>\n" : "");
    text += "      <trkpt lat=\"";
    text += positionText(point.latitude);
    text += "\" lon=\"";
    text += positionText(point.longitude);
    text += "\">\n";
    if (point.elevation) {
        text += "        <ele>";
        text += elevationText(*point.elevation);
        text += "</ele>\n";
    }
    if (point.time) {
        text += "        <time>";
        text += xmlDateTimeText(*point.time);
        text += "</time>\n";
    }
    // Extensions follow "ele" and "time", since GPX puts them last in a "trkpt".
    appendExtensions(point, text);
    text += "      </trkpt>\n";
    spill(text);
}

void GpxTrackWriter::endTrack() {
    spill(
        "    </trkseg>\n"
        "  </trk>\n");
}

void GpxTrackWriter::waypoint(const FileWaypoint& waypoint) {
    // Held as text until finish(), which writes every "wpt" before every "rte".
    waypoints_ += gpxWaypointText(waypoint, "wpt", "  ");
}

void GpxTrackWriter::route(const FileRoute& route) {
    routes_ += gpxRouteText(route);
}

// Each plan becomes one "rte" named by its title, and each of its points a "rtept" with only
// position and name.
pugi::xml_document planGpx(const std::vector<HeldPlan>& plans) {
    pugi::xml_document doc;
    pugi::xml_node gpx = startGpx(doc);
    for (const HeldPlan& plan : plans) {
        auto route = gpx.append_child("rte");
        appendText(route, "name", plan.title);
        for (const PlanPoint& point : plan.points) {
            appendText(addPosition(route, "rtept", point.latitude, point.longitude), "name",
                       point.name);
        }
    }
    return doc;
}

pugi::xml_document poiGpx(const std::vector<FilePoi>& pois) {
    pugi::xml_document doc;
    pugi::xml_node gpx = startGpx(doc);
    for (const FilePoi& poi : pois) {
        auto waypoint = addPosition(gpx, "wpt", poi.latitude, poi.longitude);
        if (poi.elevation) {
            // Elevation is written with 1 decimal.
            appendText(waypoint, "ele", decimalText(*poi.elevation, 1));
        }
        if (poi.time) {
            appendText(waypoint, "time", xmlDateTimeText(*poi.time));
        }
        appendText(waypoint, "name", poi.name);
        // An unset type counts as kPlainPoiType. "sym" is written only for a type inside the
        // symbol table, while "type" is always written as its number.
        const int type = poi.type.value_or(kPlainPoiType);
        if (type >= 0 && type < records::kPoiTypes) {
            appendText(waypoint, "sym", std::string(records::kPoiSymbolTitles[type]));
        }
        appendText(waypoint, "type", std::to_string(type));
    }
    return doc;
}

// `room` goes to PlanSet, which may leave plans out and count them in plansLeftOut.
PlanRead readPlanGpx(const std::string& path, const pugi::xml_document& doc, int room) {
    PlanRead read{{}, PlanSet(room)};
    const pugi::xml_node root = gpxRoot(path, doc, read.status);
    if (!root) {
        return read;
    }
    // A single "rte" makes the file a route file: its tracks are then ignored.
    const bool routes = static_cast<bool>(root.child("rte"));
    const char* lineName = routes ? "rte" : "trk";
    for (pugi::xml_node line : root.children(lineName)) {
        std::vector<PlanPoint> points;
        // The first damaged line ends the reading. Plans added before it stay in read.plans while
        // the status tells the fault.
        read.status = readPlanPoints(path, line, routes, points);
        if (!read.status.ok()) {
            return read;
        }
        read.plans.add(nameOf(line), points);
    }
    // Unusable only when nothing was added and nothing was left out.
    if (read.plans.plans.empty() && read.plans.plansLeftOut == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no route or track with points."};
    }
    return read;
}

PoiRead readPoiGpx(const std::string& path, const pugi::xml_document& doc, int timeZoneHours,
                   sys_seconds readAt) {
    PoiRead read;
    const pugi::xml_node root = gpxRoot(path, doc, read.status);
    if (!root) {
        return read;
    }
    // Counts every "wpt" read so far, so a fault names the waypoint's 1-based position.
    int number = 0;
    for (pugi::xml_node node : root.children("wpt")) {
        ++number;
        tracks::TrackPoint point;
        if (const PointFault fault = readPoint(node, point)) {
            read.status = damaged(path, fault, "waypoint " + std::to_string(number));
            return read;
        }
        FilePoi poi{wholeSeconds(point.time),
                    point.latitude,
                    point.longitude,
                    point.elevation,
                    {},
                    nameOf(node)};
        // The POI type comes from "type", or from "sym" when "type" names no known type.
        poi.type = poiTypeNamed(trimmedText(elementText(node.child("type"))));
        if (!poi.type) {
            poi.type = poiTypeNamed(trimmedText(elementText(node.child("sym"))));
        }
        read.pois.add(poi, timeZoneHours, readAt);
    }
    // Any bad waypoint has already returned, so this is reached with 0 only when the root has no
    // "wpt".
    if (number == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no waypoint."};
    }
    return read;
}

}  // namespace tramor::files
