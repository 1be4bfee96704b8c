#include "cli/cli_text.h"

#include <algorithm>
#include <cstdio>

#include "form/number_text.h"

namespace tramor::cli {

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string jsonNumber(const std::optional<double>& value, int decimals) {
    return value ? form::formatRounded(*value, decimals, ".") : "null";
}

std::optional<int> timeZoneOption(const std::string& value, std::string& error,
                                  const std::string& option) {
    const auto hours = form::parseCellInteger(value);
    if (!hours || *hours < -12 || *hours > 12) {
        error = option + " takes whole hours from -12 to +12, not \"" + value + "\"";
        return std::nullopt;
    }
    return static_cast<int>(*hours);
}

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

bool asksForHelp(const std::vector<std::string>& args) {
    return std::ranges::any_of(
        args, [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

}  // namespace tramor::cli
