// tramor convert: tracks, plans and POIs between the program's file formats,
// and raw device images read into them, with the window's readers and writers.
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/headless_form.h"
#include "files/file_io.h"
#include "files/kml.h"
#include "files/track_conversion.h"
#include "files/track_formats.h"

namespace tramor::cli {

namespace {

struct ConvertOptions {
    std::string in;
    std::string out;
    std::string from;  // a raw device image; empty for a file
    int timeZoneHours = 0;
};

// The raw device images --from reads, and the kind each holds.
const std::pair<const char*, Kind> kImages[] = {
    {"track-image", Kind::Tracks}, {"logger-dump", Kind::Tracks}, {"plan-image", Kind::Plans},
    {"poi-region", Kind::Pois},    {"poi-records", Kind::Pois},
};

// --from decides first; otherwise a .rte file at either end makes plans and a .wpt makes POIs, so
// in.kml with out.rte converts plans, and anything else is tracks.
Kind kindOf(const ConvertOptions& options) {
    for (const auto& [image, kind] : kImages) {
        if (options.from == image) {
            return kind;
        }
    }
    if (files::hasExtension(options.out, "rte") || files::hasExtension(options.in, "rte")) {
        return Kind::Plans;
    }
    if (files::hasExtension(options.out, "wpt") || files::hasExtension(options.in, "wpt")) {
        return Kind::Pois;
    }
    return Kind::Tracks;
}

// Reads a raw device image into the form; false with the form's message when it cannot.
bool readImage(TfmMain& fm, const ConvertOptions& options) {
    // The file's bytes go into the device buffer first; the decoders below read from there.
    if (!fm.readIntoDeviceBuffer(options.in)) {
        return false;
    }
    // The last branch handles poi-records, the only value left after the --from check.
    if (options.from == "track-image") {
        fm.decodeTrackImage();
    } else if (options.from == "logger-dump") {
        fm.decodeLoggerDump();
    } else if (options.from == "plan-image") {
        fm.addPlanImage();
    } else if (options.from == "poi-region") {
        fm.decodePoiDirectory();
    } else {
        fm.decodePoiRecords();
    }
    return true;
}

// Tracks stream from the reader to the writer, without the main form.
int convertTracks(const ConvertOptions& options) {
    // Tracks from files bypass the Session and its form, read and written point by point; each
    // notice is a warning and only the error makes the call fail.
    const files::TrackConversion conversion = files::convertTracks(
        options.in, options.out, options.timeZoneHours, files::KmlIconHosts{}.international);
    for (const std::string& notice : conversion.notices) {
        std::cerr << "tramor: warning: " << oneLine(notice) << "\n";
    }
    return conversion.error.empty() ? 0 : fail(conversion.error);
}

int convert(const ConvertOptions& options) {
    const Kind kind = kindOf(options);
    // A raw image has no extension to check, so its name is passed empty.
    refuseOtherKinds(kind, options.from.empty() ? options.in : std::string(), options.out);
    // Only track files stream; plans, POIs and every raw image go through the headless form.
    if (kind == Kind::Tracks && options.from.empty()) {
        return convertTracks(options);
    }
    Session session(options.timeZoneHours);
    TfmMain& fm = session.fm;
    // Plans are held as a list, so every plan of the input reaches the output.
    fm.gridPlanName.setEnabled(true);
    fm.process.linkState = 0x83;
    // Trouble on either path shows in the dialog message, which is checked after both.
    if (!options.from.empty()) {
        if (!readImage(fm, options)) {
            return fail(session.dialogs.message);
        }
    } else {
        openFile(session, kind, options.in);
    }
    if (!session.dialogs.message.empty()) {
        return fail(session.dialogs.message);
    }
    // Reading may succeed and still leave nothing of this kind, which is a failure too.
    if (!holdsSomething(fm, kind)) {
        return fail(options.in + " holds nothing to convert.");
    }
    return saveFile(session, kind, options.out);
}

std::string formatsText() {
    // The track line lists what the track readers and writers report, so it follows them; the
    // other lines are fixed text.
    return "Converts tracks, route plans and POIs between the file formats of the Tramor "
           "companion, choosing the formats by the files' extensions:\n"
           "  tracks  " +
           files::trackFormatsListed(files::Formats::Read) + " -> " +
           files::trackFormatsListed(files::Formats::Written) +
           "\n"
           "  plans   .rte, .kml, .gpx -> .rte, .kml, .gpx\n"
           "  POIs    .wpt, .kml, .gpx -> .wpt, .kml, .gpx\n"
           "A .kml or .gpx input holds tracks unless OUT is a .rte file (its lines or routes "
           "become plans) or a .wpt file (its points or waypoints become POIs). Tracks are "
           "converted as they are read, point by point: GPX, KML and TCX files of any size "
           "keep every track and point. A .trk file holds at most 64 tracks and 32769 "
           "points, and the program at most 50 plans and 50 POIs; what goes beyond is left "
           "out with a warning on standard error.";
}

}  // namespace

void addConvertCommand(CommandLine& line, int systemTimeZoneHours) {
    // The options live in a shared pointer that the action captures, because CLI11 writes into
    // these fields during parsing, after this function has returned.
    auto options = std::make_shared<ConvertOptions>();
    // Set before --tz is registered, so a call without --tz keeps the system's zone.
    options->timeZoneHours = systemTimeZoneHours;
    CLI::App& command =
        line.add(line.root(), "convert", "Converts tracks, plans and POIs between file formats",
                 formatsText(),
                 "expected: tramor convert IN OUT, tramor download WHAT OUT or "
                 "tramor upload WHAT IN (see tramor --help)",
                 [options] { return convert(*options); });
    // Positional: the first free word is IN, the second OUT; both must be given or the convert
    // wrong-call sentence is told.
    command.add_option("IN", options->in, "the file (or raw device image) read")->required();
    command.add_option("OUT", options->out, "the file written")->required();
    std::vector<std::string> images;
    // The --from choices come from kImages, so the check and readImage's dispatch agree on the
    // names.
    for (const auto& [image, kind] : kImages) {
        images.emplace_back(image);
    }
    command
        .add_option("--from", options->from,
                    "read IN as a raw device image instead of a file: track-image (the track "
                    "region, 0x80000 bytes), logger-dump (the serial logger's track dump), "
                    "plan-image (a plan image of either format), poi-region (the POI region with "
                    "its directory, 0x10000 bytes) or poi-records (flat POI records)")
        ->option_text("KIND")
        ->check(oneOf("--from", images));
    addTimeZone(command, options->timeZoneHours,
                "the time zone of shown times, -12 to +12 (default: the system's)");
}

}  // namespace tramor::cli
