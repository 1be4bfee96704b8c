#include "files/gpx.h"

#include <cmath>

#include "files/held_tracks.h"
#include "files/xml_text.h"
#include "files/xml_time.h"
#include "form/number_text.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

constexpr const char* kGpxNamespace = "http://www.topografix.com/GPX/1/1";
constexpr const char* kExtensionNamespace =
    "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";

void printName(std::ostream& out, const std::string& name, unsigned depth) {
    pugi::xml_document document;
    document.append_child("name").text().set(xmlSafeText(name).c_str());
    document.first_child().print(out, "  ", pugi::format_default, pugi::encoding_utf8, depth);
}

// Prints the tracks as they are handed over: a long track is written without
// holding its document.
class GpxTrackWriter : public HeldTrackWriter {
  public:
    explicit GpxTrackWriter(std::ostream& out) : out_(out) {}

    void beginTrack(const tracks::TrackInfo& info) override {
        out_ << "  <trk>\n";
        printName(out_, info.nameUtf8(), 2);
        out_ << "    <trkseg>\n";
    }

    void point(const FilePoint& point) override {
        out_ << "      <trkpt lat=\"" << decimalText(point.latitude, 5) << "\" lon=\""
             << decimalText(point.longitude, 5) << "\">\n";
        if (point.elevation) {
            out_ << "        <ele>" << decimalText(*point.elevation, 1) << "</ele>\n";
        }
        if (point.time) {
            out_ << "        <time>" << xmlDateTimeText(*point.time) << "</time>\n";
        }
        const bool heartRate = point.heartRate && *point.heartRate >= 1 && *point.heartRate < 256;
        const bool speed = point.speedKmh && *point.speedKmh >= 0;
        if (!heartRate && !speed) {
            out_ << "      </trkpt>\n";
            return;
        }
        out_ << "        <extensions>\n"
                "          <gpxtpx:TrackPointExtension>\n";
        if (heartRate) {
            out_ << "            <gpxtpx:hr>" << std::lround(*point.heartRate) << "</gpxtpx:hr>\n";
        }
        if (speed) {
            out_ << "            <gpxtpx:speed>"
                 << form::formatRounded(*point.speedKmh / kKmhPerMetrePerSecond, 3, ".")
                 << "</gpxtpx:speed>\n";
        }
        out_ << "          </gpxtpx:TrackPointExtension>\n"
                "        </extensions>\n"
                "      </trkpt>\n";
    }

    void endTrack() override {
        out_ << "    </trkseg>\n"
                "  </trk>\n";
    }

  private:
    std::ostream& out_;
};

pugi::xml_node startGpx(pugi::xml_document& doc) {
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto gpx = doc.append_child("gpx");
    gpx.append_attribute("xmlns") = kGpxNamespace;
    gpx.append_attribute("version") = "1.1";
    gpx.append_attribute("creator") = "Tramor";
    gpx.append_child("metadata").append_child("name").text().set("Tramor");
    return gpx;
}

pugi::xml_node addPosition(pugi::xml_node parent, const char* name, double lat, double lng) {
    auto node = parent.append_child(name);
    node.append_attribute("lat") = decimalText(lat, 5).c_str();
    node.append_attribute("lon") = decimalText(lng, 5).c_str();
    return node;
}

// What is wrong with a point and the element that holds the wrong value;
// no `wrong` when the point is sound.
struct PointFault {
    std::string wrong;
    pugi::xml_node at;

    explicit operator bool() const { return !wrong.empty(); }
};

// Reads a number a point may carry, when it carries it.
PointFault optionalValue(pugi::xml_node node, const char* what, double limit,
                         std::optional<double>& value) {
    const std::string_view text = trimmedText(node.child_value());
    if (!node || text.empty()) {
        return {};
    }
    if (std::string wrong = outOfRange(what, text, limit); !wrong.empty()) {
        return {wrong, node};
    }
    value = form::parseCellNumber(text, ".");
    return {};
}

PointFault optionalSpeed(pugi::xml_node node, FilePoint& point) {
    std::optional<double> metresPerSecond;
    PointFault fault = optionalValue(node, "speed", 1e6, metresPerSecond);
    if (metresPerSecond) {
        point.speedKmh = *metresPerSecond * kKmhPerMetrePerSecond;
    }
    return fault;
}

// Heart rate and speed from the extensions other programs write: Garmin's
// TrackPointExtension v1 and v2 (hr, speed), Cluetrust's gpxdata (hr,
// speed) and a plain "heartrate", whatever their prefixes.
PointFault readExtensions(pugi::xml_node extensions, FilePoint& point) {
    for (pugi::xml_node node = extensions.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        const std::string_view name = localName(node);
        PointFault fault;
        if (name == "hr" || name == "heartrate") {
            fault = optionalValue(node, "heart rate", 1000, point.heartRate);
        } else if (name == "speed") {
            fault = optionalSpeed(node, point);
        } else {
            fault = readExtensions(node, point);
        }
        if (fault) {
            return fault;
        }
    }
    return {};
}

// Reads the position, elevation and time of a "trkpt", "rtept" or "wpt".
PointFault readPoint(pugi::xml_node node, FilePoint& point) {
    const char* lat = node.attribute("lat").value();
    const char* lng = node.attribute("lon").value();
    std::string wrong = outOfRange("latitude", lat, kMaxLatitude);
    if (wrong.empty()) {
        wrong = outOfRange("longitude", lng, kMaxLongitude);
    }
    if (!wrong.empty()) {
        return {wrong, node};
    }
    if (PointFault fault =
            optionalValue(node.child("ele"), "elevation", kMaxElevation, point.elevation)) {
        return fault;
    }
    const pugi::xml_node time = node.child("time");
    const std::string_view timeText = trimmedText(time.child_value());
    if (!timeText.empty()) {
        point.time = xmlDateTime(timeText);
        if (!point.time) {
            return {"the time \"" + std::string(timeText) + "\" is not a valid time", time};
        }
    }
    point.latitude = *form::parseCellNumber(lat, ".");
    point.longitude = *form::parseCellNumber(lng, ".");
    return {};
}

