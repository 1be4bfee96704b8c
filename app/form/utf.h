#pragma once

#include <string>
#include <string_view>

namespace tramor::form {

// Conversions between the UTF-8 texts of the program and the UTF-16 texts of
// stored records. Malformed input becomes U+FFFD, never an error.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The first `units` UTF-16 units of the text, never half of a surrogate pair.
std::u16string truncatedUtf16(std::string_view utf8, std::size_t units);

// Whether a unit may stand in a stored name: no control character other than
// tab and line ends, and not U+FFFE or U+FFFF (erased memory reads as U+FFFF).
bool isNameUnit(char16_t unit);
// Whether every unit of a stored name may stand in it and no surrogate is
// without its other half.
bool isNameText(std::u16string_view name);

}  // namespace tramor::form
