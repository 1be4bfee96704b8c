#include "platform/system_serial_ports.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "device_dir.h"
#include "device_owner.h"

namespace tramor::platform {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> sortedEntries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

SystemSerialPorts::SystemSerialPorts(std::string deviceDir, std::string ttyClass)
    : deviceDir_(std::move(deviceDir)), ttyClass_(std::move(ttyClass)) {}

std::optional<std::map<std::string, std::string>> SystemSerialPorts::read() {
    std::vector<std::string> ports;
    for (const std::string& tty : sortedEntries(ttyClass_)) {
        std::error_code error;
        const fs::path driver =
            fs::read_symlink(fs::path(ttyClass_) / tty / "device" / "driver", error);
        if (!error && driver.filename() == "cp210x") {
            ports.push_back("/dev/" + tty);
        }
    }
    // An emulated port is taken only from a folder no one else can plant
    // entries in, and only while the emulator that made it runs: a pseudo
    // terminal it left behind may by now belong to someone's shell.
    const fs::path emulated = fs::path(deviceDir_) / "serial";
    for (const std::string& name : common::trustDeviceFolder(deviceDir_)
                                       ? sortedEntries(emulated)
                                       : std::vector<std::string>{}) {
        if (common::liveEmulatorEntry(deviceDir_, "serial/" + name)) {
            ports.push_back((emulated / name).string());
        }
    }
    std::map<std::string, std::string> map;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        map["\\Device\\Silabser" + std::to_string(i)] = ports[i];
    }
    return map;
}

}  // namespace tramor::platform
