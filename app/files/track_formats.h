#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/track_set.h"
#include "files/track_sink.h"

namespace tramor::files {

// What a writer needs beyond its stream: the file's name (KML names its
// document by it) and the host of the KML pushpin.
struct TrackWriteOptions {
    std::string path;
    std::string pushpinHost;
};

// One format tracks are read from or written to: the one place that maps a
// file to its reader and writer for the window, the converter, the
// statistics, the library and geotagging.
struct TrackFormat {
    std::string_view extension;  // lower case, without the dot
    std::string_view title;      // as file dialogs name it: "GPX Files"
    // Reads the tracks of the file into `sink`, times of the device's own
    // files taken as shown `timeZoneHours` ahead of UTC; what was left out
    // or lost goes to `notices`.
    ReadStatus (*read)(const std::string& path, int timeZoneHours, TrackSink& sink,
                       std::vector<std::string>& notices);
    // The writer of the format on a stream; null for a format that is only
    // read, or (the device's own) whose file is made from the whole set.
    std::unique_ptr<TrackWriter> (*writer)(std::ostream& out, const TrackWriteOptions& options);
    // Whether its files hold the waypoints and routes beside the tracks.
    bool keepsPlaces = false;
};

// The format a file is read as: the one its extension names; for a name
// without a known extension, the one its first bytes show. Null when neither
// tells one.
const TrackFormat* trackFormatToRead(const std::string& path);
// The format a file is written as, by its extension; null when none is written so.
const TrackFormat* trackFormatToWrite(const std::string& path);
// Whether the path names the device's own track file.
bool isNativeTrackPath(const std::string& path);

// Which formats of the table a list names: those read, those written, or
// those written as the tracks stream by (all but the device's own).
enum class Formats { Read, Written, Streamed };
// ".kml, .trk, .gpx, .kmz, .tcx and .fit"
std::string trackFormatsListed(Formats which);
// The filter of a file dialog: "KML Files|*.kml|Track Files|*.trk|...".
std::string trackFileFilter(Formats which);
// The patterns of all of them at once: "*.kml;*.trk;...".
std::string trackFilePatterns(Formats which);
// "<path> is not a track file: tracks are read from ..." for a file of no format read.
std::string notATrackFile(const std::string& path);
// "cannot write tracks to <path>: they are written to ..." for a file of no format written.
std::string noTrackWriterFor(const std::string& path);

// Reads the tracks of a file of any format read into `sink`. Returns why the
// file cannot be read, empty when it was; what was left out goes to `notices`.
std::string readTracksOf(const std::string& path, int timeZoneHours, TrackSink& sink,
                         std::vector<std::string>& notices);
// The same with the status, for the window's messages.
ReadStatus readTrackFormat(const std::string& path, int timeZoneHours, TrackSink& sink,
                           std::vector<std::string>& notices);

}  // namespace tramor::files
