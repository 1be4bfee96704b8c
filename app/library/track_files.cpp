/*
 * Moves tracks between the library and track files. importTrackFile runs one library import, keyed
 * by the file's absolute normalised path, and reads any supported format into it.
 * writeStoredTracks loads each id in turn and passes its name, colour and points to a TrackSink.
 * exportTracks picks a writer from the output name, writes through writeFileAtomically with
 * writeStoredTracks as the source, and returns the first error that occurs.
 */
#include "library/track_files.h"

#include <filesystem>
#include <system_error>

#include "files/file_io.h"
#include "files/track_formats.h"
#include "tracks/track_info.h"

namespace tramor::library {

std::string writeStoredTracks(Library& library, const std::vector<std::int64_t>& ids,
                              files::TrackSink& sink) {
    for (const std::int64_t id : ids) {
        const Result<StoredTrack> track = library.track(id);
        if (!track.ok()) {
            // The walk stops at the first track the library cannot give, so any tracks before it
            // are already in the sink.
            return track.error;
        }
        sink.beginTrack(track.value.name);
        if (track.value.colour) {
            // The stored colour has its red and blue parts swapped before the sink receives it.
            sink.trackColour(tracks::swapRedAndBlue(*track.value.colour));
        }
        for (const tracks::TrackPoint& point : track.value.points) {
            sink.point(point);
        }
        sink.endTrack();
    }
    return {};
}

ImportResult importTrackFile(Library& library, const std::string& path, int timeZoneHours,
                             std::vector<std::string>& notices) {
    std::error_code ignored;
    // Normalising the path lets one file reach the library under one source however it was named.
    // Any error from absolute is ignored.
    const std::string source = std::filesystem::absolute(path, ignored).lexically_normal().string();
    return library.import(source, [&](files::TrackSink& sink) {
        return files::readTracksOf(path, timeZoneHours, sink, notices);
    });
}

std::string exportRefusal(const std::string& out) {
    return files::trackFormatToWrite(out) != nullptr
               ? std::string()
               : "cannot export tracks to " + out + ": they are written to " +
                     files::trackFormatsListed(files::Formats::Streamed) + " files.";
}

std::string exportTracks(Library& library, const std::vector<std::int64_t>& ids,
                         const std::string& out, const std::string& pushpinHost) {
    const files::TrackFormat* format = files::trackFormatToWrite(out);
    if (format == nullptr) {
        return exportRefusal(out);
    }
    std::string error;
    const std::string writeError = files::writeFileAtomically(out, [&](std::ostream& stream) {
        const std::unique_ptr<files::TrackWriter> writer =
            format->writer(stream, {out, pushpinHost});
        error = writeStoredTracks(library, ids, *writer);
        // finish runs even after a library error, so the writer can close what it has begun before
        // the file is discarded.
        writer->finish();
        if (error.empty()) {
            error = writer->error();
        }
        return error.empty();
    });
    // An error from the library or the writer takes precedence. Only when both are empty is
    // writeFileAtomically's own error, or success, returned.
    return error.empty() ? writeError : error;
}

}  // namespace tramor::library
