#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tramor::language {

// The lines of a language file (UTF-8, byte-order mark and CR LF line ends
// taken off); nothing when the file cannot be read.
std::optional<std::vector<std::string>> readLanguageFile(const std::string& path);

}  // namespace tramor::language
