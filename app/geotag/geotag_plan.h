#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "geotag/photo_metadata.h"
#include "geotag/track_timeline.h"

namespace tramor::geotag {

// The user's choices for placing photos.
struct GeotagSettings {
    // The camera's offset from UTC, for photos that do not hold their own.
    std::optional<std::chrono::seconds> cameraZone;
    // Added to the camera's clock to make it agree with the logger's.
    std::chrono::seconds cameraOffset{0};
    // The farthest in time the nearest track point may be.
    std::chrono::seconds maxGap{120};
    // Whether a photo that has a position already gets a new one.
    bool overwrite = false;
    // Into the photos, or sidecars where they cannot take it, or sidecars only.
    Destination destination = Destination::Photo;
};

// A photo with its metadata read once, so that a plan can be made again
// and again while the user adjusts the settings.
struct Photo {
    std::string path;
    PhotoRead read;
};

std::vector<Photo> readPhotos(const std::vector<std::string>& paths, PhotoMetadata& metadata);

// The moment a photo was taken, in UTC, with the camera clock corrected;
// without one, why not.
struct CaptureTime {
    std::optional<Moment> utc;
    std::string reason;
};
CaptureTime captureTime(const PhotoTags& tags, const GeotagSettings& settings);

enum class Outcome {
    Placed,      // gets `position`
    Skipped,     // left as it is, for `reason`
    Unreadable,  // its metadata cannot be read: `reason`
};

struct PhotoPlan {
    std::string path;
    Outcome outcome = Outcome::Skipped;
    std::optional<Moment> time;  // the corrected capture time, UTC
    std::optional<GpsPosition> position;
    std::string reason;
    std::string writeError;    // set when writing the position failed
    bool written = false;      // the photo or its sidecar holds the position now
    bool intoSidecar = false;  // written into the sidecar, for `sidecarWhy` when set
    std::string sidecarWhy{};
    bool replanned = false;  // the photo had changed since it was read, and was planned again
};

PhotoPlan planGeotag(const Photo& photo, const TrackTimeline& tracks,
                     const GeotagSettings& settings);
std::vector<PhotoPlan> planGeotags(const std::vector<Photo>& photos, const TrackTimeline& tracks,
                                   const GeotagSettings& settings);

// What a plan was made from, to make it again for a photo that changed
// between its plan and its writing.
struct PlanBasis {
    const TrackTimeline& tracks;
    GeotagSettings settings;
};

// Writes the position of a placed photo, keeping a backup with `keepBackup`;
// false when that failed, with the reason in `writeError`. A photo that is
// not placed, or written already, is left alone. A photo no longer as it was
// read is read and planned again first, and written by its new plan.
bool writeGeotag(PhotoPlan& plan, Photo& photo, const PlanBasis& basis, PhotoMetadata& metadata,
                 bool keepBackup);

// Writes the position of every placed photo, `photos` and `plans` in the same
// order; a failure is kept in the photo's `writeError`. Returns how many failed.
int writeGeotags(std::vector<PhotoPlan>& plans, std::vector<Photo>& photos, const PlanBasis& basis,
                 PhotoMetadata& metadata, bool keepBackup);

// Takes the position off a photo, and off its sidecar; why it could not, or
// empty. A photo that holds no position is left alone.
std::string removeGeotag(Photo& photo, PhotoMetadata& metadata, bool keepBackup);

}  // namespace tramor::geotag
