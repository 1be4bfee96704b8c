#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tramor::language {

// The lines of a language file's text: the byte-order mark and CR LF line
// ends taken off.
std::vector<std::string> splitLanguageText(std::string_view text);

// The lines of a language file (UTF-8); nothing when the file cannot be read.
std::optional<std::vector<std::string>> readLanguageFile(const std::string& path);

// The English texts built into the program, for a program copied without its
// language folder.
std::string_view builtInEnglishText();
const std::vector<std::string>& builtInEnglish();

// The lines with those a shorter (older) file lacks taken from built-in English,
// so that no message is ever empty.
std::vector<std::string> completedWithEnglish(std::vector<std::string> lines);

}  // namespace tramor::language
