#pragma once

#include <set>
#include <string>

#include "geotag/photo_metadata.h"

namespace tramor::platform {

// The photos' metadata through libexiv2. JPEG, PNG and WebP photos are
// written into; raw files, TIFF and HEIC only into their XMP sidecar. A new
// photo is made in memory and read back: it replaces the file, through a
// temporary file in the same folder, only when nothing but its GPS tags
// changed. The backup, when kept, is the file's name with ".bak" added, and
// one that exists already is kept, as it holds the earlier original.
class Exiv2Photos : public geotag::PhotoMetadata {
  public:
    Exiv2Photos();

    geotag::PhotoRead read(const std::string& path) override;
    geotag::WriteResult write(const std::string& path,
                              const geotag::WriteRequest& request) override;

  private:
    // Folders whose leftover temporary files were looked for already.
    std::set<std::string> tidiedFolders_;
};

// The name of the backup of `path`.
std::string photoBackupPath(const std::string& path);

// The XMP sidecar of `path`: "PHOTO.CR2.xmp" or "PHOTO.xmp" when one of them
// is there (the names darktable and Lightroom use), else "PHOTO.xmp".
std::string sidecarPath(const std::string& path);

}  // namespace tramor::platform
