// tramor geotag: the places of the tracks written into photos.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "files/track_conversion.h"
#include "form/number_text.h"
#include "geotag/geotag_plan.h"
#include "geotag/plan_text.h"
#include "platform/exiv2_photos.h"

namespace tramor::cli {

namespace {

// It holds "Exit status:", so the help shows it as the footer without the shared exit-status text.
constexpr const char* kGeotagDetails =
    "Puts the places of the tracks into the photos. A photo's capture time "
    "(DateTimeOriginal with SubSecTimeOriginal, in the zone of OffsetTimeOriginal when the "
    "photo holds one, otherwise in the camera's zone) with the camera clock corrected is "
    "looked up on the tracks of the files (any track file convert reads): the position "
    "between the two track points around it, and its altitude, are written as the photo's "
    "GPS tags with the GPS date and time and the datum WGS-84; GPS tags it held before are "
    "removed. The new photo is read back before it replaces the old one: when anything but "
    "its GPS tags would change (maker notes, other tags, XMP, previews, the image), it is not "
    "written and stays byte for byte as it was.\n"
    "A photo is skipped, with the reason, when it holds a position already, when it was taken "
    "outside the tracks or between two of them, or when the nearest track point is further "
    "away in time than the maximum gap. A photo changed since it was read is read and placed "
    "again before it is written.\n"
    "An existing sidecar keeps its other properties; a position in a sidecar counts as the "
    "photo's.\n"
    "\n"
    "Exit status: 0 when every placed photo was written, 1 when a photo or a track file could "
    "not be read or a photo could not be written, 2 for a wrong call.";

struct GeotagOptions {
    std::vector<std::string> photos;
    std::vector<std::string> tracks;
    geotag::GeotagSettings settings;
    // timeZoneHours applies to the times of .trk files, cameraZoneHours to photos without their
    // own offset.
    int timeZoneHours = 0;
    int cameraZoneHours = 0;
    // Seconds from --offset and --max-gap, kept as integers for the validators and turned into
    // durations in geotagPhotos.
    std::int64_t offsetSeconds = 0;
    std::int64_t maxGapSeconds = 0;
    bool sidecar = false;
    bool sidecarOnly = false;
    bool dryRun = false;
    bool backup = false;
    bool remove = false;
};

// A century: far beyond any camera clock or gap, well within the range of times.
constexpr std::int64_t kMostSeconds = 3155760000;

// The tracks of all the files; nullopt when one cannot be read (told on standard error).
std::optional<geotag::TrackTimeline> readTracks(const GeotagOptions& options) {
    // One sink gathers the tracks of every file, so the timeline spans them all.
    geotag::TrackPointSink sink;
    for (const std::string& file : options.tracks) {
        std::vector<std::string> notices;
        // Notices are printed even for a file that then fails; the first failure stops the
        // reading.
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
    // The replanned note is added to every kind of line.
    const std::string replanned =
        plan.replanned ? " (it had changed since it was read, and was placed again)" : "";
    // Order matters: a write error is told before the outcome, and position is dereferenced only
    // for placed photos.
    if (!plan.writeError.empty()) {
        return plan.path + ": not written: " + oneLine(plan.writeError) + replanned;
    }
    if (plan.outcome != geotag::Outcome::Placed) {
        return plan.path + ": skipped: " + oneLine(plan.reason) + replanned;
    }
    std::string line = plan.path + ": placed at " + geotag::positionText(*plan.position);
    // A position that went into the sidecar names the sidecar path and, when one is given, why the
    // photo itself was not used.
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
        // Read before removal, so the count covers only photos that held a position; the others
        // still pass through removeGeotag.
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
    // Status 1 when any photo could not be written, else 0; a photo without a position is no
    // failure.
    return failures > 0 ? 1 : 0;
}

int geotagPhotos(GeotagOptions& options) {
    // Exactly one of --track and --remove must be given: no tracks and no --remove is true ==
    // true, tracks with --remove is false == false, and both are refused.
    if (options.tracks.empty() == !options.remove) {
        throw WrongCall{
            "expected: tramor geotag PHOTOS... --track FILE... or tramor geotag PHOTOS... "
            "--remove (see tramor geotag --help)"};
    }
    if (options.remove) {
        return removePositions(options);
    }
    // The settings are filled here, after parsing, from the integers CLI11 wrote.
    options.settings.cameraZone = std::chrono::hours(options.cameraZoneHours);
    options.settings.cameraOffset = std::chrono::seconds(options.offsetSeconds);
    options.settings.maxGap = std::chrono::seconds(options.maxGapSeconds);
    // --sidecar-only wins over --sidecar; the command line lets only one of them be given.
    options.settings.destination = options.sidecarOnly ? geotag::Destination::Sidecar
                                   : options.sidecar   ? geotag::Destination::PhotoOrSidecar
                                                       : geotag::Destination::Photo;
    // Tracks are read before any photo, so an unreadable track file ends the call with status 1
    // before photos are read.
    const auto tracks = readTracks(options);
    if (!tracks) {
        return 1;
    }
    platform::Exiv2Photos metadata;
    std::vector<geotag::Photo> photos = geotag::readPhotos(options.photos, metadata);
    std::vector<geotag::PhotoPlan> plans = geotag::planGeotags(photos, *tracks, options.settings);
    // A dry run writes nothing and so counts no write failures; the plans are printed all the
    // same.
    const int failures = options.dryRun
                             ? 0
                             : geotag::writeGeotags(plans, photos, {*tracks, options.settings},
                                                    metadata, options.backup);
    int placed = 0;
    int unreadable = 0;
    for (const geotag::PhotoPlan& plan : plans) {
        std::cout << planLine(plan) << "\n";
        // A photo counts as placed only when it was planned so and its write did not fail.
        placed += plan.outcome == geotag::Outcome::Placed && plan.writeError.empty() ? 1 : 0;
        unreadable += plan.outcome == geotag::Outcome::Unreadable ? 1 : 0;
    }
    std::cout << placed << " of " << plans.size() << " photos placed"
              << (options.dryRun ? " (dry run: nothing written)" : "") << "\n";
    // Status 1 for any write failure or unreadable photo; skipped photos do not change the status.
    return failures + unreadable > 0 ? 1 : 0;
}

}  // namespace

void addGeotagCommand(CommandLine& line, int systemTimeZoneHours) {
    auto options = std::make_shared<GeotagOptions>();
    options->timeZoneHours = systemTimeZoneHours;
    // The camera zone also defaults to the system's zone.
    options->cameraZoneHours = systemTimeZoneHours;
    // --max-gap starts at the settings' own default, so leaving it out keeps that gap.
    options->maxGapSeconds = options->settings.maxGap.count();
    CLI::App& command = line.add(
        line.root(), "geotag", "Writes the places of the tracks into photos", kGeotagDetails,
        "expected: tramor geotag PHOTOS... --track FILE... or tramor geotag PHOTOS... "
        "--remove (see tramor geotag --help)",
        [options] { return geotagPhotos(*options); });
    // At least one photo; every free word goes here.
    command.add_option("PHOTOS", options->photos, "the photos")->required();
    command.add_option("--track", options->tracks, "a track file; give one --track for each file")
        ->option_text("FILE")
        ->allow_extra_args(false);
    addTimeZone(command, options->cameraZoneHours,
                "the camera's time zone, -12 to +12 (default: the system's)", "--camera-tz");
    command
        .add_option("--offset", options->offsetSeconds,
                    "added to the camera's clock to make it agree with the logger's: -30 when "
                    "the camera was 30 s fast")
        ->option_text("SECONDS")
        ->transform(wholeNumberFrom("--offset", -kMostSeconds, kMostSeconds, "seconds"));
    command
        .add_option("--max-gap", options->maxGapSeconds,
                    "the farthest the nearest track point may be (default 120)")
        ->option_text("SECONDS")
        ->transform(wholeNumberFrom("--max-gap", 0, kMostSeconds, "seconds"));
    command.add_flag("--dry-run", options->dryRun,
                     "prints what would be placed and writes nothing");
    command.add_flag("--overwrite", options->settings.overwrite,
                     "replaces a position a photo holds already");
    command.add_flag("--backup", options->backup, "keeps each photo as it was, as PHOTO.bak");
    addTimeZone(command, options->timeZoneHours,
                "the time zone of the times of .trk files (default: the system's)");
    CLI::Option* sidecar = command.add_flag(
        "--sidecar", options->sidecar,
        "writes into an XMP sidecar (PHOTO.xmp) where the photo cannot take the position "
        "safely: raw files, TIFF, HEIC, and photos whose check refuses the write");
    command
        .add_flag("--sidecar-only", options->sidecarOnly,
                  "writes every position into the sidecar, never into a photo")
        ->excludes(sidecar);
    command.add_flag("--remove", options->remove,
                     "takes the GPS tags off the photos and their sidecars");
}

}  // namespace tramor::cli
