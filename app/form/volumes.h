#pragma once

#include <string>
#include <vector>

namespace tramor::form {

// A mounted volume as the drive search sees it.
struct Volume {
    std::string root;
    std::string fileSystem;  // "FAT", "FAT32", "NTFS", ...
    bool removable = false;
};

// The volumes of the system in the order it lists them.
class Volumes {
  public:
    virtual ~Volumes() = default;
    virtual std::vector<Volume> list() = 0;
};

}  // namespace tramor::form
