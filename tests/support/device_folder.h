#pragma once

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace tramor::testing_support {

// A device folder of one test's own inside `dir`, where the emulator registers
// and the device libraries look (TRAMOR_DEVICE_DIR) for as long as it lives.
class DeviceFolder {
  public:
    explicit DeviceFolder(const TempDir& dir) : path_(dir.file("devices")) {
        setenv("TRAMOR_DEVICE_DIR", path_.c_str(), 1);
    }
    ~DeviceFolder() { unsetenv("TRAMOR_DEVICE_DIR"); }
    DeviceFolder(const DeviceFolder&) = delete;
    DeviceFolder& operator=(const DeviceFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace tramor::testing_support
