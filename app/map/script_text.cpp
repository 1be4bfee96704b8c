/*
 * Turns cell texts and values into pieces of JavaScript source. Numbers are parsed with the user's
 * decimal separator and written back with ".". Texts become double-quoted literals in which every
 * character that could end the literal, end a line or close a script tag is escaped. Colours
 * become "#rrggbb" text.
 */
#include "map/script_text.h"

#include <cstdio>

#include "form/number_text.h"
#include "tracks/track_info.h"

namespace tramor::map {

std::optional<std::string> scriptNumber(std::string_view cell, std::string_view decimalSeparator) {
    const auto value = form::parseCellNumber(cell, decimalSeparator);
    // A cell that does not parse gives nothing, so the caller can leave the value out instead of
    // writing broken script.
    if (!value) {
        return std::nullopt;
    }
    return scriptNumber(*value);
}

std::string scriptNumber(double value) {
    return form::formatGeneral(value, ".");
}

std::string scriptString(std::string_view text) {
    std::string literal = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Reading each byte as unsigned keeps bytes of 0x80 and above out of the control-character
        // branch, so UTF-8 text passes through unchanged.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                literal += "\\\"";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            case '<':
            case '>':
                // Keeps "</script>" and similar from reaching an HTML parser intact.
                literal += c == '<' ? "\\u003c" : "\\u003e";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    literal += escaped;
                } else if (c == 0xE2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
                    // U+2028 and U+2029 end a line in older script engines.
                    literal +=
                        static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // Skips the two bytes already consumed with the E2 byte.
                    i += 2;
                } else {
                    literal += static_cast<char>(c);
                }
        }
    }
    return literal + "\"";
}

// The swapped value is printed as lowercase hex, zero-padded to at least six digits.
std::string scriptColour(std::int32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x",
                  static_cast<std::uint32_t>(tracks::swapRedAndBlue(colour)));
    return text;
}

}  // namespace tramor::map
