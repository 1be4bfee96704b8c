// Reading KML: tracks (LineString, MultiGeometry, gx:Track and gx:MultiTrack,
// with the channels of their ExtendedData), plans and POIs.
#include "files/kml.h"

#include <algorithm>
#include <cmath>

#include "files/kml_nodes.h"
#include "files/xml_text.h"
#include "files/xml_time.h"
#include "form/ascii_case.h"
#include "form/number_text.h"
#include "records/poi_records.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

constexpr std::string_view kSpace = " \t\r\n";
// Geometry collections nest; deeper than this is no file a program wrote.
constexpr int kMaxGeometryDepth = 32;

}  // namespace

// Returns the first element child whose name, compared through localName, equals name, or a null
// node when there is none. Because a null pugixml node has no children, calls chain as
// childNamed(childNamed(a, "X"), "Y") without checking the middle step.
pugi::xml_node childNamed(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && localName(child) == name) {
            return child;
        }
    }
    return {};
}

// Trims the element's text so padded or indented values compare and parse as their bare content; a
// name of "  Path\n" equals "Path" in placemarkName.
std::string textOf(pugi::xml_node node) {
    return std::string(trimmedText(elementText(node)));
}

// Every Placemark below `root` in document order, at any depth, found
// without recursion so that no nesting can exhaust the stack.
std::vector<pugi::xml_node> placemarksBelow(pugi::xml_node root) {
    // Walks the subtree in pre-order with a cursor instead of a stack: it goes down to the first
    // child when there is one, or else climbs until an ancestor below root has a next sibling. A
    // Placemark is also descended into, so placemarks nested inside one are found too.
    std::vector<pugi::xml_node> found;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element && localName(node) == "Placemark") {
            found.push_back(node);
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs out of finished subtrees; stopping at root keeps the walk from leaving the
        // subtree for root's own siblings.
        while (node && node != root && !node.next_sibling()) {
            node = node.parent();
        }
        // Reaching root, or a null node, means every node below root has been visited, so the null
        // node ends the outer loop.
        node = node && node != root ? node.next_sibling() : pugi::xml_node();
    }
    return found;
}

// These are the four shapes read as a track. Point is not among them, which is how
// isPointPlacemark and isLinePlacemark tell placemarks apart.
bool isLineGeometry(std::string_view name) {
    return name == "LineString" || name == "MultiGeometry" || name == "Track" ||
           name == "MultiTrack";
}

// Only direct children are searched and the first match wins, so a placemark holding both a Point
// and a LineString counts as a line.
pugi::xml_node lineGeometry(pugi::xml_node placemark) {
    for (pugi::xml_node child = placemark.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && isLineGeometry(localName(child))) {
            return child;
        }
    }
    return {};
}

namespace {

// True only when the placemark's own line geometry is a gx shape; a MultiGeometry holding gx:Track
// parts does not make a timed twin for hasTimedTwin.
bool carriesTimes(pugi::xml_node placemark) {
    const std::string_view shape = localName(lineGeometry(placemark));
    return shape == "Track" || shape == "MultiTrack";
}

// A number of a point within -limit to limit; "" when it is one.
std::string numberInRange(const char* what, std::string_view text, double limit, double& value) {
    // The message of outOfRange is passed on unchanged. The optional from parseCellNumber is
    // dereferenced only after outOfRange found nothing wrong, so that check has to reject every
    // text parseCellNumber cannot read.
    if (std::string wrong = outOfRange(what, text, limit); !wrong.empty()) {
        return wrong;
    }
    value = *form::parseCellNumber(text, ".");
    return {};
}

// Reads "lng,lat[,alt]" (or "lng lat [alt]" with `separator` ' ').
std::string readTuple(std::string_view token, char separator, tracks::TrackPoint& point) {
    // Names and limits are indexed by the count of numbers already accepted. The first number is
    // checked as a longitude, the second as a latitude and the third as an altitude.
    constexpr const char* kNames[3] = {"longitude", "latitude", "altitude"};
    constexpr double kLimits[3] = {kMaxLongitude, kMaxLatitude, kMaxElevation};
    double numbers[3] = {0, 0, 0};
    std::size_t count = 0;
    // The loop stops after three numbers, so "8.5,47.3,410,9" reads longitude 8.5, latitude 47.3
    // and altitude 410, and the 9 is never looked at. The "from <= size" test lets the part after
    // the last separator be read.
    for (std::size_t from = 0; from <= token.size() && count < 3;) {
        std::size_t end = token.find(separator, from);
        end = end == std::string_view::npos ? token.size() : end;
        const std::string_view part = token.substr(from, end - from);
        from = end + 1;
        // Empty parts are skipped only for space-separated gx:coord text, where runs of spaces are
        // allowed. With commas, an empty part goes on to the range check.
        if (part.empty() && separator == ' ') {
            continue;
        }
        if (std::string wrong = numberInRange(kNames[count], part, kLimits[count], numbers[count]);
            !wrong.empty()) {
            return wrong + " in \"" + std::string(token) + "\"";
        }
        ++count;
    }
    // A lone number such as "8.5" is not a position.
    if (count < 2) {
        return "\"" + std::string(token) + "\" is not a longitude,latitude pair";
    }
    point.longitude = numbers[0];
    point.latitude = numbers[1];
    // A two-number tuple leaves point.elevation untouched.
    if (count == 3) {
        point.elevation = numbers[2];
    }
    return {};
}

}  // namespace

