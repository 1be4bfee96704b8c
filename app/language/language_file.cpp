/*
 * Reads language files as lists of lines and completes them from the English built into the
 * program. Lines are matched by position, so completedWithEnglish adds only the English lines at
 * indices past the end of the file's lines.
 */
#include "language/language_file.h"

#include <fstream>
#include <iterator>

namespace tramor::language {

std::vector<std::string> splitLanguageText(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The mark is taken off only at the very start.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A CR LF line end leaves a '\r' that is taken off here; a '\r' in the middle of a line
        // stays.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        // A text that ends in '\n' gives no empty last line, while "a\n\nb" gives three lines with
        // an empty one in the middle.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::optional<std::vector<std::string>> readLanguageFile(const std::string& path) {
    // Read in binary, so the CR of each line end reaches splitLanguageText, which removes it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return splitLanguageText(text);
}

const std::vector<std::string>& builtInEnglish() {
    // A function-local static: the built-in text is split once, on the first call.
    static const std::vector<std::string> lines = splitLanguageText(builtInEnglishText());
    return lines;
}

std::vector<std::string> completedWithEnglish(std::vector<std::string> lines) {
    const auto& english = builtInEnglish();
    for (std::size_t index = lines.size(); index < english.size(); ++index) {
        lines.push_back(english[index]);
    }
    return lines;
}

}  // namespace tramor::language
