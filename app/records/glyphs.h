#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tramor::records {

inline constexpr std::size_t kGlyphSize = 22;
inline constexpr std::size_t kMaxTableChars = 1023;

// An 11 x 11 one-bit picture of a character, column by column: bytes 0..10
// hold the top 8 rows of columns 0..10 (bit 0 = top row), bytes 11..21 the
// next 3 rows in bits 0..2.
using GlyphBitmap = std::array<std::uint8_t, kGlyphSize>;

// Draws characters for the device, which has no font of its own.
class GlyphRenderer {
  public:
    virtual ~GlyphRenderer() = default;
    virtual GlyphBitmap renderGlyph(char16_t c) = 0;
};

// The characters of the names to store: entry 0 is 0, entries 1..N the
// distinct characters in order of first appearance (N at most 1023; further
// new characters are not added).
struct NameCharTable {
    std::vector<char16_t> entries{0};

    std::size_t count() const { return entries.size() - 1; }  // N
};

NameCharTable buildCharTable(std::u16string_view text);

// 1-based index of `c` in the table; 0 when it is absent (and for c = 0).
std::uint16_t charIndexOf(const NameCharTable& table, char16_t c);

}  // namespace tramor::records
