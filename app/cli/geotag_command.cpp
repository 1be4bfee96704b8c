#include "cli/geotag_command.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "files/track_conversion.h"
#include "form/number_text.h"
#include "geotag/geotag_plan.h"
#include "geotag/plan_text.h"
#include "platform/exiv2_photos.h"

namespace tramor::cli {

namespace {

constexpr const char* kGeotagUsage =
    "usage: tramor geotag PHOTOS... --track FILE... [--camera-tz HOURS] [--offset SECONDS]\n"
    "                     [--max-gap SECONDS] [--dry-run] [--overwrite] [--backup] [--tz HOURS]\n"
    "                     [--sidecar | --sidecar-only]\n"
    "       tramor geotag PHOTOS... --remove [--backup]\n"
    "\n"
    "Puts the places of the tracks into the photos. A photo's capture time\n"
    "(DateTimeOriginal with SubSecTimeOriginal, in the zone of OffsetTimeOriginal\n"
    "when the photo holds one, otherwise in the camera's zone) with the camera\n"
    "clock corrected is looked up on the tracks of the files (.trk, .kml, .gpx):\n"
    "the position between the two track points around it, and its altitude, are\n"
    "written as the photo's GPS tags with the GPS date and time and the datum\n"
    "WGS-84; GPS tags it held before are removed. The new photo is read back\n"
    "before it replaces the old one: when anything but its GPS tags would change\n"
    "(maker notes, other tags, XMP, previews, the image), it is not written and\n"
    "stays byte for byte as it was.\n"
    "A photo is skipped, with the reason, when it holds a position already, when\n"
    "it was taken outside the tracks or between two of them, or when the nearest\n"
    "track point is further away in time than the maximum gap. A photo changed\n"
    "since it was read is read and placed again before it is written.\n"
    "\n"
    "options:\n"
    "  --track FILE       a track file; give one --track for each file\n"
    "  --camera-tz HOURS  the camera's time zone, -12 to +12 (default: the system's)\n"
    "  --offset SECONDS   added to the camera's clock to make it agree with the\n"
    "                     logger's: -30 when the camera was 30 s fast\n"
    "  --max-gap SECONDS  the farthest the nearest track point may be (default 120)\n"
    "  --dry-run          prints what would be placed and writes nothing\n"
    "  --overwrite        replaces a position a photo holds already\n"
    "  --backup           keeps each photo as it was, as PHOTO.bak\n"
    "  --tz HOURS         the time zone of the times of .trk files (default: the system's)\n"
    "  --sidecar          writes into an XMP sidecar (PHOTO.xmp) where the photo cannot\n"
    "                     take the position safely: raw files, TIFF, HEIC, and photos\n"
    "                     whose check refuses the write\n"
    "  --sidecar-only     writes every position into the sidecar, never into a photo\n"
    "  --remove           takes the GPS tags off the photos and their sidecars\n"
    "\n"
    "An existing sidecar keeps its other properties; a position in a sidecar counts\n"
    "as the photo's.\n"
    "\n"
    "Exit status: 0 when every placed photo was written, 1 when a photo or a track\n"
    "file could not be read or a photo could not be written, 2 for a wrong call.\n";

struct GeotagOptions {
    std::vector<std::string> photos;
    std::vector<std::string> tracks;
    geotag::GeotagSettings settings;
    int timeZoneHours = 0;
    bool dryRun = false;
    bool backup = false;
    bool remove = false;
};

// A century: far beyond any camera clock or gap, well within the range of times.
constexpr std::int64_t kMostSeconds = 3155760000;

// A whole number of seconds from `least` to a century; nullopt with `error`
// set when it is none.
std::optional<std::chrono::seconds> secondsOption(const std::string& option,
                                                  const std::string& value, std::int64_t least,
                                                  std::string& error) {
    const auto number = form::parseCellInteger(value);
    if (!number || *number < least || *number > kMostSeconds) {
        error = option + " takes whole seconds from " + std::to_string(least) + " to " +
                std::to_string(kMostSeconds) + ", not \"" + value + "\"";
        return std::nullopt;
    }
    return std::chrono::seconds(*number);
}

// Keeps a parsed option's value; false when there is none.
template <typename Value>
bool keep(const std::optional<Value>& value, Value& target) {
    if (value) {
        target = *value;
    }
    return value.has_value();
}

bool takesValue(const std::string& arg) {
    return arg == "--track" || arg == "--camera-tz" || arg == "--offset" || arg == "--max-gap" ||
           arg == "--tz";
}

// Applies the option `arg` with its `value`; false with `error` set for a wrong one.
bool applyValueOption(const std::string& arg, const std::string& value, GeotagOptions& options,
                      std::string& error) {
    if (arg == "--track") {
        options.tracks.push_back(value);
        return true;
    }
    if (arg == "--tz") {
        return keep(timeZoneOption(value, error, arg), options.timeZoneHours);
    }
    if (arg == "--camera-tz") {
        const auto hours = timeZoneOption(value, error, arg);
        if (hours) {
            options.settings.cameraZone = std::chrono::hours(*hours);
        }
        return hours.has_value();
    }
    if (arg == "--max-gap") {
        return keep(secondsOption(arg, value, 0, error), options.settings.maxGap);
    }
    return keep(secondsOption(arg, value, -kMostSeconds, error), options.settings.cameraOffset);
}

// The options after "geotag"; nullopt with `error` set for a wrong call.
std::optional<GeotagOptions> parseGeotag(const std::vector<std::string>& args, int systemZone,
                                         std::string& error) {
    GeotagOptions options;
    options.timeZoneHours = systemZone;
    options.settings.cameraZone = std::chrono::hours(systemZone);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (takesValue(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            if (!applyValueOption(arg, args[++i], options, error)) {
                return std::nullopt;
            }
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--overwrite") {
            options.settings.overwrite = true;
        } else if (arg == "--backup") {
            options.backup = true;
        } else if (arg == "--sidecar" || arg == "--sidecar-only") {
            options.settings.destination = arg == "--sidecar" ? geotag::Destination::PhotoOrSidecar
                                                              : geotag::Destination::Sidecar;
        } else if (arg == "--remove") {
            options.remove = true;
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            options.photos.push_back(arg);
        }
    }
    if (options.photos.empty() || options.tracks.empty() == !options.remove) {
        error =
            "expected: tramor geotag PHOTOS... --track FILE... or tramor geotag PHOTOS... "
            "--remove (see tramor geotag --help)";
        return std::nullopt;
    }
    return options;
}

// The tracks of all the files; nullopt when one cannot be read (told on standard error).
std::optional<geotag::TrackTimeline> readTracks(const GeotagOptions& options) {
    geotag::TrackPointSink sink;
    for (const std::string& file : options.tracks) {
        std::vector<std::string> notices;
        const std::string failure = files::readTracksOf(file, options.timeZoneHours, sink, notices);
        for (const std::string& notice : notices) {
            std::cerr << "tramor: warning: " << oneLine(notice) << "\n";
        }
        if (!failure.empty()) {
            std::cerr << "tramor: " << oneLine(failure) << "\n";
            return std::nullopt;
        }
    }
    return geotag::TrackTimeline(std::move(sink.tracks));
}

std::string planLine(const geotag::PhotoPlan& plan) {
    const std::string replanned =
        plan.replanned ? " (it had changed since it was read, and was placed again)" : "";
    if (!plan.writeError.empty()) {
        return plan.path + ": not written: " + oneLine(plan.writeError) + replanned;
    }
    if (plan.outcome != geotag::Outcome::Placed) {
        return plan.path + ": skipped: " + oneLine(plan.reason) + replanned;
    }
    std::string line = plan.path + ": placed at " + geotag::positionText(*plan.position);
    if (plan.intoSidecar) {
        line += ", into its sidecar " + platform::sidecarPath(plan.path);
        if (!plan.sidecarWhy.empty()) {
            line += " (the photo itself was not written: " + oneLine(plan.sidecarWhy) + ")";
        }
    }
    return line + replanned;
}

int removePositions(const GeotagOptions& options) {
    platform::Exiv2Photos metadata;
    std::vector<geotag::Photo> photos = geotag::readPhotos(options.photos, metadata);
    int removed = 0;
    int failures = 0;
    for (geotag::Photo& photo : photos) {
        const bool held = photo.read.tags.hasPosition;
        const std::string error = geotag::removeGeotag(photo, metadata, options.backup);
        if (!error.empty()) {
            std::cout << photo.path << ": not written: " << oneLine(error) << "\n";
            ++failures;
        } else {
            std::cout << photo.path << (held ? ": position removed" : ": holds no position")
                      << "\n";
            removed += held ? 1 : 0;
        }
    }
    std::cout << "positions removed from " << removed << " of " << photos.size() << " photos\n";
    return failures > 0 ? 1 : 0;
}

}  // namespace

int runGeotag(const std::vector<std::string>& args, int systemTimeZoneHours) {
    if (asksForHelp(args)) {
        std::cout << kGeotagUsage;
        return 0;
    }
    std::string error;
    const auto options = parseGeotag(args, systemTimeZoneHours, error);
    if (!options) {
        std::cerr << "tramor: " << error << "\n";
        return 2;
    }
    if (options->remove) {
        return removePositions(*options);
    }
    const auto tracks = readTracks(*options);
    if (!tracks) {
        return 1;
    }
    platform::Exiv2Photos metadata;
    std::vector<geotag::Photo> photos = geotag::readPhotos(options->photos, metadata);
    std::vector<geotag::PhotoPlan> plans = geotag::planGeotags(photos, *tracks, options->settings);
    const int failures = options->dryRun
                             ? 0
                             : geotag::writeGeotags(plans, photos, {*tracks, options->settings},
                                                    metadata, options->backup);
    int placed = 0;
    int unreadable = 0;
    for (const geotag::PhotoPlan& plan : plans) {
        std::cout << planLine(plan) << "\n";
        placed += plan.outcome == geotag::Outcome::Placed && plan.writeError.empty() ? 1 : 0;
        unreadable += plan.outcome == geotag::Outcome::Unreadable ? 1 : 0;
    }
    std::cout << placed << " of " << plans.size() << " photos placed"
              << (options->dryRun ? " (dry run: nothing written)" : "") << "\n";
    return failures + unreadable > 0 ? 1 : 0;
}

}  // namespace tramor::cli
