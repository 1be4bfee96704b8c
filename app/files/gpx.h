#pragma once

#include <chrono>
#include <cstdio>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/plans_and_pois.h"
#include "files/track_set.h"
#include "files/track_sink.h"
#include "form/string_grid.h"
#include "tracks/track_workspace.h"

namespace tramor::files {

// Writes tracks as GPX 1.1 as they are handed over, one "trk" each with a
// "trkseg" per segment: elevation and time where a point has them, heart
// rate, cadence, temperature and speed (in metres per second) in a Garmin
// TrackPointExtension v2 and power in a Garmin PowerExtension where it has
// them; and the waypoints and routes handed over with their names,
// descriptions, times, elevations and symbols. GPX puts every "wpt" before
// every "rte" and those before every "trk", while readers hand waypoints
// over in the order of their file (after the tracks, in some): so the
// waypoints and routes, which are few and small, are held in memory, and the
// tracks, which may be of any length, wait in a temporary file. finish()
// writes the document in its order.
class GpxTrackWriter : public TrackWriter {
  public:
    explicit GpxTrackWriter(std::ostream& out);
    ~GpxTrackWriter() override;
    GpxTrackWriter(const GpxTrackWriter&) = delete;
    GpxTrackWriter& operator=(const GpxTrackWriter&) = delete;

    void beginTrack(const std::string& name) override;
    void point(const tracks::TrackPoint& point) override;
    void endTrack() override;
    void waypoint(const FileWaypoint& waypoint) override;
    void route(const FileRoute& route) override;
    void finish() override;
    std::string error() const override { return error_; }

  private:
    void spill(std::string_view text);
    void copySpilledTracks();

    std::ostream& out_;
    std::string pointText_;
    std::string waypoints_;
    std::string routes_;
    std::FILE* tracks_ = nullptr;
    std::string error_;
};

// Plans as GPX routes, named points as route points.
pugi::xml_document planGpx(const std::vector<HeldPlan>& plans);
// POIs as GPX waypoints with their time, altitude and symbol.
pugi::xml_document poiGpx(const std::vector<FilePoi>& pois);

// Reads every "trk" of the file as it streams by into `sink`, the first
// point of each "trkseg" after the first marked as starting a segment; a
// "trkpt" without a position is left out and told in the status's warning.
// A file without a track with points is Unusable.
ReadStatus readTrackGpx(const std::string& path, TrackSink& sink);
// The same for a GPX text in memory.
ReadStatus readTrackGpxText(const std::string& path, std::string_view text, TrackSink& sink);

// Reads the routes as plans; a file without routes gives its tracks as plans.
PlanRead readPlanGpx(const std::string& path, const pugi::xml_document& document, int room);

// Reads the waypoints as POIs; one without a time gets `readAt`.
PoiRead readPoiGpx(const std::string& path, const pugi::xml_document& document, int timeZoneHours,
                   std::chrono::sys_seconds readAt);

}  // namespace tramor::files
