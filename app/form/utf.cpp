/*
 * Converts between UTF-8 and UTF-16 through code points: each UTF-8 sequence is decoded to one
 * code point, malformed ones to U+FFFD, and written as one unit or a surrogate pair; the reverse
 * joins valid pairs and turns lone surrogates into U+FFFD. The name checks work on UTF-16 units
 * alone.
 */
#include "form/utf.h"

#include <cstdint>

namespace tramor::form {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos` and advances it; malformed bytes give U+FFFD.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte fixes the count of continuation bytes and the smallest code point that count
    // may encode.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte or a byte from 0xF8 up gives U+FFFD and consumes only itself.
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        // A bad continuation byte is not consumed, so it is read again as the next lead.
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    // Overlong forms fail the minimum: C0 80 decodes to 0, below 0x80, and gives U+FFFD.
    return (cp < minimum || cp > 0x10FFFF || surrogate) ? kReplacement : cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // No text needs more UTF-16 units than UTF-8 bytes, so this reserve is enough.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = decodeUtf8(text, pos);
        if (cp >= 0x10000) {
            // Example: U+1F600 minus 0x10000 is 0xF600, giving the pair D83D DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::u16string truncatedUtf16(std::string_view utf8, std::size_t units) {
    std::u16string text = utf8ToUtf16(utf8);
    if (text.size() > units) {
        std::size_t keep = units;
        // Cutting right after a high surrogate would split a pair, so that unit goes too: "ab"
        // plus one emoji cut to 3 units gives "ab".
        if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) {
            --keep;
        }
        text.resize(keep);
    }
    return text;
}

bool isNameUnit(char16_t unit) {
    // C0 and C1 controls are refused, except tab, line feed and carriage return.
    const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
    const bool lineSpace = unit == u'\t' || unit == u'\n' || unit == u'\r';
    return (!control || lineSpace) && unit != 0xFFFE && unit != 0xFFFF;
}

bool isNameText(std::u16string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isHighSurrogate(name[i]) && i + 1 < name.size() && isLowSurrogate(name[i + 1])) {
            ++i;
        } else if (isHighSurrogate(name[i]) || isLowSurrogate(name[i]) || !isNameUnit(name[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace tramor::form
