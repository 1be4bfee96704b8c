/*
 * Parses XML text or files into pugixml documents, reporting a parse failure as a Damaged status
 * with a line counted from the parser's byte offset, and saves documents through
 * writeFileAtomically. It also builds the text that goes into documents: numbers with trimmed
 * decimals, escaped element content, and text stripped of what XML 1.0 cannot hold. A file is read
 * straight into a buffer from pugixml's own allocator so the document can own it. Because in-place
 * parsing rewrites that buffer, lines for errors and node places are counted by reading the file
 * again. The parse options embed element texts, which elementText relies on.
 */
#include "files/xml_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

#include "files/file_io.h"
#include "form/number_text.h"
#include "form/utf.h"

namespace tramor::files {

namespace {

// Element texts are kept in their elements rather than in nodes of their own,
// which halves the memory of large tracks.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;

std::size_t lineAt(std::string_view content, std::size_t offset) {
    const auto end =
        content.begin() + static_cast<std::ptrdiff_t>(std::min(offset, content.size()));
    return 1 + static_cast<std::size_t>(std::count(content.begin(), end, '\n'));
}

// The line of `offset` in the file, counted without holding the file; 0 when
// the file cannot be read.
std::size_t lineInFile(const std::string& path, std::size_t offset) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return 0;
    }
    // The file is counted in 64 KiB chunks, so no copy of the whole file is held.
    std::array<char, 64 * 1024> chunk;
    std::size_t line = 1;
    while (offset > 0 && in) {
        // No read goes past `offset`, so only line feeds before it count; each chunk adds its own
        // line feeds, which is lineAt less its leading 1. A file shorter than the offset ends the
        // loop when the stream fails, giving the last line.
        in.read(chunk.data(), static_cast<std::streamsize>(std::min(offset, chunk.size())));
        const auto got = static_cast<std::size_t>(in.gcount());
        line += lineAt(std::string_view(chunk.data(), got), got) - 1;
        offset -= std::min(offset, got);
    }
    return line;
}

// pugixml gives the offset as a signed value; a negative one is taken as 0.
std::size_t errorOffset(const pugi::xml_parse_result& result) {
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
}

ReadStatus failure(const std::string& path, std::size_t line,
                   const pugi::xml_parse_result& result) {
    return {ReadStatus::Kind::Damaged,
            path + ", line " + std::to_string(line) + ": " + result.description()};
}

// Accepts tab, line feed, carriage return and every unit from 0x20 up except U+FFFE and U+FFFF;
// surrogate units pass this test.
bool xmlCharacter(char16_t unit) {
    return unit >= 0x20 ? unit != 0xFFFE && unit != 0xFFFF
                        : unit == '\t' || unit == '\n' || unit == '\r';
}

// Text made only of ASCII bytes that XML allows needs no conversion; a single byte of 0x80 or more
// sends the whole text through UTF-16.
bool plainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && xmlCharacter(byte);
    });
}

}  // namespace

std::string saveXmlAtomically(const std::string& path, const pugi::xml_document& document) {
    // Saved with two-space indents as UTF-8; the lambda reports success whatever save did.
    return writeFileAtomically(path, [&document](std::ostream& out) {
        document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        return true;
    });
}

ReadStatus parseXml(const std::string& path, std::string_view content,
                    pugi::xml_document& document) {
    // encoding_auto lets pugixml detect the encoding; on failure the line is counted in `content`
    // itself, which the parse does not change.
    const pugi::xml_parse_result result =
        document.load_buffer(content.data(), content.size(), kParseOptions, pugi::encoding_auto);
    return result ? ReadStatus{} : failure(path, lineAt(content, errorOffset(result)), result);
}

