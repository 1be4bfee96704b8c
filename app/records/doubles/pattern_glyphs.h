#pragma once

#include <vector>

#include "records/glyphs.h"

namespace tramor::records {

// Glyphs for tests: every byte of a character's glyph is its low byte, so
// where each glyph went can be checked; records the characters asked for.
class PatternGlyphs : public GlyphRenderer {
  public:
    GlyphBitmap renderGlyph(char16_t c) override {
        rendered.push_back(c);
        GlyphBitmap glyph;
        glyph.fill(static_cast<std::uint8_t>(c));
        return glyph;
    }
    std::vector<char16_t> rendered;
};

}  // namespace tramor::records
