/*
 * Renders one UTF-16 character into the device's 11 x 11 glyph format. The character's range picks
 * bold or regular Tahoma, and the glyph comes from that face, or from the CJK face when Tahoma
 * lacks it. It is drawn onto an 11 x 15 canvas with Tahoma's ascent as the baseline, and then 11
 * of the canvas rows are packed into bytes. Faces owns the FreeType library and the three faces
 * and frees them when the renderer goes.
 */
#include "platform/freetype_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cmath>
#include <stdexcept>

namespace tramor::platform {

namespace {

// Every face is opened at 11 pixels per em, so all metrics and bitmaps below are in those pixels.
constexpr int kEmPixels = 11;
constexpr int kCanvasWidth = 11;
// The canvas has four rows more than a glyph, so ink above or below the 11 packed rows can land
// somewhere before the window is chosen.
constexpr int kCanvasHeight = 15;
// Grey levels below 0xA0 on white count as ink.
constexpr int kInkCoverage = 255 - 0xA0;

using Canvas = std::array<std::array<bool, kCanvasWidth>, kCanvasHeight>;

// A width of 0 in FT_Set_Pixel_Sizes makes the width follow the height.
FT_Face openFace(FT_Library library, const std::string& path) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        throw std::runtime_error("cannot open the font file " + path);
    }
    FT_Set_Pixel_Sizes(face, 0, kEmPixels);
    return face;
}

// Ascent and descent in pixels as the system's text metrics give them.
int scaledMetric(FT_Face face, int units) {
    // Converts font units to pixels, rounded to the nearest: for example, 1843 units at 2048 per
    // em gives 9.9, which becomes 10.
    return static_cast<int>(
        std::lround(static_cast<double>(units) * kEmPixels / face->units_per_EM));
}

int ascentOf(FT_Face face) {
    // Uses the OS/2 table's win ascent when the face has one; otherwise the size's ascender, a
    // 26.6 fixed-point value, is shifted down by 6 bits to whole pixels.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return os2 != nullptr ? scaledMetric(face, os2->usWinAscent)
                          : static_cast<int>(face->size->metrics.ascender >> 6);
}

int textHeightOf(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 == nullptr) {
        // The descender is negative, so subtracting it adds the depth below the baseline.
        return static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >>
                                6);
    }
    // Each half is rounded on its own before the two are added.
    return scaledMetric(face, os2->usWinAscent) + scaledMetric(face, os2->usWinDescent);
}

// Draws the glyph with its pen at x 0 and its baseline at `baseline`.
void drawGlyph(FT_Face face, FT_UInt index, int baseline, bool monochrome, Canvas& canvas) {
    const FT_Int32 flags =
        FT_LOAD_RENDER | (monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    // A glyph that fails to load leaves the canvas untouched, so the character comes out blank.
    if (FT_Load_Glyph(face, index, flags) != 0) {
        return;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        // bitmap_top counts upward from the baseline to the bitmap's top row, so canvas rows grow
        // downward from baseline minus bitmap_top.
        const int y = baseline - slot->bitmap_top + static_cast<int>(row);
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = slot->bitmap_left + static_cast<int>(col);
            // Pixels outside the canvas are dropped.
            if (x < 0 || x >= kCanvasWidth || y < 0 || y >= kCanvasHeight) {
                continue;
            }
            const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            // Monochrome bitmaps pack eight pixels per byte, most significant bit first; grey
            // bitmaps count as ink above 95 coverage, which is darker than 0xA0 on white.
            const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                 ? (line[col / 8] & (0x80 >> (col % 8))) != 0
                                 : line[col] > kInkCoverage;
            // The result is ORed in, so a pixel that is already inked stays inked.
            canvas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                canvas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] || ink;
        }
    }
}

// Bytes 0 to 10 hold rows 0 to 7 of each column, one bit per row, and bytes 11 to 21 hold rows 8
// to 10 in bits 0 to 2. For example, canvas row firstRow + 9 in column 3 sets bit 1 of byte 14.
records::GlyphBitmap packRows(const Canvas& canvas, int firstRow) {
    records::GlyphBitmap glyph{};
    for (int col = 0; col < kCanvasWidth; ++col) {
        for (int row = 0; row < 11; ++row) {
            const int y = firstRow + row;
            if (y < 0 || y >= kCanvasHeight ||
                !canvas[static_cast<std::size_t>(y)][static_cast<std::size_t>(col)]) {
                continue;
            }
            if (row < 8) {
                glyph[static_cast<std::size_t>(col)] |= static_cast<std::uint8_t>(1u << row);
            } else {
                glyph[static_cast<std::size_t>(11 + col)] |=
                    static_cast<std::uint8_t>(1u << (row - 8));
            }
        }
    }
    return glyph;
}

}  // namespace

struct FreeTypeGlyphRenderer::Faces {
    FT_Library library = nullptr;
    FT_Face regular = nullptr;
    FT_Face bold = nullptr;
    FT_Face cjk = nullptr;

    // If the constructor throws after some faces opened, this destructor still frees them, because
    // faces_ was already built.
    ~Faces() {
        for (FT_Face face : {regular, bold, cjk}) {
            if (face != nullptr) {
                FT_Done_Face(face);
            }
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// For example, 'A' (0x41) falls in the first range and is drawn bold, while 0x4E00 falls in none
// and is drawn regular.
bool drawnBold(char16_t c) {
    return (c >= 0x0001 && c <= 0x2000) || (c >= 0xFB00 && c <= 0xFE30) ||
           (c >= 0xFE70 && c <= 0xFF00);
}

FreeTypeGlyphRenderer::FontFiles FreeTypeGlyphRenderer::systemFonts() {
    return {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf",
            "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"};
}

FreeTypeGlyphRenderer::FreeTypeGlyphRenderer(const FontFiles& files)
    : faces_(std::make_unique<Faces>()) {
    if (FT_Init_FreeType(&faces_->library) != 0) {
        throw std::runtime_error("FreeType cannot start");
    }
    faces_->regular = openFace(faces_->library, files.regular);
    faces_->bold = openFace(faces_->library, files.bold);
    faces_->cjk = openFace(faces_->library, files.cjk);
}

FreeTypeGlyphRenderer::~FreeTypeGlyphRenderer() = default;

// Character 0 is always blank.
records::GlyphBitmap FreeTypeGlyphRenderer::renderGlyph(char16_t c) {
    if (c == 0) {
        return {};
    }
    Canvas canvas{};
    const bool bold = drawnBold(c);
    FT_Face tahoma = bold ? faces_->bold : faces_->regular;
    const int baseline = ascentOf(tahoma);
    // Index 0 means the face has no glyph for the character; when both faces lack it, the glyph
    // stays blank.
    if (const FT_UInt index = FT_Get_Char_Index(tahoma, c); index != 0) {
        drawGlyph(tahoma, index, baseline, true, canvas);
    } else if (const FT_UInt cjkIndex = FT_Get_Char_Index(faces_->cjk, c); cjkIndex != 0) {
        // The CJK glyph is placed on Tahoma's baseline and drawn with grey levels, then
        // thresholded.
        drawGlyph(faces_->cjk, cjkIndex, baseline, false, canvas);
    }
    // Bold glyphs take the 11 rows that end at the text height, so a height of 13 starts at row 2;
    // regular glyphs always start at row 1.
    const int firstRow = bold ? textHeightOf(tahoma) - 11 : 1;
    return packRows(canvas, firstRow);
}

}  // namespace tramor::platform
