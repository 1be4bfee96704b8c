#pragma once

#include <cstdlib>
#include <string>

namespace tramor::common {

// The folder where emulated devices register themselves: $TRAMOR_DEVICE_DIR,
// else $XDG_RUNTIME_DIR/tramor-devices, else /tmp/tramor-devices.
inline std::string deviceDirectory() {
    if (const char* dir = std::getenv("TRAMOR_DEVICE_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime != nullptr && *runtime != '\0' ? runtime : "/tmp") +
           "/tramor-devices";
}

}  // namespace tramor::common
