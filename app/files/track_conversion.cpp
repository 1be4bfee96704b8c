/*
 * Converts a track file into another format. When the output format has a writer, points flow from
 * the reader through a CountingSink straight into that writer, inside an atomic file write. For
 * the native track format, everything is first read into a TrackSet and written out whole. Both
 * paths count tracks, points, waypoints and routes in the TrackConversion and gather notices about
 * what the output leaves out. A reading error is reported in preference to a writing one.
 */
#include "files/track_conversion.h"

#include "files/file_io.h"
#include "files/native_files.h"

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
    // Colours pass on without being counted.
    void trackColour(std::int32_t colour) override { next_.trackColour(colour); }
    void point(const tracks::TrackPoint& point) override {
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

void noticeIfAny(TrackConversion& conversion, const std::string& notice) {
    if (!notice.empty()) {
        conversion.notices.push_back(notice);
    }
}

// Writes the output as the input is read, through a temporary file.
void streamInto(const std::string& in, const std::string& out, const TrackFormat& format,
                int timeZoneHours, const std::string& pushpinHost, TrackConversion& conversion) {
    std::string readError;
    const std::string writeError = writeFileAtomically(
        out,
        [&](std::ostream& stream) {
            // The writer is made inside the callback so that it writes to the stream
            // writeFileAtomically provides.
            const std::unique_ptr<TrackWriter> writer = format.writer(stream, {out, pushpinHost});
            CountingSink counting(*writer, conversion);
            // Reading drives the writer through `counting`, so points are written as they are read
            // rather than held together.
            readError = readTracksOf(in, timeZoneHours, counting, conversion.notices);
            // finish() runs even after a read error; the callback's false result then tells
            // writeFileAtomically that the output failed.
            writer->finish();
            if (readError.empty()) {
                // A writer's own error is taken only when reading succeeded.
                readError = writer->error();
            }
            for (std::string& notice : writer->notices()) {
                conversion.notices.push_back(std::move(notice));
            }
            // The waypoint and route counts come from CountingSink, so a format that cannot keep
            // them gets a notice with how many were dropped.
            if (!format.keepsPlaces) {
                noticeIfAny(conversion,
                            waypointsLeftOutMessage(conversion.waypoints, conversion.routes, in,
                                                    "." + std::string(format.extension) + " file"));
            }
            return readError.empty();
        },
        NewFileSync::Deferred);
    // The read error, when there is one, wins over the write's.
    conversion.error = readError.empty() ? writeError : readError;
}

void intoTrackFile(const std::string& in, const std::string& out, int timeZoneHours,
                   TrackConversion& conversion) {
    // The native file is built from the whole set, so every track is held in memory before
    // writing.
    TrackSet set;
    TrackSetSink store(set, timeZoneHours);
    CountingSink counting(store, conversion);
    conversion.error = readTracksOf(in, timeZoneHours, counting, conversion.notices);
    // A read error returns before any output file is written.
    if (!conversion.error.empty()) {
        return;
    }
    noticeIfAny(conversion, tracks::leftOutMessage(set.leftOut, in));
    noticeIfAny(conversion,
                waypointsLeftOutMessage(conversion.waypoints, conversion.routes, in, ".trk file"));
    // The content is built before the atomic write, so the callback only copies bytes and always
    // reports success.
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

TrackConversion convertTracks(const std::string& in, const std::string& out, int timeZoneHours,
                              const std::string& pushpinHost) {
    TrackConversion conversion;
    // A format with a writer is chosen before the native track format, and any other output path
    // gets noTrackWriterFor's error.
    if (const TrackFormat* format = trackFormatToWrite(out)) {
        streamInto(in, out, *format, timeZoneHours, pushpinHost, conversion);
    } else if (isNativeTrackPath(out)) {
        intoTrackFile(in, out, timeZoneHours, conversion);
    } else {
        conversion.error = noTrackWriterFor(out);
    }
    return conversion;
}

}  // namespace tramor::files
