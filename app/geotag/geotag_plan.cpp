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
    const std::chrono::sys_seconds reading{local->time_since_epoch()};
    return {reading - *zone + settings.cameraOffset, {}};
}

namespace {

PhotoPlan planOne(const Photo& photo, const TrackTimeline& tracks, const GeotagSettings& settings) {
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

}  // namespace

std::vector<PhotoPlan> planGeotags(const std::vector<Photo>& photos, const TrackTimeline& tracks,
                                   const GeotagSettings& settings) {
    std::vector<PhotoPlan> plans;
    plans.reserve(photos.size());
    for (const Photo& photo : photos) {
        plans.push_back(planOne(photo, tracks, settings));
    }
    return plans;
}

bool writeGeotag(PhotoPlan& plan, PhotoMetadata& metadata, bool keepBackup) {
    if (plan.outcome != Outcome::Placed || plan.written) {
        return true;
    }
    plan.writeError = metadata.writePosition(plan.path, *plan.position, keepBackup);
    plan.written = plan.writeError.empty();
    return plan.written;
}

int writeGeotags(std::vector<PhotoPlan>& plans, PhotoMetadata& metadata, bool keepBackup) {
    int failures = 0;
    for (PhotoPlan& plan : plans) {
        if (!writeGeotag(plan, metadata, keepBackup)) {
            ++failures;
        }
    }
    return failures;
}

}  // namespace tramor::geotag
