/*
 * Keeps settings as lines of a text file; each write reads the whole file, replaces or appends one
 * line, and rewrites it.
 */
#include "platform/ini_settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "settings_file.h"

namespace tramor::platform {

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "[gpsapp]";

// A file that cannot be opened gives no lines.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

}  // namespace

IniSettings::IniSettings(std::string path) : path_(std::move(path)) {}

// Only an absent file is created, as the header line alone, with its folders made first; errors
// are ignored.
void IniSettings::ensure() {
    std::error_code error;
    if (fs::exists(path_, error)) {
        return;
    }
    fs::create_directories(fs::path(path_).parent_path(), error);
    std::ofstream(path_) << kHeader << "\n";
}

void IniSettings::write(const std::string& name, const std::string& text) {
    ensure();
    std::vector<std::string> all = lines(path_);
    // Both the wanted name and each line go through settingName, so they are compared in the same
    // normalised form.
    const std::string wanted = common::settingName(name + "=");
    const std::string entry = name + "=" + text;
    const auto found = std::find_if(all.begin(), all.end(), [&wanted](const std::string& line) {
        return common::settingName(line) == wanted;
    });
    // Only the first matching line is replaced; a name not found is appended at the end.
    if (found == all.end()) {
        all.push_back(entry);
    } else {
        *found = entry;
    }
    std::ofstream out(path_, std::ios::trunc);
    for (const std::string& line : all) {
        out << line << "\n";
    }
}

std::string IniSettings::read(const std::string& name) {
    ensure();
    return common::readSettingValue(path_, name);
}

}  // namespace tramor::platform
