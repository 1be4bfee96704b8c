#pragma once

#include <memory>
#include <string>

#include "records/glyphs.h"

namespace tramor::platform {

// Draws the device's 11 x 11 name glyphs with FreeType: Latin, Greek,
// Cyrillic and similar scripts in Tahoma bold, everything else in Tahoma
// regular or, for ideographs, kana and Hangul, a CJK face.
class FreeTypeGlyphRenderer : public records::GlyphRenderer {
  public:
    struct FontFiles {
        std::string regular;
        std::string bold;
        std::string cjk;
    };
    // Debian's fonts-wine Tahoma faces and fonts-wqy-zenhei.
    static FontFiles systemFonts();

    // Throws std::runtime_error naming a font file that cannot be opened.
    explicit FreeTypeGlyphRenderer(const FontFiles& files = systemFonts());
    ~FreeTypeGlyphRenderer() override;

    records::GlyphBitmap renderGlyph(char16_t c) override;

  private:
    struct Faces;
    std::unique_ptr<Faces> faces_;
};

// Whether `c` is drawn bold with its ink starting below the text's internal leading.
bool drawnBold(char16_t c);

}  // namespace tramor::platform
