#pragma once

#include <optional>
#include <string>

#include "geotag/track_timeline.h"

namespace tramor::geotag {

// What geotagging reads of a photo's metadata, as the photo holds it.
struct PhotoTags {
    std::optional<std::string> dateTimeOriginal;    // "2026:05:01 10:00:00", camera time
    std::optional<std::string> offsetTimeOriginal;  // "+02:00", when the camera wrote one
    bool hasPosition = false;                       // latitude and longitude are there
    // Why the photo is never written, whatever its time (a kind of file that
    // rewriting could damage); empty when it may be.
    std::string leftAlone{};
};

struct PhotoRead {
    std::string error;  // why the photo cannot be read; empty when it was
    PhotoTags tags;
};

// The photos' metadata: read, and the GPS tags written. Writing replaces the
// photo only once the new one is complete, so a failure leaves it as it was,
// and changes nothing but the GPS tags.
class PhotoMetadata {
  public:
    virtual ~PhotoMetadata() = default;
    virtual PhotoRead read(const std::string& path) = 0;
    // Writes the position, altitude, date and time stamp, datum and version
    // (an altitude held before is removed when `position` has none); with
    // `keepBackup`, keeps the photo as it was beside it first. Why it
    // failed, empty on success.
    virtual std::string writePosition(const std::string& path, const GpsPosition& position,
                                      bool keepBackup) = 0;
};

}  // namespace tramor::geotag
