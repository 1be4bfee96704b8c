#pragma once

#include <array>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/track_sink.h"
#include "files/waypoints.h"
#include "files/xml_stream.h"

namespace tramor::files {

// Takes the "wpt" and "rte" elements of a GPX file as they stream by, for
// the track reader: each waypoint is handed to the sink when it ends, each
// route when its last point has been read. A waypoint or route point whose
// values are not values is left out and counted; the rest go on.
class GpxPlaces {
  public:
    GpxPlaces(XmlStream& stream, TrackSink& sink) : stream_(stream), sink_(sink) {}

    // Whether the elements now streaming by are inside a "wpt" or "rte".
    bool inside() const { return kind_ != Kind::None; }
    // A "wpt" or "rte" at depth 2 (the root is 1), or an element inside one,
    // starts. Returns whether its children matter; `collect` becomes where
    // its text goes, or null.
    bool start(pugi::xml_node element, int depth, std::string*& collect);
    // The element at `depth` inside a "wpt" or "rte", or the one itself, ends.
    void end(int depth);

    int waypoints() const { return waypoints_; }
    int routes() const { return routes_; }
    std::string unreadMessage() const { return unread_.message(); }

  private:
    enum class Kind { None, Waypoint, Route };
    // The texts of a point that are read as values or kept as they are.
    enum class Text { Elevation, Time, Name, Description, Symbol, Count };

    void startPoint(pugi::xml_node element, int depth);
    bool startInPoint(std::string_view name, std::string*& collect);
    void endPoint();
    std::string readPoint(FileWaypoint& point);

    XmlStream& stream_;
    TrackSink& sink_;
    Kind kind_ = Kind::None;
    // The depth of the "wpt" or "rtept" being read; 0 outside one.
    int pointDepth_ = 0;
    std::size_t pointOffset_ = 0;
    std::string latitude_;
    std::string longitude_;
    std::array<std::string, static_cast<std::size_t>(Text::Count)> texts_;
    std::array<bool, static_cast<std::size_t>(Text::Count)> seen_{};
    FileRoute route_;
    bool routeNameSeen_ = false;
    bool routeDescriptionSeen_ = false;
    int waypoints_ = 0;
    int routes_ = 0;
    UnreadWaypoints unread_;
};

}  // namespace tramor::files