// Reads a "coordinates" text; on failure the message names the line of the bad tuple.
std::string readCoordinates(const std::string& path, pugi::xml_node coordinates,
                            std::vector<tracks::TrackPoint>& points) {
    // The text is copied into whole because text is only a view of it and must outlive the loop.
    // Tuples are split on any run of whitespace and appended to points, which may already hold
    // earlier segments of the same track.
    const std::string whole = elementText(coordinates);
    const std::string_view text = whole;
    for (std::size_t start = text.find_first_not_of(kSpace); start != std::string_view::npos;
         start = text.find_first_not_of(kSpace, start)) {
        // std::min turns npos for the last tuple into the end of the text.
        const std::size_t end = std::min(text.find_first_of(kSpace, start), text.size());
        tracks::TrackPoint point;
        if (std::string wrong = readTuple(text.substr(start, end - start), ',', point);
            !wrong.empty()) {
            // The newlines before the bad tuple give how many lines it lies below the element's
            // start. A bad tuple on the third line of the text has two newlines before it, so
            // placeOf gets 2.
            const auto linesBelow = std::count(text.begin(), text.begin() + start, '\n');
            return placeOf(path, coordinates, static_cast<std::size_t>(linesBelow)) + ": " + wrong;
        }
        points.push_back(point);
        // Resuming at end makes the next find_first_not_of skip the whitespace after this tuple.
        start = end;
    }
    return {};
}

