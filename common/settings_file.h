#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tramor::common {

// The settings file of the program and of its device library:
// $XDG_CONFIG_HOME (or ~/.config) followed by "TramorApp/gpsapp/1.0".
inline std::string settingsPath() {
    namespace fs = std::filesystem;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = config != nullptr && *config != '\0' ? fs::path(config)
                          : home != nullptr                    ? fs::path(home) / ".config"
                                                               : fs::path(".config");
    return (base / "TramorApp" / "gpsapp" / "1.0").string();
}

// The value name of a "name=value" line in lower case, without blanks; empty
// for any other line. Value names are matched in any case.
inline std::string settingName(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return {};
    }
    std::string name;
    for (const char c : line.substr(0, equals)) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return name;
}

// The value named `name` in the settings file at `path`; "" when it has none.
inline std::string readSettingValue(const std::string& path, const std::string& name) {
    const std::string wanted = settingName(name + "=");
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (settingName(line) == wanted) {
            return line.substr(line.find('=') + 1);
        }
    }
    return {};
}

}  // namespace tramor::common
