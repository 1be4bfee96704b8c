/*
 * Text helpers for the commands: numbers rounded for JSON, JSON objects printed as an indented
 * array on standard output, and text flattened to one line.
 */
#include "cli/cli_text.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace tramor::cli {

nlohmann::ordered_json jsonNumber(const std::optional<double>& value, int decimals) {
    if (!value) {
        return nullptr;
    }
    // Zero places gives a JSON integer, 2.5 becoming 3; two places turn 3.14159 into
    // round(314.159)/100 = 3.14.
    if (decimals == 0) {
        return std::llround(*value);
    }
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

void printJsonLines(const std::vector<nlohmann::ordered_json>& objects) {
    std::cout << "[";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::cout << (i == 0 ? "\n  " : ",\n  ")
                  << objects[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    std::cout << (objects.empty() ? "]\n" : "\n]\n");
}

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace tramor::cli
