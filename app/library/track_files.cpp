#include "library/track_files.h"

#include <filesystem>
#include <system_error>

#include "files/file_io.h"
#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/kml.h"
#include "files/native_files.h"
#include "files/track_conversion.h"
#include "files/xml_files.h"
#include "stats/file_points.h"
#include "tracks/track_info.h"

namespace tramor::library {

namespace {

std::string readTracks(const std::string& path, int timeZoneHours, files::TrackSink& sink,
                       std::vector<std::string>& notices) {
    if (!files::isGpxPath(path) && !files::isKmlPath(path) &&
        files::sameExtension("trk", files::extensionOf(path)) != 0) {
        return path + " is not a track file: tracks are read from .trk, .kml and .gpx files.";
    }
    return files::readTracksOf(path, timeZoneHours, sink, notices);
}

}  // namespace

std::string writeStoredTracks(Library& library, const std::vector<std::int64_t>& ids,
                              files::TrackSink& sink) {
    for (const std::int64_t id : ids) {
        const Result<StoredTrack> track = library.track(id);
        if (!track.ok()) {
            return track.error;
        }
        sink.beginTrack(track.value.name);
        if (track.value.colour) {
            sink.trackColour(tracks::swapRedAndBlue(*track.value.colour));
        }
        for (const stats::TrackPoint& point : track.value.points) {
            sink.point(stats::filePointOf(point));
        }
        sink.endTrack();
    }
    return {};
}

ImportResult importTrackFile(Library& library, const std::string& path, int timeZoneHours,
                             std::vector<std::string>& notices) {
    std::error_code ignored;
    const std::string source = std::filesystem::absolute(path, ignored).lexically_normal().string();
    return library.import(source, [&](files::TrackSink& sink) {
        return readTracks(path, timeZoneHours, sink, notices);
    });
}

std::string exportTracks(Library& library, const std::vector<std::int64_t>& ids,
                         const std::string& out, const std::string& pushpinHost) {
    const bool gpx = files::isGpxPath(out);
    if (!gpx && !files::isKmlPath(out)) {
        return "cannot export tracks to " + out + ": they are written to .gpx and .kml files.";
    }
    std::string error;
    const std::string writeError = files::writeFileAtomically(out, [&](std::ostream& stream) {
        const auto write = [&](auto& writer) {
            error = writeStoredTracks(library, ids, writer);
            writer.finish();
            if (error.empty()) {
                error = writer.error();
            }
        };
        if (gpx) {
            files::GpxTrackWriter writer(stream);
            write(writer);
        } else {
            files::KmlTrackWriter writer(stream, out, pushpinHost);
            write(writer);
        }
        return error.empty();
    });
    return error.empty() ? writeError : error;
}

}  // namespace tramor::library
