#include "language/language_file.h"

#include <fstream>

namespace tramor::language {

std::optional<std::vector<std::string>> readLanguageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) {
        lines.front().erase(0, kByteOrderMark.size());
    }
    return lines;
}

}  // namespace tramor::language
