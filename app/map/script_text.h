#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::map {

// Pieces of scripts built from cell texts. Only numbers that parse go into
// a script, written back with "."; texts go in as escaped string literals,
// so no cell content can change what a script does.

// A cell's number as a script number; empty when the cell is not a number.
std::optional<std::string> scriptNumber(std::string_view cell, std::string_view decimalSeparator);
std::string scriptNumber(double value);

// A double-quoted JavaScript string literal of `text`.
std::string scriptString(std::string_view text);

// "#rrggbb" of a 0x00BBGGRR colour.
std::string scriptColour(std::int32_t colour);

}  // namespace tramor::map
