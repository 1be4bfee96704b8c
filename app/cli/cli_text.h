#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tramor::cli {

// Texts the commands print.

// The text as a JSON string, quotes and control characters escaped.
std::string jsonText(const std::string& text);

// The number with `decimals` places, or null.
std::string jsonNumber(const std::optional<double>& value, int decimals);

// The hours of a time zone option (--tz unless `option` names another),
// whole hours from -12 to +12; nullopt with `error` set when it is none.
std::optional<int> timeZoneOption(const std::string& value, std::string& error,
                                  const std::string& option = "--tz");

// The text on one line, its line ends made blanks.
std::string oneLine(std::string text);

// Whether any of the arguments is --help or -h.
bool asksForHelp(const std::vector<std::string>& args);

}  // namespace tramor::cli
