#include "files/xml_text.h"

#include "files/file_io.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tramor::files {

namespace {

// Element texts are kept in their elements rather than in nodes of their own,
// which halves the memory of large tracks.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;

ReadStatus failure(const std::string& path, std::string_view content,
                   const pugi::xml_parse_result& result) {
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    const auto line =
        1 +
        std::count(content.begin(),
                   content.begin() + static_cast<std::ptrdiff_t>(std::min(offset, content.size())),
                   '\n');
    return {ReadStatus::Kind::Damaged,
            path + ", line " + std::to_string(line) + ": " + result.description()};
}

}  // namespace

std::string saveXmlAtomically(const std::string& path, const pugi::xml_document& document) {
    return writeFileAtomically(path, [&document](std::ostream& out) {
        document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        return true;
    });
}

ReadStatus parseXml(const std::string& path, std::string_view content,
                    pugi::xml_document& document) {
    const pugi::xml_parse_result result =
        document.load_buffer(content.data(), content.size(), kParseOptions, pugi::encoding_auto);
    return result ? ReadStatus{} : failure(path, content, result);
}

ReadStatus parseXmlFile(const std::string& path, pugi::xml_document& document) {
    const pugi::xml_parse_result result = document.load_file(path.c_str(), kParseOptions);
    if (result) {
        return {};
    }
    if (result.status == pugi::status_file_not_found) {
        return {ReadStatus::Kind::Missing, path + " does not exist."};
    }
    if (result.status == pugi::status_io_error || result.status == pugi::status_out_of_memory) {
        return {ReadStatus::Kind::Damaged, path + ": " + result.description()};
    }
    // The line of the error is counted in the file's text.
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return failure(path, content, result);
}

}  // namespace tramor::files
