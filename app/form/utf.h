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

}  // namespace tramor::form
