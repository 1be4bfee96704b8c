#pragma once

#include <string>

#include "geotag/photo_metadata.h"

namespace tramor::platform {

// The photos' metadata through libexiv2: JPEG, PNG and WebP photos are
// written, other kinds only read. A photo is rewritten in memory and replaces the file through a
// temporary file in the same folder, so a failure leaves it as it was; the
// backup, when kept, is the file's name with ".bak" added, and one that
// exists already is kept, as it holds the earlier original.
class Exiv2Photos : public geotag::PhotoMetadata {
  public:
    Exiv2Photos();

    geotag::PhotoRead read(const std::string& path) override;
    std::string writePosition(const std::string& path, const geotag::GpsPosition& position,
                              bool keepBackup) override;
};

// The name of the backup of `path`.
std::string photoBackupPath(const std::string& path);

}  // namespace tramor::platform