PointFault readTrackPoint(pugi::xml_node node, FilePoint& point) {
    PointFault fault = readPoint(node, point);
    if (!fault) {
        fault = optionalSpeed(node.child("speed"), point);
    }
    if (!fault) {
        fault = readExtensions(node.child("extensions"), point);
    }
    return fault;
}

ReadStatus damaged(const std::string& path, const PointFault& fault, const std::string& what) {
    return {ReadStatus::Kind::Damaged,
            placeOf(path, fault.at) + ": " + what + ": " + fault.wrong + "."};
}

std::string nameOf(pugi::xml_node node) {
    return std::string(trimmedText(node.child_value("name")));
}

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
    const auto take = [&](pugi::xml_node node) {
        FilePoint point;
        if (!status.ok()) {
            return;
        }
        if (const PointFault fault = readPoint(node, point)) {
            status = damaged(path, fault, "point " + std::to_string(points.size() + 1));
            return;
        }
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

pugi::xml_node gpxRoot(const std::string& path, const pugi::xml_document& doc, ReadStatus& status) {
    return rootNamed(path, doc, "gpx", "GPX", status);
}

}  // namespace

std::string writeTrackGpx(std::ostream& out, const tracks::TrackWorkspace& store,
                          const form::StringGrid& gridTrackName, std::string_view separator,
                          int timeZoneHours) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\""
        << kGpxNamespace << "\" xmlns:gpxtpx=\"" << kExtensionNamespace
        << "\" version=\"1.1\" creator=\"Tramor\">\n"
           "  <metadata>\n";
    printName(out, "Tramor", 2);
    out << "  </metadata>\n";
    GpxTrackWriter writer(out);
    const std::string error =
        writeHeldTracks(store, gridTrackName, separator, timeZoneHours, writer);
    out << "</gpx>\n";
    return error;
}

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
            appendText(waypoint, "ele", decimalText(*poi.elevation, 1));
        }
        if (poi.time) {
            appendText(waypoint, "time", xmlDateTimeText(*poi.time));
        }
        appendText(waypoint, "name", poi.name);
        const int type = poi.type.value_or(kPlainPoiType);
        if (type >= 0 && type < records::kPoiTypes) {
            appendText(waypoint, "sym", std::string(records::kPoiSymbolTitles[type]));
        }
        appendText(waypoint, "type", std::to_string(type));
    }
    return doc;
}

TrackGpxRead readTrackGpx(const std::string& path, const pugi::xml_document& doc,
                          int timeZoneHours) {
    TrackGpxRead read;
    const pugi::xml_node root = gpxRoot(path, doc, read.status);
    if (!root) {
        return read;
    }
    TrackSet& set = read.tracks;
    std::size_t points = 0;
    for (pugi::xml_node trk : root.children("trk")) {
        forEachTrackPoint(trk, [&points](pugi::xml_node) { ++points; });
    }
    set.rows.reserve(std::min<std::size_t>(points, tracks::kTrackStoreRows));
    for (pugi::xml_node trk : root.children("trk")) {
        if (set.tableFull() || set.full()) {
            bool hasPoints = false;
            forEachTrackPoint(trk, [&hasPoints](pugi::xml_node) { hasPoints = true; });
            set.leftOut.tracks += hasPoints ? 1 : 0;
            continue;
        }
        set.startTrack(nameOf(trk));
        std::size_t number = 0;
        forEachTrackPoint(trk, [&](pugi::xml_node node) {
            ++number;
            if (!read.status.ok()) {
                return;
            }
            FilePoint point;
            if (const PointFault fault = readTrackPoint(node, point)) {
                read.status = damaged(path, fault,
                                      "track " + std::to_string(set.trackCount + 1) + ", point " +
                                          std::to_string(number));
                return;
            }
            set.addPoint(point, timeZoneHours);
        });
        if (!read.status.ok()) {
            return read;
        }
        set.endTrack();
    }
    if (set.trackCount == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no track with points."};
    }
    return read;
}

PlanRead readPlanGpx(const std::string& path, const pugi::xml_document& doc, int room) {
    PlanRead read{{}, PlanSet(room)};
    const pugi::xml_node root = gpxRoot(path, doc, read.status);
    if (!root) {
        return read;
    }
    const bool routes = static_cast<bool>(root.child("rte"));
    const char* lineName = routes ? "rte" : "trk";
    for (pugi::xml_node line : root.children(lineName)) {
        std::vector<PlanPoint> points;
        read.status = readPlanPoints(path, line, routes, points);
        if (!read.status.ok()) {
            return read;
        }
        read.plans.add(nameOf(line), points);
    }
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
    int number = 0;
    for (pugi::xml_node node : root.children("wpt")) {
        ++number;
        FilePoint point;
        if (const PointFault fault = readPoint(node, point)) {
            read.status = damaged(path, fault, "waypoint " + std::to_string(number));
            return read;
        }
        FilePoi poi{point.time, point.latitude, point.longitude, point.elevation, {}, nameOf(node)};
        poi.type = poiTypeNamed(trimmedText(node.child_value("type")));
        if (!poi.type) {
            poi.type = poiTypeNamed(trimmedText(node.child_value("sym")));
        }
        read.pois.add(poi, timeZoneHours, readAt);
    }
    if (number == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no waypoint."};
    }
    return read;
}

}  // namespace tramor::files
