/*
 * Checks the FreeType glyph renderer pixel by pixel. picture turns each rendered GlyphBitmap into
 * 11 rows of '#' and '.', and the tests either compare those rows whole for Latin glyphs or probe
 * single rows for descenders and an ideograph. Character 0 is compared against an empty bitmap.
 * Two further suites check which code-point ranges drawnBold picks and that a missing font file is
 * named in the constructor's error.
 */
#include <gtest/gtest.h>

#include "platform/freetype_glyphs.h"

namespace tramor::platform {
namespace {

// The glyph as 11 text rows, '#' for ink.
std::vector<std::string> picture(const records::GlyphBitmap& glyph) {
    std::vector<std::string> rows;
    for (int row = 0; row < 11; ++row) {
        std::string line;
        for (int col = 0; col < 11; ++col) {
            // Bytes 0-10 hold rows 0-7 of columns 0-10, one bit per row, with row 0 in bit 0.
            // Bytes 11-21 hold rows 8-10 in bits 0-2, so row 9, column 3 is bit 1 of byte 14.
            const bool ink = row < 8 ? (glyph[static_cast<std::size_t>(col)] >> row) & 1
                                     : (glyph[static_cast<std::size_t>(11 + col)] >> (row - 8)) & 1;
            line += ink ? '#' : '.';
        }
        rows.push_back(line);
    }
    return rows;
}

class GlyphTest : public ::testing::Test {
  protected:
    FreeTypeGlyphRenderer renderer;
};

TEST_F(GlyphTest, LatinLettersAreBoldTahomaBelowTheInternalLeading) {
    // For these glyphs the ink stays within rows 1-8 and columns 0-6, so rows 0, 9 and 10 stay
    // blank.
    EXPECT_EQ(picture(renderer.renderGlyph(u'A')),
              (std::vector<std::string>{"...........", "..###......", "..###......", ".##.##.....",
                                        ".##.##.....", ".##.##.....", "#######....", "##...##....",
                                        "##...##....", "...........", "..........."}));
    EXPECT_EQ(picture(renderer.renderGlyph(u'1')),
              (std::vector<std::string>{"...........", ".###.......", "..##.......", "..##.......",
                                        "..##.......", "..##.......", "..##.......", "..##.......",
                                        ".####......", "...........", "..........."}));
}

TEST_F(GlyphTest, DescendersReachTheLastRows) {
    const auto g = picture(renderer.renderGlyph(u'g'));
    EXPECT_NE(g[9].find('#'), std::string::npos);
    EXPECT_NE(g[10].find('#'), std::string::npos);
}

TEST_F(GlyphTest, IdeographsComeFromTheCjkFace) {
    const auto g = picture(renderer.renderGlyph(u'中'));
    int inkRows = 0;
    // Column 5 is the middle of the 11 columns, and at least nine of the ten rows 1-10 must carry
    // ink there.
    for (int row = 1; row <= 10; ++row) {
        inkRows += g[static_cast<std::size_t>(row)][5] == '#';
    }
    EXPECT_GE(inkRows, 9);                               // the vertical stroke
    EXPECT_NE(g[3].find("#######"), std::string::npos);  // the box's top
}

TEST_F(GlyphTest, TheEmptyCharacterHasNoInk) {
    // A value-initialised bitmap is all zero bytes, so character 0 must leave every bit clear.
    EXPECT_EQ(renderer.renderGlyph(0), records::GlyphBitmap{});
}

TEST(GlyphRanges, SelectTheBoldFace) {
    EXPECT_TRUE(drawnBold(u'A'));
    // The pairs probe the edges of the ranges: 0x2000 and 0xFF00 are bold while 0x2001 and 0xFF01
    // are not, so a range must end exactly there.
    EXPECT_TRUE(drawnBold(0x2000));
    EXPECT_FALSE(drawnBold(0x2001));
    EXPECT_TRUE(drawnBold(0xFB00));
    EXPECT_FALSE(drawnBold(0xFE40));
    EXPECT_TRUE(drawnBold(0xFF00));
    EXPECT_FALSE(drawnBold(0xFF01));
    EXPECT_FALSE(drawnBold(u'中'));
}

TEST(GlyphFonts, AMissingFontFileIsNamed) {
    auto files = FreeTypeGlyphRenderer::systemFonts();
    // Only the CJK path is swapped for a missing one, so the error has to come from that file.
    files.cjk = "/nonexistent/font.ttc";
    try {
        FreeTypeGlyphRenderer renderer(files);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/font.ttc"), std::string::npos);
    }
}

}  // namespace
}  // namespace tramor::platform
