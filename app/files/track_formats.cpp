/*
 * Maps track files to their readers and writers through one table of six formats, each giving an
 * extension, a dialog title, a read function, an optional stream writer and whether places are
 * kept. A file to be read is matched by its extension first, and by its first 1024 bytes only when
 * the extension is not in the table; a file to be written needs an extension whose format has a
 * writer. The same table, filtered by Formats, yields the extension lists, dialog filters and
 * patterns used in messages and dialogs. readTrackFormat dispatches to the matched reader and
 * turns a failed match into a Missing or Unusable status.
 */
#include "files/track_formats.h"

#include <array>

#include "files/file_io.h"
#include "files/fit.h"
#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/kml.h"
#include "files/kmz.h"
#include "files/native_files.h"
#include "files/tcx.h"

namespace tramor::files {

namespace {

void noticeIfAny(std::vector<std::string>& notices, const std::string& notice) {
    if (!notice.empty()) {
        notices.push_back(notice);
    }
}

// Reads the whole .trk file into a set first, passes its damage and left-out notices on, and then
// replays the set into the sink in the given time zone; a non-empty result from writeTrackSet
// becomes a Damaged status.
ReadStatus readNative(const std::string& path, int timeZoneHours, TrackSink& sink,
                      std::vector<std::string>& notices) {
    const TrackFileRead read = readTrackFile(path);
    if (!read.status.ok()) {
        return read.status;
    }
    noticeIfAny(notices, read.damage);
    noticeIfAny(notices, tracks::leftOutMessage(read.tracks.leftOut, path));
    if (std::string wrong = writeTrackSet(read.tracks, timeZoneHours, sink); !wrong.empty()) {
        return {ReadStatus::Kind::Damaged, wrong};
    }
    return {};
}

// The readers of the other formats need no time zone: their times are UTC.
template <ReadStatus (*Read)(const std::string&, TrackSink&)>
ReadStatus readUtc(const std::string& path, int, TrackSink& sink,
                   std::vector<std::string>& notices) {
    // These readers stream straight into the sink; their warning goes to the notices and the
    // status is returned as it is, failure included.
    const ReadStatus status = Read(path, sink);
    noticeIfAny(notices, status.warning);
    return status;
}

std::string fileHead(const std::string& path, std::size_t size) {
    const ReadableFile file(path);
    std::string head(size, '\0');
    // A file that cannot be opened, or a non-empty result from readChunk, gives an empty head.
    if (!file.ok() ||
        !readChunk(path, file, reinterpret_cast<std::uint8_t*>(head.data()), size).empty()) {
        return {};
    }
    head.resize(size);
    return head;
}

std::unique_ptr<TrackWriter> gpxWriter(std::ostream& out, const TrackWriteOptions&) {
    return std::make_unique<GpxTrackWriter>(out);
}

std::unique_ptr<TrackWriter> kmlWriter(std::ostream& out, const TrackWriteOptions& options) {
    return std::make_unique<KmlTrackWriter>(out, options.path, options.pushpinHost);
}

std::unique_ptr<TrackWriter> tcxWriter(std::ostream& out, const TrackWriteOptions&) {
    return std::make_unique<TcxTrackWriter>(out);
}

// Every track format, in the order the file dialogs show them.
const std::array<TrackFormat, 6> kTrackFormats = {{
    {"kml", "KML Files", readUtc<readTrackKml>, kmlWriter, true},
    {"trk", "Track Files", readNative, nullptr, false},
    {"gpx", "GPX Files", readUtc<readTrackGpx>, gpxWriter, true},
    {"kmz", "KMZ Files", readUtc<readTrackKmz>, nullptr, false},
    {"tcx", "TCX Files", readUtc<readTrackTcx>, tcxWriter, false},
    {"fit", "FIT Files", readUtc<readTrackFit>, nullptr, false},
}};

const TrackFormat* formatWithExtension(const std::string& path) {
    const std::string extension = extensionOf(path);
    for (const TrackFormat& format : kTrackFormats) {
        // A zero result from sameExtension is taken as a match, as in a three-way compare.
        if (sameExtension(format.extension, extension) == 0) {
            return &format;
        }
    }
    return nullptr;
}

const TrackFormat* formatNamed(std::string_view extension) {
    for (const TrackFormat& format : kTrackFormats) {
        if (format.extension == extension) {
            return &format;
        }
    }
    return nullptr;
}

// The first bytes of a file tell a FIT file, a zip archive (KMZ) and the
// root element of an XML document (GPX, KML, TCX); the device's own files
// have no mark.
const TrackFormat* formatShownBy(const std::string& path) {
    const std::string head = fileHead(path, 1024);
    const std::string_view text = head;
    // FIT is tested first and then the zip signature, so a binary file is settled before any text
    // search; the XML roots are looked for anywhere in the head, in the order gpx, kml, tcx, and
    // the first one found wins.
    if (looksLikeFit({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()})) {
        return formatNamed("fit");
    }
    if (text.starts_with("PK\x03\x04")) {
        return formatNamed("kmz");
    }
    for (const auto& [root, extension] : {std::pair{"<gpx", "gpx"}, std::pair{"<kml", "kml"},
                                          std::pair{"<TrainingCenterDatabase", "tcx"}}) {
        if (text.find(root) != std::string_view::npos) {
            return formatNamed(extension);
        }
    }
    return nullptr;
}

bool isNative(const TrackFormat& format) {
    return format.extension == "trk";
}

std::vector<const TrackFormat*> formatsOf(Formats which) {
    std::vector<const TrackFormat*> chosen;
    for (const TrackFormat& format : kTrackFormats) {
        const bool streamed = format.writer != nullptr;
        // Read takes every format; Streamed takes only those with a writer (kml, gpx, tcx);
        // Written adds the device's own format to those, even though its writer is null.
        if (which == Formats::Read || streamed || (which == Formats::Written && isNative(format))) {
            chosen.push_back(&format);
        }
    }
    return chosen;
}

}  // namespace

const TrackFormat* trackFormatToRead(const std::string& path) {
    // A known extension decides even when the content disagrees; the content is looked at only for
    // other names.
    const TrackFormat* format = formatWithExtension(path);
    return format != nullptr ? format : formatShownBy(path);
}

const TrackFormat* trackFormatToWrite(const std::string& path) {
    const TrackFormat* format = formatWithExtension(path);
    // Formats without a writer (trk, kmz, fit) give null here, so the device's own file is never
    // written through this path.
    return format != nullptr && format->writer != nullptr ? format : nullptr;
}

bool isNativeTrackPath(const std::string& path) {
    const TrackFormat* format = formatWithExtension(path);
    return format != nullptr && isNative(*format);
}

std::string trackFormatsListed(Formats which) {
    const std::vector<const TrackFormat*> formats = formatsOf(which);
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // With Formats::Streamed the steps add ".kml", ", .gpx" and " and .tcx", giving ".kml,
        // .gpx and .tcx"; a single format gets no separator.
        text += i == 0 ? "." : i + 1 == formats.size() ? " and ." : ", .";
        text += formats[i]->extension;
    }
    return text;
}

