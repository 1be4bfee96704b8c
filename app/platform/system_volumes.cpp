/*
 * Lists mounted volumes from a mountinfo file with their mount point, file-system name and
 * removable flag, then appends the drive folders of emulators that still run, each reported as
 * removable FAT32.
 */
#include "platform/system_volumes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device_dir.h"
#include "device_owner.h"
#include "form/ascii_case.h"

namespace tramor::platform {

namespace {

namespace fs = std::filesystem;

// FAT32 starts where FAT16 runs out of cluster numbers.
constexpr unsigned long kFat32Clusters = 65525;

// mountinfo escapes blanks and backslashes in paths as octal sequences.
std::string unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash: "\040" becomes a blank.
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// "sdb" of "/dev/sdb1", "mmcblk0" of "/dev/mmcblk0p1".
std::string diskOf(const std::string& source, const std::string& sysBlock) {
    if (source.rfind("/dev/", 0) != 0) {
        return {};
    }
    std::string name = source.substr(5);
    // Strips trailing characters until a block device of that name exists: "sdb1" becomes "sdb",
    // and "mmcblk0p1" goes through "mmcblk0p" to "mmcblk0". No match ends empty.
    while (!name.empty() && !fs::exists(fs::path(sysBlock) / name)) {
        name.pop_back();
    }
    return name;
}

std::string fileSystemName(const std::string& type, const std::string& root) {
    if (type == "vfat") {
        struct statvfs stats {};
        // vfat is named FAT32 when statvfs succeeds and the block count reaches 65525, otherwise
        // FAT; other types are upper-cased, so "ext4" becomes "EXT4".
        const bool big = statvfs(root.c_str(), &stats) == 0 && stats.f_blocks >= kFat32Clusters;
        return big ? "FAT32" : "FAT";
    }
    return form::asciiUpperCase(type);
}

}  // namespace

SystemVolumes::SystemVolumes(std::string deviceDir, std::string mountInfo, std::string sysBlock)
    : deviceDir_(std::move(deviceDir)),
      mountInfo_(std::move(mountInfo)),
      sysBlock_(std::move(sysBlock)) {}

std::vector<form::Volume> SystemVolumes::list() {
    std::vector<form::Volume> volumes;
    std::ifstream in(mountInfo_);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::vector<std::string> before;
        // Fields before the lone "-" are the mount's own; the fifth is the mount point, and the
        // type and source follow the separator.
        while (fields >> field && field != "-") {
            before.push_back(field);
        }
        std::string type;
        std::string source;
        fields >> type >> source;
        // Lines with fewer than five fields before the separator are skipped.
        if (before.size() < 5) {
            continue;
        }
        const std::string root = unescaped(before[4]);
        const std::string disk = diskOf(source, sysBlock_);
        std::ifstream removable(fs::path(sysBlock_) / disk / "removable");
        char flag = '0';
        // When the removable file is missing, the flag stays '0'; an unknown disk is never
        // removable.
        removable >> flag;
        volumes.push_back({root, fileSystemName(type, root), !disk.empty() && flag == '1'});
    }
    std::error_code error;
    std::vector<std::string> emulated;
    // An untrusted device folder adds no emulated drives.
    if (!common::trustDeviceFolder(deviceDir_)) {
        return volumes;
    }
    // Only drives of an emulator that still runs: a killed one's folder stays
    // behind, and a save to it would be reported as a save to the device.
    for (const auto& entry : fs::directory_iterator(fs::path(deviceDir_) / "drive", error)) {
        if (common::liveEmulatorEntry(deviceDir_, "drive/" + entry.path().filename().string())) {
            emulated.push_back(entry.path().string());
        }
    }
    // Emulated drives follow the mounts, sorted by path.
    std::sort(emulated.begin(), emulated.end());
    for (const std::string& root : emulated) {
        volumes.push_back({root, "FAT32", true});
    }
    return volumes;
}

}  // namespace tramor::platform
