/*
 * Turns photos read once into plans, each placed at the track position for its corrected capture
 * time or else skipped or unreadable with a reason, and writes or removes positions through
 * PhotoMetadata. Each write passes the read stamp, so a photo changed since it was read comes back
 * as changed and is retried once after a fresh read (and, for geotags, a fresh plan). writeGeotags
 * needs plans and photos in the same order.
 */
#include "geotag/geotag_plan.h"

#include "geotag/photo_time.h"

namespace tramor::geotag {

std::vector<Photo> readPhotos(const std::vector<std::string>& paths, PhotoMetadata& metadata) {
    std::vector<Photo> photos;
    photos.reserve(paths.size());
    for (const std::string& path : paths) {
        photos.push_back({path, metadata.read(path)});
    }
    return photos;
}

CaptureTime captureTime(const PhotoTags& tags, const GeotagSettings& settings) {
    if (!tags.dateTimeOriginal) {
        return {std::nullopt, "no capture time (DateTimeOriginal)"};
    }
    const auto local = parseExifDateTime(*tags.dateTimeOriginal);
    if (!local) {
        return {std::nullopt,
                "the capture time \"" + *tags.dateTimeOriginal + "\" is no date and time"};
    }
    // The photo's own offset wins; the settings' cameraZone is used only when the photo holds none
    // or its offset does not parse.
    std::optional<std::chrono::seconds> zone =
        tags.offsetTimeOriginal ? parseExifOffset(*tags.offsetTimeOriginal) : std::nullopt;
    if (!zone) {
        zone = settings.cameraZone;
    }
    if (!zone) {
        return {std::nullopt,
                "no time zone: the photo holds none and none is given for the camera"};
    }
    // The camera's clock reading taken as UTC, then moved by its zone.
    const Moment reading{local->time_since_epoch() +
                         subSecondOf(tags.subSecTimeOriginal.value_or(""))};
    // A reading of 10:00:00 with zone +02:00 and cameraOffset 30 s gives 08:00:30 UTC, plus any
    // sub-second part.
    return {reading - *zone + settings.cameraOffset, {}};
}

PhotoPlan planGeotag(const Photo& photo, const TrackTimeline& tracks,
                     const GeotagSettings& settings) {
    // Checks run in order and the first that fails sets the reason, so an unreadable photo gets no
    // time while a photo left alone still does.
    PhotoPlan plan{photo.path, Outcome::Skipped, std::nullopt, std::nullopt, {}, {}};
    if (!photo.read.error.empty()) {
        plan.outcome = Outcome::Unreadable;
        plan.reason = photo.read.error;
        return plan;
    }
    // Known even for a photo left alone: it may still show the clock correction.
    const CaptureTime capture = captureTime(photo.read.tags, settings);
    plan.time = capture.utc;
    if (!photo.read.tags.leftAlone.empty()) {
        plan.reason = photo.read.tags.leftAlone;
        return plan;
    }
    // Sidecar-only photos are skipped only when writing into the photo itself; other destinations
    // go on to placement.
    if (!photo.read.tags.sidecarOnly.empty() && settings.destination == Destination::Photo) {
        plan.reason = photo.read.tags.sidecarOnly + "; a sidecar can take its position";
        return plan;
    }
    if (photo.read.tags.hasPosition && !settings.overwrite) {
        plan.reason = "has a position already";
        return plan;
    }
    if (!capture.utc) {
        plan.reason = capture.reason;
        return plan;
    }
    const Placement placement = tracks.locate(*capture.utc, settings.maxGap);
    if (!placement.position) {
        plan.reason = missReason(placement, settings.maxGap);
        return plan;
    }
    plan.outcome = Outcome::Placed;
    plan.position = placement.position;
    return plan;
}

std::vector<PhotoPlan> planGeotags(const std::vector<Photo>& photos, const TrackTimeline& tracks,
                                   const GeotagSettings& settings) {
    std::vector<PhotoPlan> plans;
    plans.reserve(photos.size());
    for (const Photo& photo : photos) {
        plans.push_back(planGeotag(photo, tracks, settings));
    }
    return plans;
}

namespace {

constexpr const char* kChangedWhileWritten = "it changed while it was being written; left as it is";

void takeResult(PhotoPlan& plan, const WriteResult& result) {
    plan.writeError = result.error;
    // Success is judged by an empty error alone.
    plan.written = result.error.empty();
    plan.intoSidecar = result.intoSidecar;
    plan.sidecarWhy = result.sidecarWhy;
}

WriteResult writePlanned(const PhotoPlan& plan, const Photo& photo, const PlanBasis& basis,
                         PhotoMetadata& metadata, bool keepBackup) {
    return metadata.write(plan.path, {plan.position, basis.settings.destination, keepBackup,
                                      photo.read.stamp, photo.read.tags});
}

}  // namespace

bool writeGeotag(PhotoPlan& plan, Photo& photo, const PlanBasis& basis, PhotoMetadata& metadata,
                 bool keepBackup) {
    // Counted as success, so photos written before and skipped photos are not counted as failures.
    if (plan.outcome != Outcome::Placed || plan.written) {
        return true;
    }
    WriteResult result = writePlanned(plan, photo, basis, metadata, keepBackup);
    // The photo no longer matches the stamp it was read with: it is read again and planned anew,
    // since its new tags may skip it or give another time.
    if (result.changed) {
        photo.read = metadata.read(photo.path);
        plan = planGeotag(photo, basis.tracks, basis.settings);
        plan.replanned = true;
        // A replan that skips the photo is no failure; one that finds it unreadable is, with the
        // reason left in `reason` rather than `writeError`.
        if (plan.outcome != Outcome::Placed) {
            return plan.outcome != Outcome::Unreadable;
        }
        result = writePlanned(plan, photo, basis, metadata, keepBackup);
        // A second change gives up with this reason.
        if (result.changed) {
            result.error = kChangedWhileWritten;
        }
    }
    takeResult(plan, result);
    return plan.written;
}

int writeGeotags(std::vector<PhotoPlan>& plans, std::vector<Photo>& photos, const PlanBasis& basis,
                 PhotoMetadata& metadata, bool keepBackup) {
    int failures = 0;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // photos[i] must be the photo of plans[i], and photos must be at least as long as plans.
        if (!writeGeotag(plans[i], photos[i], basis, metadata, keepBackup)) {
            ++failures;
        }
    }
    return failures;
}

std::string removeGeotag(Photo& photo, PhotoMetadata& metadata, bool keepBackup) {
    if (!photo.read.error.empty()) {
        return photo.read.error;
    }
    if (!photo.read.tags.hasPosition) {
        return {};
    }
    // Built anew for each call so a retry carries the stamp and tags of the fresh read.
    const auto removal = [&photo, keepBackup] {
        return WriteRequest{std::nullopt, Destination::Photo, keepBackup, photo.read.stamp,
                            photo.read.tags};
    };
    WriteResult result = metadata.write(photo.path, removal());
    if (result.changed) {
        photo.read = metadata.read(photo.path);
        result = metadata.write(photo.path, removal());
    }
    // Read again so hasPosition and the stamp match the file for later calls.
    if (result.error.empty()) {
        photo.read = metadata.read(photo.path);
    }
    // A second change is reported as such; otherwise the error, empty on success.
    return result.changed ? kChangedWhileWritten : result.error;
}

}  // namespace tramor::geotag