std::string trackFileFilter(Formats which) {
    std::string filter;
    for (const TrackFormat* format : formatsOf(which)) {
        // Title and pattern pairs are joined by bars: Streamed gives "KML Files|*.kml|GPX
        // Files|*.gpx|TCX Files|*.tcx".
        filter += (filter.empty() ? "" : "|") + std::string(format->title) + "|*." +
                  std::string(format->extension);
    }
    return filter;
}

std::string trackFilePatterns(Formats which) {
    std::string patterns;
    for (const TrackFormat* format : formatsOf(which)) {
        patterns += (patterns.empty() ? "*." : ";*.") + std::string(format->extension);
    }
    return patterns;
}

std::string notATrackFile(const std::string& path) {
    return path + " is not a track file: tracks are read from " +
           trackFormatsListed(Formats::Read) + " files.";
}

std::string noTrackWriterFor(const std::string& path) {
    return "cannot write tracks to " + path + ": they are written to " +
           trackFormatsListed(Formats::Written) + " files.";
}

ReadStatus readTrackFormat(const std::string& path, int timeZoneHours, TrackSink& sink,
                           std::vector<std::string>& notices) {
    if (const TrackFormat* format = trackFormatToRead(path)) {
        return format->read(path, timeZoneHours, sink, notices);
    }
    // When no format is found, existence decides the kind, so a missing file of unknown extension
    // is reported as missing rather than as the wrong kind.
    if (!ReadableFile(path).exists) {
        return {ReadStatus::Kind::Missing, path + " does not exist."};
    }
    return {ReadStatus::Kind::Unusable, notATrackFile(path)};
}

std::string readTracksOf(const std::string& path, int timeZoneHours, TrackSink& sink,
                         std::vector<std::string>& notices) {
    // Only the detail is passed on; an Ok status carries an empty detail, and warnings have
    // already gone to the notices inside the readers.
    return readTrackFormat(path, timeZoneHours, sink, notices).detail;
}

}  // namespace tramor::files