namespace {

// The values of a gx:SimpleArrayData, in order; empty values stay empty.
std::string readArray(const std::string& path, pugi::xml_node array, double factor,
                      std::vector<std::optional<double>>& values) {
    // Only "value" children count, so other nodes between them do not shift the index. An empty
    // value adds an empty optional so value n stays with point n. Each number is multiplied by
    // factor, undoing the division in KmlTrackWriter::writeValues. One value that is not a number
    // fails the whole array, with the array's name attribute in the message.
    for (pugi::xml_node value = array.first_child(); value; value = value.next_sibling()) {
        if (value.type() != pugi::node_element || localName(value) != "value") {
            continue;
        }
        const std::string text = textOf(value);
        if (text.empty()) {
            values.emplace_back();
            continue;
        }
        const auto number = form::parseCellNumber(text, ".");
        if (!number) {
            return placeOf(path, value) + ": the " + array.attribute("name").value() + " \"" +
                   text + "\" is not a number";
        }
        values.emplace_back(*number * factor);
    }
    return {};
}

// Finds the first table entry with an alias equal to name, ignoring case. Empty aliases are
// skipped so they never match. The result points into kKmlChannels, or is null for a name no entry
// knows.
const KmlChannel* channelNamed(std::string_view name) {
    for (const KmlChannel& channel : kKmlChannels) {
        if (std::any_of(channel.names.begin(), channel.names.end(), [&](std::string_view known) {
                return !known.empty() && form::sameIgnoringCase(known, name);
            })) {
            return &channel;
        }
    }
    return nullptr;
}

// Gives the points of a gx:Track the values of the arrays of its
// ExtendedData that carry a known channel, value n to point n.
std::string readChannels(const std::string& path, pugi::xml_node track,
                         std::vector<tracks::TrackPoint>& points) {
    // A track without ExtendedData or SchemaData yields a null node here, so the loop runs no
    // times. Arrays of unknown name, and elements that are not SimpleArrayData, are skipped rather
    // than refused.
    const pugi::xml_node data = childNamed(childNamed(track, "ExtendedData"), "SchemaData");
    for (pugi::xml_node array = data.first_child(); array; array = array.next_sibling()) {
        const KmlChannel* channel = channelNamed(array.attribute("name").value());
        if (localName(array) != "SimpleArrayData" || channel == nullptr) {
            continue;
        }
        std::vector<std::optional<double>> values;
        if (std::string wrong = readArray(path, array, channel->factor, values); !wrong.empty()) {
            return wrong;
        }
        // Values beyond the last point are dropped, and points beyond the last value keep their
        // channel unset. The points here are all the gx:coord entries, placed or not, so the index
        // matches the value's position.
        for (std::size_t i = 0; i < values.size() && i < points.size(); ++i) {
            // The channel's pointer to member selects which TrackPoint field receives the value.
            points[i].*channel->value = values[i];
        }
    }
    return {};
}

// A gx:Track: its times, positions and the channels of its ExtendedData (as
// GPSBabel, phones and watches write them). A "gx:coord" without a position
// is left out with its time and values, and counted in `skipped`.
std::string readGxTrack(const std::string& path, pugi::xml_node track,
                        std::vector<tracks::TrackPoint>& points, SkippedPoints& skipped) {
    // Times and positions are collected in document order separately, so when and coord entries
    // may be interleaved; placed records which positions had text. For example, three whens and
    // coords A, "", C give all of size 3 and placed of true, false, true. Times and channels are
    // laid on all three by index, then only A and C reach points, with the first and third times.
    std::vector<std::optional<tracks::PointTime>> times;
    std::vector<tracks::TrackPoint> all;
    std::vector<bool> placed;
    for (pugi::xml_node child = track.first_child(); child; child = child.next_sibling()) {
        const std::string_view name = localName(child);
        if (name == "when") {
            const std::string text = textOf(child);
            times.push_back(xmlDateTime(text));
            // One unreadable time fails the whole track, not just its point.
            if (!times.back()) {
                return placeOf(path, child) + ": the time \"" + text + "\" is not a valid time";
            }
        } else if (name == "coord") {
            const std::string text = textOf(child);
            tracks::TrackPoint point;
            if (!text.empty()) {
                if (std::string wrong = readTuple(text, ' ', point); !wrong.empty()) {
                    return placeOf(path, child) + ": " + wrong;
                }
            } else {
                // The empty coord is still pushed below as a default point, so later indices stay
                // aligned with times and channel values.
                skipped.add(placeOf(path, child));
            }
            all.push_back(point);
            placed.push_back(!text.empty());
        }
    }
    // A track with no when at all is accepted and its points stay untimed; otherwise the counts
    // must match exactly.
    if (!times.empty() && times.size() != all.size()) {
        return placeOf(path, track) + ": the track has " + std::to_string(times.size()) +
               " times for " + std::to_string(all.size()) + " positions";
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        all[i].time = times[i];
    }
    // Channels are applied to all before unplaced entries are dropped, for the same alignment.
    if (std::string wrong = readChannels(path, track, all); !wrong.empty()) {
        return wrong;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (placed[i]) {
            points.push_back(all[i]);
        }
    }
    return {};
}

// Declared ahead because readLine and readParts call each other.
std::string readParts(const std::string& path, pugi::xml_node geometry,
                      std::vector<tracks::TrackPoint>& points, SkippedPoints& skipped, int depth);

// The points of a line geometry. Each LineString or gx:Track of a
// MultiGeometry or gx:MultiTrack is a segment of the one track.
std::string readLine(const std::string& path, pugi::xml_node geometry,
                     std::vector<tracks::TrackPoint>& points, SkippedPoints& skipped,
                     int depth = 0) {
    // first is the size of points before this geometry is read. When earlier segments are already
    // there and this one adds points, its first point is marked as starting a segment; a track's
    // first segment, at index 0, is never marked. A collection returns straight from readParts,
    // since each of its parts marks its own start through the nested readLine. A shape matching
    // none of these adds nothing and returns no error.
    const std::string_view shape = localName(geometry);
    const std::size_t first = points.size();
    std::string wrong;
    if (shape == "LineString") {
        wrong = readCoordinates(path, childNamed(geometry, "coordinates"), points);
    } else if (shape == "Track") {
        wrong = readGxTrack(path, geometry, points, skipped);
    } else if (shape == "MultiGeometry" || shape == "MultiTrack") {
        return readParts(path, geometry, points, skipped, depth);
    }
    if (first > 0 && points.size() > first) {
        points[first].startsSegment = true;
    }
    return wrong;
}

std::string readParts(const std::string& path, pugi::xml_node geometry,
                      std::vector<tracks::TrackPoint>& points, SkippedPoints& skipped, int depth) {
    // depth grows by one with each nested collection. At most kMaxGeometryDepth collections nest
    // before the read fails with a message, so recursion stays bounded.
    if (depth >= kMaxGeometryDepth) {
        return placeOf(path, geometry) + ": geometries are nested too deeply";
    }
    // Only the line geometries among the children are read, in order, and the first failing part
    // ends the read with its message.
    for (pugi::xml_node part = geometry.first_child(); part; part = part.next_sibling()) {
        if (part.type() == pugi::node_element && isLineGeometry(localName(part))) {
            if (std::string wrong = readLine(path, part, points, skipped, depth + 1);
                !wrong.empty()) {
                return wrong;
            }
        }
    }
    return {};
}

// The name of a placemark; GPSBabel names the line of each track "Path" in
// a folder of the track's name, which is then the name.
std::string placemarkName(pugi::xml_node placemark) {
    // A Folder named "Morning ride" holding a Placemark named "Path" gives "Morning ride". An
    // unnamed placemark in an unnamed folder gives "", and a placemark with any other name keeps
    // it.
    std::string name = textOf(childNamed(placemark, "name"));
    const pugi::xml_node parent = placemark.parent();
    if ((name.empty() || name == "Path") && localName(parent) == "Folder") {
        const std::string folderName = textOf(childNamed(parent, "name"));
        if (!folderName.empty()) {
            return folderName;
        }
    }
    return name;
}

// The first position of a line geometry, read without reading the rest.
std::optional<tracks::TrackPoint> firstPosition(pugi::xml_node geometry, int depth = 0) {
    // Only the first tuple of a LineString or the first coord of a gx:Track is read; if that one
    // is empty or bad, the result is empty even when later positions are fine. In a collection,
    // only the first line-geometry part is asked and its result is returned as is. Beyond
    // kMaxGeometryDepth the loop does not run and nothing is found.
    const std::string_view shape = localName(geometry);
    tracks::TrackPoint point;
    if (shape == "LineString") {
        const std::string whole = elementText(childNamed(geometry, "coordinates"));
        const std::string_view text = trimmedText(whole);
        const std::string_view first = text.substr(0, text.find_first_of(kSpace));
        return readTuple(first, ',', point).empty() ? std::optional(point) : std::nullopt;
    }
    if (shape == "Track") {
        return readTuple(textOf(childNamed(geometry, "coord")), ' ', point).empty()
                   ? std::optional(point)
                   : std::nullopt;
    }
    for (pugi::xml_node part = geometry.first_child(); part && depth < kMaxGeometryDepth;
         part = part.next_sibling()) {
        if (part.type() == pugi::node_element && isLineGeometry(localName(part))) {
            return firstPosition(part, depth + 1);
        }
    }
    return std::nullopt;
}

// Compares latitude and longitude only, within 1e-9 degrees; elevation and time are ignored. A
// missing start on either side means no match.
bool sameStart(pugi::xml_node line, pugi::xml_node twin) {
    const auto a = firstPosition(lineGeometry(line));
    const auto b = firstPosition(lineGeometry(twin));
    return a && b && std::abs(a->latitude - b->latitude) < 1e-9 &&
           std::abs(a->longitude - b->longitude) < 1e-9;
}

// A line with a gx:Track twin beside it (as this program writes tracks) or
// beside its folder (as GPSBabel writes them with its track option, the
// twin unnamed and the line named "Path"): the twin, of the same name or
// starting at the same place, is read in its place.
bool hasTimedTwin(pugi::xml_node placemark) {
    // A timed placemark never has a twin itself, so gx lines are always read. The twin may sit in
    // the same parent or, when that parent is a Folder, among that Folder's siblings. For example,
    // a Folder holding a LineString placemark and a gx:Track placemark of one name reads only the
    // second. Two untimed lines of one name are both kept.
    if (carriesTimes(placemark)) {
        return false;
    }
    const std::string name = placemarkName(placemark);
    const auto twinIn = [&](pugi::xml_node parent) {
        for (pugi::xml_node sibling : parent.children()) {
            if (sibling != placemark && localName(sibling) == "Placemark" &&
                carriesTimes(sibling) &&
                (placemarkName(sibling) == name || sameStart(placemark, sibling))) {
                return true;
            }
        }
        return false;
    };
    const pugi::xml_node parent = placemark.parent();
    // The grandparent is searched only through a Folder, so a line directly under Document checks
    // just its siblings.
    return twinIn(parent) || (localName(parent) == "Folder" && twinIn(parent.parent()));
}

}  // namespace

