/*
 * Follows the streamed children of "wpt" and "rte" elements by depth. start records a point's
 * position attributes and points `collect` at the buffer for the first "ele", "time", "name",
 * "desc" or "sym" child. end turns a finished point into a FileWaypoint and hands it to the sink
 * or adds it to the current route. A route is handed on when its element ends, if it holds points.
 * A point whose values fail goes to unread_ with the line where it began. Each start must be
 * paired with an end at the same depth.
 */
#include "files/gpx_places.h"

#include "files/point_values.h"
#include "files/xml_text.h"

namespace tramor::files {

namespace {

// The children of a waypoint or route point that are read, under their GPX names.
constexpr std::array<std::string_view, 5> kPointTexts = {"ele", "time", "name", "desc", "sym"};

}  // namespace

bool GpxPlaces::start(pugi::xml_node element, int depth, std::string*& collect) {
    const std::string_view name = element.name();
    collect = nullptr;
    if (depth == 2) {
        // Any element other than "wpt" at depth 2 is taken as a route, so the caller passes only
        // "wpt" and "rte" here.
        kind_ = name == "wpt" ? Kind::Waypoint : Kind::Route;
        if (kind_ == Kind::Waypoint) {
            ++waypoints_;
            startPoint(element, depth);
        } else {
            ++routes_;
            route_ = {};
            routeNameSeen_ = false;
            routeDescriptionSeen_ = false;
        }
        return true;
    }
    // Inside a point only direct children are read; deeper elements get no collector.
    if (pointDepth_ != 0) {
        return depth == pointDepth_ + 1 && startInPoint(name, collect);
    }
    if (kind_ != Kind::Route || depth != 3) {
        return false;
    }
    if (name == "rtept") {
        startPoint(element, depth);
        return true;
    }
    // The flag is chosen before the name is checked. For a name other than "name" or "desc", the
    // condition below fails and the flag is untouched.
    bool& seen = name == "name" ? routeNameSeen_ : routeDescriptionSeen_;
    if ((name == "name" || name == "desc") && !seen) {
        seen = true;
        collect = name == "name" ? &route_.name : &route_.description;
        return true;
    }
    return false;
}

void GpxPlaces::end(int depth) {
    // A point ends before the depth-2 check, so a "wpt" is handed over first and kind_ is reset
    // after.
    if (depth == pointDepth_) {
        endPoint();
        pointDepth_ = 0;
    }
    if (depth != 2) {
        return;
    }
    // A route whose points all failed is not handed on, though routes_ already counted it.
    if (kind_ == Kind::Route && !route_.points.empty()) {
        route_.name = std::string(trimmedText(route_.name));
        route_.description = std::string(trimmedText(route_.description));
        sink_.route(route_);
    }
    kind_ = Kind::None;
}

void GpxPlaces::startPoint(pugi::xml_node element, int depth) {
    pointDepth_ = depth;
    // Kept so a fault can name the line where the point began.
    pointOffset_ = stream_.offset();
    latitude_ = element.attribute("lat").value();
    longitude_ = element.attribute("lon").value();
    for (std::string& text : texts_) {
        text.clear();
    }
    seen_.fill(false);
}

// The first element of a kind counts, as in a document read whole.
bool GpxPlaces::startInPoint(std::string_view name, std::string*& collect) {
    for (std::size_t t = 0; t < kPointTexts.size(); ++t) {
        if (name == kPointTexts[t] && !seen_[t]) {
            seen_[t] = true;
            collect = &texts_[t];
            return true;
        }
    }
    return false;
}

std::string GpxPlaces::readPoint(FileWaypoint& waypoint) {
    // A missing position gets its own message before readPosition sees the text.
    if (trimmedText(latitude_).empty() || trimmedText(longitude_).empty()) {
        return "a point without a position";
    }
    tracks::TrackPoint point;
    std::string wrong = readPosition(latitude_, longitude_, point);
    if (wrong.empty()) {
        wrong = readOptionalNumber(texts_[static_cast<std::size_t>(Text::Elevation)], "elevation",
                                   kMaxElevation, waypoint.elevation);
    }
    if (wrong.empty()) {
        wrong = readOptionalTime(texts_[static_cast<std::size_t>(Text::Time)], waypoint.time);
    }
    // Filled even when a value failed; endPoint then drops the waypoint anyway.
    waypoint.latitude = point.latitude;
    waypoint.longitude = point.longitude;
    const auto kept = [this](Text text) {
        return std::string(trimmedText(texts_[static_cast<std::size_t>(text)]));
    };
    waypoint.name = kept(Text::Name);
    waypoint.description = kept(Text::Description);
    waypoint.symbol = kept(Text::Symbol);
    return wrong;
}

void GpxPlaces::endPoint() {
    FileWaypoint waypoint;
    // The failed point is left out and its message added to unread_. Reading goes on with the next
    // point.
    if (const std::string wrong = readPoint(waypoint); !wrong.empty()) {
        unread_.add(stream_.path() + ", line " + std::to_string(stream_.lineAt(pointOffset_)) +
                    ": " + wrong);
        return;
    }
    if (kind_ == Kind::Waypoint) {
        sink_.waypoint(waypoint);
    } else {
        route_.points.push_back(std::move(waypoint));
    }
}

}  // namespace tramor::files
