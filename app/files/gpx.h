#pragma once

#include <chrono>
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
// them. The header is written at once; finish() ends the document.
class GpxTrackWriter : public TrackWriter {
  public:
    explicit GpxTrackWriter(std::ostream& out);
    void beginTrack(const std::string& name) override;
    void point(const FilePoint& point) override;
    void endTrack() override;
    void finish() override;

  private:
    std::ostream& out_;
    std::string pointText_;
};

// Writes the GPX 1.1 text of every listed track as GpxTrackWriter does.
// Returns why a cell cannot be converted, empty when all were written.
std::string writeTrackGpx(std::ostream& out, const tracks::TrackWorkspace& store,
                          const form::StringGrid& gridTrackName, std::string_view decimalSeparator,
                          int timeZoneHours);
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