// A placemark with both a Point and a line geometry is a line, not a point.
bool isPointPlacemark(pugi::xml_node node) {
    return node.type() == pugi::node_element && localName(node) == "Placemark" &&
           childNamed(node, "Point") && !lineGeometry(node);
}

// Any line geometry directly under the placemark makes it a line.
bool isLinePlacemark(pugi::xml_node node) {
    return node.type() == pugi::node_element && localName(node) == "Placemark" &&
           lineGeometry(node);
}

// The Point placemarks of the folders beside a line: the named and timed
// points GPSBabel writes with each track and route.
std::vector<pugi::xml_node> pointsBeside(pugi::xml_node line) {
    // Collects the Point placemarks that are direct children of any Folder sibling of the line, in
    // document order across all such folders. Folder names are not checked and deeper folders are
    // not searched. This is the shape planKml writes: a line with a "Points" folder beside it.
    std::vector<pugi::xml_node> points;
    for (pugi::xml_node folder : line.parent().children()) {
        if (folder.type() == pugi::node_element && localName(folder) == "Folder") {
            for (pugi::xml_node child : folder.children()) {
                if (isPointPlacemark(child)) {
                    points.push_back(child);
                }
            }
        }
    }
    return points;
}

// Whether a Point placemark is one of the points of a line beside its folder.
bool belongsToLine(pugi::xml_node point) {
    const pugi::xml_node folder = point.parent();
    // Only a Folder named exactly "Points" qualifies, so POIs kept in folders of other names are
    // never taken for plan points.
    if (localName(folder) != "Folder" || textOf(childNamed(folder, "name")) != "Points") {
        return false;
    }
    // Any line placemark beside the folder is enough; it is not compared with the points.
    for (pugi::xml_node sibling : folder.parent().children()) {
        if (isLinePlacemark(sibling)) {
            return true;
        }
    }
    return false;
}

