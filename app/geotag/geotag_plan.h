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
    std::optional<std::chrono::sys_seconds> utc;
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
    std::optional<std::chrono::sys_seconds> time;  // the corrected capture time, UTC
    std::optional<GpsPosition> position;
    std::string reason;
    std::string writeError;  // set when writing the position failed
    bool written = false;    // the photo holds the position now
};

std::vector<PhotoPlan> planGeotags(const std::vector<Photo>& photos, const TrackTimeline& tracks,
                                   const GeotagSettings& settings);

// Writes the position of a placed photo, keeping a backup with `keepBackup`;
// false when that failed, with the reason in `writeError`. A photo that is
// not placed, or written already, is left alone.
bool writeGeotag(PhotoPlan& plan, PhotoMetadata& metadata, bool keepBackup);

// Writes the position of every placed photo, keeping a backup of each with
// `keepBackup`; a failure is kept in the photo's `writeError`. Returns how
// many failed.
int writeGeotags(std::vector<PhotoPlan>& plans, PhotoMetadata& metadata, bool keepBackup);

}  // namespace tramor::geotag
