/*
 * Checks the number and text helpers of the form layer through table-driven gtest cases:
 * fixed-decimal and shortest formatting with a chosen decimal separator, reading decimals and
 * whole numbers from cells, and UTF-8/UTF-16 conversion with the rules for name text. Each
 * parameterised suite names its cases after their expected or input text, so a failing case shows
 * which number it was.
 */
#include <gtest/gtest.h>

#include "form/number_text.h"
#include "form/utf.h"
#include "support/test_names.h"

namespace tramor::form {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* separator;
    const char* expected;
};

class FormatFixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, WritesThePicture) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.decimals, c.separator), c.expected);
}

// The halves here are exact in binary, so they fix the rounding rule. 410.25 to one place gives
// 410.3 and -0.125 to two gives -0.13, so halves go away from zero. -0.000001 to five places
// rounds to zero and is written with no minus sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    testing::Values(FixedCase{12.3456, 3, ".", "12.346"}, FixedCase{7.6713, 3, ",", "7,671"},
                    FixedCase{47.376912, 5, ".", "47.37691"},
                    FixedCase{-33.123456, 5, ".", "-33.12346"},
                    FixedCase{-0.000001, 5, ".", "0.00000"}, FixedCase{410.04, 1, ",", "410,0"},
                    FixedCase{0, 1, ".", "0.0"}, FixedCase{410.25, 1, ".", "410.3"},
                    FixedCase{-0.125, 2, ".", "-0.13"}),
    [](const auto& info) { return testing_support::numberNameOf(info.param.expected); });

struct GeneralCase {
    double value;
    const char* separator;
    const char* expected;
};

class FormatGeneralTest : public testing::TestWithParam<GeneralCase> {};

TEST_P(FormatGeneralTest, WritesTheShortestText) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(formatGeneral(c.value, c.separator), c.expected);
}

// None of these products is exact in binary, yet 100 * 0.1 * 3.6 must read 36. The 62,13... case
// keeps 15 significant digits: its 16th digit, a 6, rounds the 3 up to 4. So the text is cut to 15
// significant digits and trailing zeros are dropped. Small values take an upper-case E with no
// padded exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatGeneralTest,
    testing::Values(GeneralCase{100 * 0.1 * 3.6, ".", "36"},
                    GeneralCase{100 * 1.0936, ".", "109.36"},
                    GeneralCase{100 * 0.6213881811967936, ",", "62,1388181196794"},
                    GeneralCase{37 * 0.1 * 3.6, ".", "13.32"}, GeneralCase{0, ".", "0"},
                    GeneralCase{-2.5, ".", "-2.5"}, GeneralCase{1.5e-6, ".", "1.5E-6"}),
    [](const auto& info) { return testing_support::numberNameOf(info.param.expected); });

struct ParseCase {
    const char* text;
    const char* separator;
    std::optional<double> expected;
};

class ParseCellNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCellNumberTest, ReadsBothDecimalPoints) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseCellNumber(c.text, c.separator), c.expected);
}

// "12.5" reads the same under either separator, because a point is accepted beside the chosen one.
// "12,5" fails when the separator is a point. Surrounding spaces and a leading plus are allowed,
// but trailing text, an empty cell and "nan" give no value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCellNumberTest,
    testing::Values(ParseCase{"12.5", ".", 12.5}, ParseCase{"12.5", ",", 12.5},
                    ParseCase{"12,5", ",", 12.5}, ParseCase{" -3.25 ", ".", -3.25},
                    ParseCase{"+8", ".", 8.0}, ParseCase{"12,5", ".", std::nullopt},
                    ParseCase{"", ".", std::nullopt}, ParseCase{"abc", ".", std::nullopt},
                    ParseCase{"1.5x", ".", std::nullopt}, ParseCase{"nan", ".", std::nullopt}),
    [](const auto& info) {
        // "12.5" appears with both separators, so the separator is added to the name to keep the
        // two generated names apart.
        return testing_support::numberNameOf(info.param.text) + "_Decimal" +
               testing_support::numberNameOf(info.param.separator);
    });

TEST(ParseCellInteger, ReadsSignedWholeNumbersOnly) {
    EXPECT_EQ(parseCellInteger("255"), 255);
    EXPECT_EQ(parseCellInteger("+8"), 8);
    EXPECT_EQ(parseCellInteger("-12"), -12);
    // A decimal point makes the cell not a whole number, so it gives no value rather than 1.
    EXPECT_EQ(parseCellInteger("1.5"), std::nullopt);
    EXPECT_EQ(parseCellInteger(""), std::nullopt);
}

TEST(Utf, RoundTripsChineseAndCharactersBeyondTheBasicPlane) {
    // Each of the two CJK characters, the two spaces and the four letters takes one UTF-16 unit,
    // and the walker takes two: 2 + 2 + 4 + 2 = 10.
    const std::string text = "北京 walk 🚶";
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 10u);  // the walker takes a surrogate pair
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    // A byte that cannot start a UTF-8 sequence and a high surrogate with no partner each become
    // the replacement character; the conversion does not fail.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf, NamesHoldNoErasedMemoryControlCharacterOrHalfAPair) {
    struct Case {
        std::u16string name;
        bool readable;
    };
    // Tab, CR and LF pass. U+FFFF, U+FFFE, the bell, U+0085 and surrogates without a partner do
    // not, and that includes a high surrogate followed by a second high one before the pair.
    const Case cases[] = {
        {u"Track 1", true},
        {u"山小屋 🏔", true},
        {u"tab\tand\r\nline ends", true},
        {u"\uFFFF\uFFFF", false},
        {u"a\uFFFE", false},
        {u"bell\u0007", false},
        {u"c1\u0085", false},
        {std::u16string(u"high ") + char16_t(0xD83C), false},
        {std::u16string(1, char16_t(0xDFD4)) + u" low", false},
        {std::u16string(1, char16_t(0xD83C)) + char16_t(0xD83C) + char16_t(0xDFD4), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNameText(c.name), c.readable) << utf16ToUtf8(c.name);
    }
    // A unit alone may be half of a pair that a name cut at its slots kept.
    EXPECT_TRUE(isNameUnit(0xD83C));
    EXPECT_FALSE(isNameUnit(0xFFFF));
}

}  // namespace
}  // namespace tramor::form
