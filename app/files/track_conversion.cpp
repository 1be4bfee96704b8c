#include "files/track_conversion.h"

#include <functional>

#include "files/file_io.h"
#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/kml.h"
#include "files/native_files.h"
#include "files/xml_files.h"

namespace tramor::files {

namespace {

// Counts what passes on to the writer.
class CountingSink : public TrackSink {
  public:
    CountingSink(TrackSink& next, TrackConversion& counts) : next_(next), counts_(counts) {}

    void beginTrack(const std::string& name) override {
        ++counts_.tracks;
        next_.beginTrack(name);
    }
    void trackColour(std::int32_t colour) override { next_.trackColour(colour); }
    void point(const FilePoint& point) override {
        ++counts_.points;
        next_.point(point);
    }
    void endTrack() override { next_.endTrack(); }
    void waypoint(const FileWaypoint& waypoint) override {
        ++counts_.waypoints;
        next_.waypoint(waypoint);
    }
    void route(const FileRoute& route) override {
        ++counts_.routes;
        next_.route(route);
    }

  private:
    TrackSink& next_;
    TrackConversion& counts_;
};

// Writes the output as the input is read, through a temporary file.
template <typename Writer, typename... Arguments>
void streamInto(const std::string& in, const std::string& out, int timeZoneHours,
                TrackConversion& conversion, Arguments&&... arguments) {
    std::string readError;
    const std::string writeError = writeFileAtomically(
        out,
        [&](std::ostream& stream) {
            Writer writer(stream, std::forward<Arguments>(arguments)...);
            CountingSink counting(writer, conversion);
            readError = readTracksOf(in, timeZoneHours, counting, conversion.notices);
            writer.finish();
            if (readError.empty()) {
                if constexpr (requires { writer.error(); }) {
                    readError = writer.error();
                }
            }
            return readError.empty();
        },
        NewFileSync::Deferred);
    conversion.error = readError.empty() ? writeError : readError;
}

void intoTrackFile(const std::string& in, const std::string& out, int timeZoneHours,
                   TrackConversion& conversion) {
    TrackSet set;
    TrackSetSink store(set, timeZoneHours);
    CountingSink counting(store, conversion);
    conversion.error = readTracksOf(in, timeZoneHours, counting, conversion.notices);
    if (!conversion.error.empty()) {
        return;
    }
    if (const std::string leftOut = tracks::leftOutMessage(set.leftOut, in); !leftOut.empty()) {
        conversion.notices.push_back(leftOut);
    }
    if (const std::string places =
            waypointsLeftOutMessage(conversion.waypoints, conversion.routes, in, ".trk file");
        !places.empty()) {
        conversion.notices.push_back(places);
    }
    const std::string content = trackFileContent(set);
    conversion.error = writeFileAtomically(
        out,
        [&content](std::ostream& stream) {
            stream.write(content.data(), static_cast<std::streamsize>(content.size()));
            return true;
        },
        NewFileSync::Deferred);
}

}  // namespace

std::string readTracksOf(const std::string& path, int timeZoneHours, TrackSink& sink,
                         std::vector<std::string>& notices) {
    if (isGpxPath(path) || isKmlPath(path)) {
        const ReadStatus status =
            isGpxPath(path) ? readTrackGpx(path, sink) : readTrackKml(path, sink);
        if (!status.warning.empty()) {
            notices.push_back(status.warning);
        }
        return status.detail;
    }
    const TrackFileRead read = readTrackFile(path);
    if (!read.status.ok()) {
        return read.status.detail;
    }
    for (const std::string& notice :
         {read.damage, tracks::leftOutMessage(read.tracks.leftOut, path)}) {
        if (!notice.empty()) {
            notices.push_back(notice);
        }
    }
    return writeTrackSet(read.tracks, timeZoneHours, sink);
}

TrackConversion convertTracks(const std::string& in, const std::string& out, int timeZoneHours,
                              const std::string& pushpinHost) {
    TrackConversion conversion;
    if (isGpxPath(out)) {
        streamInto<GpxTrackWriter>(in, out, timeZoneHours, conversion);
    } else if (isKmlPath(out)) {
        streamInto<KmlTrackWriter>(in, out, timeZoneHours, conversion, out, pushpinHost);
    } else {
        intoTrackFile(in, out, timeZoneHours, conversion);
    }
    return conversion;
}

}  // namespace tramor::files
