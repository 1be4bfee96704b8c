#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "geotag/photo_metadata.h"
#include "geotag/track_timeline.h"

namespace tramor::testing_support {

// Photos held in memory: tags to read, writes recorded, failures on request.
// A photo's stamp counts its changes; a write expecting another is refused
// as the platform refuses it.
class FakePhotos : public geotag::PhotoMetadata {
  public:
    geotag::PhotoRead read(const std::string& path) override {
        const auto found = photos.find(path);
        if (found == photos.end()) {
            return {path + ": no such photo", {}, {}};
        }
        return {{}, found->second, stampOf(path)};
    }
    geotag::WriteResult write(const std::string& path,
                              const geotag::WriteRequest& request) override {
        if (path == failing) {
            return {path + ": cannot be written"};
        }
        if (request.expected != stampOf(path)) {
            return {{}, true};
        }
        written[path] = request.position;
        backups += request.keepBackup ? 1 : 0;
        return {};
    }
    // The photo replaced by another with these tags.
    void replace(const std::string& path, geotag::PhotoTags tags) {
        photos[path] = std::move(tags);
        ++changes[path];
    }

    std::map<std::string, geotag::PhotoTags> photos;
    std::map<std::string, std::optional<geotag::GpsPosition>> written;
    std::map<std::string, int> changes;
    std::string failing;
    int backups = 0;

  private:
    geotag::PhotoStamp stampOf(const std::string& path) {
        return {1, std::hash<std::string>{}(path), 100, changes[path]};
    }
};

}  // namespace tramor::testing_support
