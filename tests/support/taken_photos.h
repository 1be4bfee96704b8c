#pragma once

// Tiny JPEGs with a capture time written by libexiv2, for the geotagging tests.
#include <exiv2/exiv2.hpp>
#include <optional>
#include <string>

#include "support/tiny_photos.h"

namespace tramor::testing_support {

// A tiny JPEG taken at `taken` (camera time, no zone), or without a time.
inline std::string writeTakenPhoto(const std::string& path,
                                   const std::optional<std::string>& taken) {
    writePhoto(path, kTinyJpeg);
    if (taken) {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        image->exifData()["Exif.Photo.DateTimeOriginal"] = *taken;
        image->writeMetadata();
    }
    return path;
}

}  // namespace tramor::testing_support
