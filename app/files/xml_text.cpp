#include "files/xml_text.h"

#include <algorithm>
#include <sstream>

namespace tramor::files {

std::string xmlText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

ReadStatus parseXml(const std::string& path, std::string_view content,
                    pugi::xml_document& document) {
    const pugi::xml_parse_result result = document.load_buffer(
        content.data(), content.size(), pugi::parse_default, pugi::encoding_auto);
    if (result) {
        return {};
    }
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    const auto line =
        1 +
        std::count(content.begin(),
                   content.begin() + static_cast<std::ptrdiff_t>(std::min(offset, content.size())),
                   '\n');
    return {ReadStatus::Kind::Damaged,
            path + ", line " + std::to_string(line) + ": " + result.description()};
}

}  // namespace tramor::files