ReadStatus parseXmlFile(const std::string& path, pugi::xml_document& document) {
    void* buffer = nullptr;
    // The buffer comes from pugixml's allocator because load_buffer_inplace_own hands it to the
    // document, which frees it with the matching function; at least one byte is asked for, so an
    // empty file still has a buffer.
    const FileRead read = readWholeFile(path, kMaxXmlFileBytes, [&buffer](std::size_t size) {
        buffer = pugi::get_memory_allocation_function()(std::max<std::size_t>(size, 1));
        return static_cast<std::uint8_t*>(buffer);
    });
    if (!read.exists) {
        return {ReadStatus::Kind::Missing, path + " does not exist."};
    }
    if (!read.error.empty()) {
        // No document owns the buffer yet, so it is freed here.
        if (buffer != nullptr) {
            pugi::get_memory_deallocation_function()(buffer);
        }
        return {ReadStatus::Kind::Unusable, read.error};
    }
    // The document frees the buffer, whether the text parses or not.
    const pugi::xml_parse_result result =
        document.load_buffer_inplace_own(buffer, read.size, kParseOptions, pugi::encoding_auto);
    if (result) {
        return {};
    }
    // The buffer now holds the parsed text: the line is counted in the file.
    return failure(path, lineInFile(path, errorOffset(result)), result);
}

std::string placeOf(const std::string& path, pugi::xml_node node, std::size_t linesBelow) {
    // offset_debug is the node's byte offset in the parsed buffer, negative when unknown;
    // lineInFile gives 0 for an unreadable file, and then only the path is returned.
    const std::ptrdiff_t offset = node.offset_debug();
    const std::size_t line = offset < 0 ? 0 : lineInFile(path, static_cast<std::size_t>(offset));
    return line == 0 ? path : path + ", line " + std::to_string(line + linesBelow);
}

pugi::xml_node startXmlDocument(pugi::xml_document& doc, const char* root) {
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    return doc.append_child(root);
}

void appendText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(xmlSafeText(text).c_str());
}

void writeEscapedText(std::ostream& out, std::string_view text) {
    const std::string safe = xmlSafeText(text);
    // Runs between special characters are written unchanged and each "&", "<" or ">" becomes its
    // entity: "a<b" is written as "a", "&lt;", "b". Quotes are not escaped.
    std::size_t from = 0;
    for (std::size_t at = safe.find_first_of("&<>"); at != std::string::npos;
         at = safe.find_first_of("&<>", from)) {
        out.write(safe.data() + from, static_cast<std::streamsize>(at - from));
        out << (safe[at] == '&' ? "&amp;" : safe[at] == '<' ? "&lt;" : "&gt;");
        from = at + 1;
    }
    out.write(safe.data() + from, static_cast<std::streamsize>(safe.size() - from));
}

std::string decimalText(double value, int decimals) {
    return form::formatFixed(value, decimals, ".");
}

namespace {

// The number with `most` decimals, less the zeros at the end beyond `least`.
std::string trimmedDecimals(double value, int most, int least) {
    std::string text = form::formatFixed(value, most, ".");
    const std::size_t point = text.find('.');
    // Zeros are cut only beyond `least` decimals: positionText(8.03) formats "8.030000000" and
    // loses four zeros to give "8.03000".
    while (text.size() - point - 1 > static_cast<std::size_t>(least) && text.back() == '0') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string positionText(double degrees) {
    return trimmedDecimals(degrees, 9, 5);
}

std::string elevationText(double metres) {
    return trimmedDecimals(metres, 2, 1);
}

std::string elementText(pugi::xml_node element) {
    // A text that nothing splits is embedded in its element (see kParseOptions).
    std::string text = element.value();
    // Text split by comments or CDATA sections lies in child nodes, appended in order; child
    // elements are skipped.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

std::string_view localName(pugi::xml_node node) {
    return localName(std::string_view(node.name()));
}

std::string_view localName(std::string_view name) {
    // Everything after the first colon; a name without a colon is returned whole.
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view trimmedText(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    // Empty or all-blank text gives an empty view.
    const std::size_t first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

pugi::xml_node rootNamed(const std::string& path, const pugi::xml_document& document,
                         const char* name, const char* kind, ReadStatus& status) {
    // Only a direct child with exactly this name, prefix included, counts; `status` is left
    // untouched when one is found.
    const pugi::xml_node root = document.child(name);
    if (!root) {
        status = {ReadStatus::Kind::Unusable, path + " is not a " + kind + " file."};
    }
    return root;
}

std::string xmlSafeText(std::string_view text) {
    if (plainAscii(text)) {
        return std::string(text);
    }
    std::u16string units = form::utf8ToUtf16(text);
    // Units are dropped in UTF-16, where U+FFFE and U+FFFF are single units.
    std::erase_if(units, [](char16_t unit) { return !xmlCharacter(unit); });
    return form::utf16ToUtf8(units);
}

}  // namespace tramor::files