// A placemark without a TimeStamp holding a when has no time.
std::optional<tracks::PointTime> timeStamp(pugi::xml_node placemark) {
    const pugi::xml_node when = childNamed(childNamed(placemark, "TimeStamp"), "when");
    return when ? xmlDateTime(elementText(when)) : std::nullopt;
}

namespace {

// Gives an untimed line the times of its points beside it, when they are as
// many as its positions and all timed.
void takeTimesBeside(pugi::xml_node line, std::vector<tracks::TrackPoint>& points) {
    // A line with even one timed point is left alone, so times are never mixed. For example, 120
    // positions beside 120 points that all have TimeStamps get those times by index. With 119
    // points, or one point without a time, nothing changes, because all times are gathered before
    // any is assigned.
    if (std::any_of(points.begin(), points.end(),
                    [](const tracks::TrackPoint& p) { return p.time; })) {
        return;
    }
    const auto beside = pointsBeside(line);
    if (beside.size() != points.size()) {
        return;
    }
    std::vector<tracks::PointTime> times;
    for (pugi::xml_node point : beside) {
        const auto time = timeStamp(point);
        if (!time) {
            return;
        }
        times.push_back(*time);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].time = times[i];
    }
}

// A null result means the kml root was not found; callers then return status as rootNamed left it.
pugi::xml_node kmlRoot(const std::string& path, const pugi::xml_document& doc, ReadStatus& status) {
    return rootNamed(path, doc, "kml", "KML", status);
}

