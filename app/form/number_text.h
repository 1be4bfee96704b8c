#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::form {

// Texts of numbers as the grids hold them. `separator` is the user locale's
// decimal separator, which every number written for the user carries.

// Fixed-point text with `decimals` places, like the picture "0.00000".
std::string formatFixed(double value, int decimals, std::string_view separator);

// Shortest general text with up to 15 significant digits ("36", "109.36").
std::string formatGeneral(double value, std::string_view separator);

// The shortest text of the value rounded to `decimals` places ("3.333", "12").
std::string formatRounded(double value, int decimals, std::string_view separator);

// Reads a cell's number; "." and the locale separator both count as the
// decimal point. Blanks around the number are allowed; anything else fails.
std::optional<double> parseCellNumber(std::string_view text, std::string_view separator);

// Reads a whole decimal number such as "255", "+8" or "-12".
std::optional<std::int64_t> parseCellInteger(std::string_view text);

// Reads the whole number after optional blanks up to `stop` (the end of the
// text when `stop` is '\0') and moves `text` past the stop; empty when the
// text there is not a whole number.
std::optional<int> takeWholeNumber(std::string_view& text, char stop);

// A cell's number text with "." as its decimal point, as files and scripts take it.
std::string withDecimalPoint(std::string_view text, std::string_view separator);

// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace tramor::form
