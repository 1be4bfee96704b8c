#include "platform/ini_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tramor::platform {

namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "[gpsapp]";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// The name of a "name=value" line in lower case; empty for any other line.
std::string nameOf(const std::string& line) {
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : lowered(line.substr(0, equals));
}

}  // namespace

std::string settingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = config != nullptr && *config != '\0' ? fs::path(config)
                          : home != nullptr                    ? fs::path(home) / ".config"
                                                               : fs::path(".config");
    return (base / "TramorApp" / "gpsapp" / "1.0").string();
}

IniSettings::IniSettings(std::string path) : path_(std::move(path)) {}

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
    const std::string wanted = lowered(name);
    const std::string entry = name + "=" + text;
    const auto found = std::find_if(all.begin(), all.end(), [&wanted](const std::string& line) {
        return nameOf(line) == wanted;
    });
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
    const std::string wanted = lowered(name);
    for (const std::string& line : lines(path_)) {
        if (nameOf(line) == wanted) {
            return line.substr(line.find('=') + 1);
        }
    }
    return {};
}

}  // namespace tramor::platform