// The lines of the file that are read: every line placemark but those
// whose timed twin is read in their place.
std::vector<pugi::xml_node> linesOf(pugi::xml_node root) {
    // Lines are kept in document order at any depth. A placemark counts as a line only if one of
    // its direct children is a line geometry.
    std::vector<pugi::xml_node> lines;
    for (pugi::xml_node placemark : placemarksBelow(root)) {
        if (lineGeometry(placemark) && !hasTimedTwin(placemark)) {
            lines.push_back(placemark);
        }
    }
    return lines;
}

// Why a KML file gives no track: a file of links only says that they are not followed.
std::string withoutTracks(const std::string& path, pugi::xml_node root) {
    // find_node searches the whole tree below root, so a NetworkLink anywhere picks the longer
    // message.
    const bool links = root.find_node([](pugi::xml_node node) {
        return node.type() == pugi::node_element && localName(node) == "NetworkLink";
    });
    return links ? path +
                       " holds no track, only links to other files (NetworkLink), which are "
                       "not followed: open the files they name."
                 : path + " holds no track.";
}

// The text after the last "#png" names the type: "#png3" hands "3" to poiTypeNamed, matching the
// style ids poiKml writes. A styleUrl without "#png" gives no type.
std::optional<int> styledPoiType(pugi::xml_node placemark) {
    const std::string style = textOf(childNamed(placemark, "styleUrl"));
    const std::size_t at = style.rfind("#png");
    return at == std::string::npos ? std::nullopt : poiTypeNamed(style.substr(at + 4));
}

}  // namespace

// Places are read into the same sink before any line, with unread passed along to collect its
// messages for the warning. Lines are then read in linesOf order, each non-empty one sent as one
// track.
ReadStatus readTrackKml(const std::string& path, const pugi::xml_document& doc, TrackSink& sink) {
    ReadStatus status;
    const pugi::xml_node root = kmlRoot(path, doc, status);
    if (!root) {
        return status;
    }
    UnreadWaypoints unread;
    readKmlPlaces(path, root, sink, unread);
    int tracks = 0;
    SkippedPoints skipped;
    for (pugi::xml_node placemark : linesOf(root)) {
        // Lines that isRouteLine accepts are not read as tracks here.
        if (isRouteLine(placemark)) {
            continue;
        }
        std::vector<tracks::TrackPoint> points;
        const std::string name = placemarkName(placemark);
        // A failed geometry ends the whole read as Damaged, naming the track. Tracks already
        // handed to sink before it stay handed.
        if (std::string wrong = readLine(path, lineGeometry(placemark), points, skipped);
            !wrong.empty()) {
            return {ReadStatus::Kind::Damaged, wrong + " (track \"" + name + "\")."};
        }
        // A line with no positions gives no track and is not counted.
        if (points.empty()) {
            continue;
        }
        // Times from the points beside are taken only after the line is fully read, because they
        // are matched by count.
        takeTimesBeside(placemark, points);
        sink.beginTrack(name);
        for (const tracks::TrackPoint& point : points) {
            sink.point(point);
        }
        sink.endTrack();
        ++tracks;
    }
    // The status is replaced whole here. The warning is set afterwards, so it survives even an
    // Unusable result.
    if (tracks == 0) {
        status = {ReadStatus::Kind::Unusable, withoutTracks(path, root)};
    }
    status.warning = joinedLines({skipped.message(), unread.message()});
    return status;
}

