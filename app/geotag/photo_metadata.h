#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "geotag/track_timeline.h"

namespace tramor::geotag {

// Which file a photo is and how it stood when it was read, so that a photo
// replaced or changed since is noticed before it is written.
struct PhotoStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const PhotoStamp&) const = default;
};

// What geotagging reads of a photo's metadata, as the photo holds it.
struct PhotoTags {
    std::optional<std::string> dateTimeOriginal;    // "2026:05:01 10:00:00", camera time
    std::optional<std::string> offsetTimeOriginal;  // "+02:00", when the camera wrote one
    std::optional<std::string> subSecTimeOriginal;  // "25": the fraction of the second, ".25"
    // Latitude and longitude are there, in the photo or in its sidecar.
    bool hasPosition = false;
    bool positionInPhoto = false;    // the photo's own GPS tags hold one
    bool positionInSidecar = false;  // the sidecar holds one
    // Why the photo is never placed (a video); empty when it may be.
    std::string leftAlone{};
    // Why the position cannot go into the photo itself (a raw file), so that
    // only a sidecar can take it; empty when it can.
    std::string sidecarOnly{};

    bool operator==(const PhotoTags&) const = default;
};

struct PhotoRead {
    std::string error;  // why the photo cannot be read; empty when it was
    PhotoTags tags;
    PhotoStamp stamp;
};

// Where a position is written.
enum class Destination {
    Photo,           // into the photo
    PhotoOrSidecar,  // into the photo, or its sidecar where the photo cannot take it safely
    Sidecar,         // into the sidecar only: the photo is never touched
};

struct WriteRequest {
    std::optional<GpsPosition> position;  // none: the position is taken off
    Destination destination = Destination::Photo;
    bool keepBackup = false;  // of the photo, before it is replaced
    // The photo as it was read: one that is no longer so is not written.
    PhotoStamp expected;
    PhotoTags expectedTags;
};

struct WriteResult {
    std::string error;         // why nothing was written; empty on success
    bool changed = false;      // the photo is no longer as it was read: nothing was written
    bool intoSidecar = false;  // the sidecar took the position
    std::string sidecarWhy{};  // why the photo itself did not, when it did not
};

// The photos' metadata: read, and the GPS tags written or removed. A photo
// is replaced only once the new one is complete and read back with nothing
// but its GPS tags changed, so a failure or a refusal leaves it as it was.
class PhotoMetadata {
  public:
    virtual ~PhotoMetadata() = default;
    virtual PhotoRead read(const std::string& path) = 0;
    // Writes the position, altitude, UTC time stamp and datum as the whole
    // GPS block (any GPS tag held before goes), or takes them all off.
    virtual WriteResult write(const std::string& path, const WriteRequest& request) = 0;
};

}  // namespace tramor::geotag
