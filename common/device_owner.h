#pragma once

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tramor::common {

// An entry that an emulator made in the device folder: its path there and,
// for a symlink, where it pointed when it was made.
struct RegisteredEntry {
    std::string path;
    std::string target;
};

// Which process made a set of entries. Its start time tells it from a later
// process that was given the same number.
struct EntryOwner {
    long pid = 0;
    std::string start;
    std::vector<RegisteredEntry> entries;
};

// Owner records lie in owners/ of the device folder, one file per emulator:
// "pid <pid> <start>" and then "entry<TAB><path><TAB><target>" per entry.
inline std::filesystem::path ownersFolder(const std::string& deviceDir) {
    return std::filesystem::path(deviceDir) / "owners";
}

// The start time of a process in clock ticks after boot; empty when unknown.
inline std::string processStart(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The name in parentheses may hold blanks: fields are counted after it.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return {};
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    // State is field 3, the start time field 22.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22) {
            return field;
        }
    }
    return {};
}

inline bool processAlive(long pid, const std::string& start) {
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) {
        return false;
    }
    const std::string now = processStart(pid);
    return start.empty() || now.empty() || now == start;
}

inline std::string ownerRecordText(const EntryOwner& owner) {
    std::string text = "pid " + std::to_string(owner.pid) + " " + owner.start + "\n";
    for (const RegisteredEntry& entry : owner.entries) {
        text += "entry\t" + entry.path + "\t" + entry.target + "\n";
    }
    return text;
}

inline std::optional<EntryOwner> parseOwnerRecord(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    EntryOwner owner;
    if (!std::getline(lines, line)) {
        return std::nullopt;
    }
    std::istringstream head(line);
    std::string word;
    if (!(head >> word >> owner.pid) || word != "pid") {
        return std::nullopt;
    }
    head >> owner.start;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (line.substr(0, first) != "entry" || second == std::string::npos) {
            return std::nullopt;
        }
        owner.entries.push_back(
            {line.substr(first + 1, second - first - 1), line.substr(second + 1)});
    }
    return owner;
}

// The owner records of the device folder that can be read.
inline std::vector<EntryOwner> readOwnerRecords(const std::string& deviceDir) {
    std::vector<EntryOwner> owners;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(ownersFolder(deviceDir), error)) {
        std::ifstream in(file.path());
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (auto owner = parseOwnerRecord(text)) {
            owners.push_back(std::move(*owner));
        }
    }
    return owners;
}

// True when `path` may name an entry that an emulator made: relative, inside
// one of the entry folders and never climbing out of it. A damaged owner
// record must not make the cleanup of a gone emulator remove anything else.
inline bool emulatorEntryPath(const std::string& path) {
    const std::filesystem::path entry(path);
    if (entry.is_absolute() || entry.has_root_name()) {
        return false;
    }
    std::size_t parts = 0;
    for (const auto& part : entry) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        ++parts;
    }
    const std::string folder = entry.begin() == entry.end() ? "" : entry.begin()->string();
    return parts >= 2 &&
           (folder == "serial" || folder == "usb" || folder == "drive" || folder == "control");
}

// True when the entry at `path` in the device folder was made by an emulator
// that still runs and is still what it made: a symlink pointing where it
// pointed, or for a folder or socket, not a symlink at all.
inline bool liveEmulatorEntry(const std::string& deviceDir, const std::string& path) {
    const std::filesystem::path full = std::filesystem::path(deviceDir) / path;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(full, error);
    if (error || !std::filesystem::exists(status)) {
        return false;
    }
    std::string target;
    if (std::filesystem::is_symlink(status)) {
        target = std::filesystem::read_symlink(full, error).string();
        if (error) {
            return false;
        }
    }
    for (const EntryOwner& owner : readOwnerRecords(deviceDir)) {
        for (const RegisteredEntry& entry : owner.entries) {
            if (entry.path == path && entry.target == target &&
                processAlive(owner.pid, owner.start)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace tramor::common