// The file is parsed first, and a parse failure is returned without reading.
ReadStatus readTrackKml(const std::string& path, TrackSink& sink) {
    pugi::xml_document document;
    const ReadStatus status = parseXmlFile(path, document);
    return status.ok() ? readTrackKml(path, document, sink) : status;
}

// Plans go into a PlanSet made with room. Every line in linesOf becomes a plan, route lines and
// tracks alike, and a line with no positions still adds an empty plan.
PlanRead readPlanKml(const std::string& path, const pugi::xml_document& doc, int room) {
    PlanRead read{{}, PlanSet(room)};
    const pugi::xml_node root = kmlRoot(path, doc, read.status);
    if (!root) {
        return read;
    }
    SkippedPoints skipped;
    for (pugi::xml_node placemark : linesOf(root)) {
        std::vector<tracks::TrackPoint> points;
        const std::string name = placemarkName(placemark);
        if (std::string wrong = readLine(path, lineGeometry(placemark), points, skipped);
            !wrong.empty()) {
            read.status = {ReadStatus::Kind::Damaged, wrong + " (plan \"" + name + "\")."};
            return read;
        }
        // Point names are used only when there are exactly as many points beside as positions;
        // otherwise every point of the plan is unnamed. The times and elevations of the positions
        // are dropped.
        const auto beside = pointsBeside(placemark);
        std::vector<PlanPoint> planPoints;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::string pointName =
                beside.size() == points.size() ? textOf(childNamed(beside[i], "name")) : "";
            planPoints.push_back({pointName, points[i].latitude, points[i].longitude});
        }
        read.plans.add(name, planPoints);
    }
    // Unlike readTrackKml, a file without lines is not marked Unusable.
    read.status.warning = skipped.message();
    return read;
}

// Every Point placemark outside a plan's "Points" folder becomes a POI; number counts them from 1,
// so a bad one is reported as, say, "point 3". Only the first tuple of its coordinates is used,
// and a point with none makes the whole file Damaged.
PoiRead readPoiKml(const std::string& path, const pugi::xml_document& doc, int timeZoneHours,
                   sys_seconds readAt) {
    PoiRead read;
    const pugi::xml_node root = kmlRoot(path, doc, read.status);
    if (!root) {
        return read;
    }
    int number = 0;
    for (pugi::xml_node placemark : placemarksBelow(root)) {
        if (!isPointPlacemark(placemark) || belongsToLine(placemark)) {
            continue;
        }
        ++number;
        const pugi::xml_node coordinates =
            childNamed(childNamed(placemark, "Point"), "coordinates");
        std::vector<tracks::TrackPoint> points;
        std::string wrong = readCoordinates(path, coordinates, points);
        if (wrong.empty() && points.empty()) {
            wrong = placeOf(path, coordinates) + ": the point has no coordinates";
        }
        if (!wrong.empty()) {
            read.status = {ReadStatus::Kind::Damaged,
                           wrong + " (point " + std::to_string(number) + ")."};
            return read;
        }
        FilePoi poi{wholeSeconds(timeStamp(placemark)),
                    points[0].latitude,
                    points[0].longitude,
                    points[0].elevation,
                    styledPoiType(placemark),
                    textOf(childNamed(placemark, "name"))};
        if (!poi.time) {
            // The files of older versions name each POI by its time as shown.
            const auto shown = records::parsePoiTime(poi.name);
            const auto instant = shown ? records::poiInstant(*shown) : std::nullopt;
            if (instant) {
                // The time read from the name is shifted back by timeZoneHours; a name showing
                // 14:00 with timeZoneHours 2 gives 12:00.
                poi.time = *instant - hours(timeZoneHours);
            }
        }
        read.pois.add(poi, timeZoneHours, readAt);
    }
    // Zero counted points makes the file Unusable, including a file whose only points belong to
    // lines.
    if (number == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no point."};
    }
    return read;
}

}  // namespace tramor::files
