#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "private_folder.h"

namespace tramor::common {

// The folder where emulated devices register themselves: $TRAMOR_DEVICE_DIR,
// else $XDG_RUNTIME_DIR/tramor-devices, else a folder of this user's own in /tmp.
inline std::string deviceDirectory() {
    if (const char* dir = std::getenv("TRAMOR_DEVICE_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        return std::string(runtime) + "/tramor-devices";
    }
    return "/tmp/tramor-devices-" + std::to_string(geteuid());
}

// Why `folder` cannot be trusted as a device folder: anyone who can write
// there could register a device or a drive of their own. Empty when it is a
// folder of this user's that no one else may enter, or when it does not exist.
inline std::string deviceFolderProblem(const std::string& folder) {
    return folderProblem(folder, "the device folder", 077);
}

// True when the devices registered in `folder` may be used; otherwise says
// why on the standard error, once for each folder and reason.
inline bool trustDeviceFolder(const std::string& folder) {
    const std::string problem = deviceFolderProblem(folder);
    if (problem.empty()) {
        return true;
    }
    static std::mutex guard;
    static std::set<std::string> told;
    const std::lock_guard lock(guard);
    if (told.insert(problem).second) {
        std::cerr << "tramor: " << problem << "; the devices registered there are ignored\n";
    }
    return false;
}

}  // namespace tramor::common
