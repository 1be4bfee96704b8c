#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tramor::cli {

// Texts the commands print.

// The number rounded to `decimals` places (a whole number for none), or null.
nlohmann::ordered_json jsonNumber(const std::optional<double>& value, int decimals);

// A JSON array of the objects, one a line, as "[\n  {...},\n  {...}\n]";
// bytes that are not UTF-8 become U+FFFD.
void printJsonLines(const std::vector<nlohmann::ordered_json>& objects);

// The text on one line, its line ends made blanks.
std::string oneLine(std::string text);

}  // namespace tramor::cli
