/*
 * Reads a tile key written as Z/X/Y and keeps it only when onGrid accepts it.
 */
#include "tiles/tile_key.h"

#include <charconv>

namespace tramor::tiles {

namespace {

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<TileKey> parseTileKey(std::string_view text) {
    TileKey key;
    int* parts[] = {&key.z, &key.x, &key.y};
    for (std::size_t i = 0; i < 3; ++i) {
        // The third number takes all that is left, so "12/2200/1343" parses while "1/2/3/4" fails,
        // as "3/4" is not a whole number.
        const std::size_t slash = i < 2 ? text.find('/') : text.size();
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        const auto value = wholeNumber(text.substr(0, slash));
        if (!value) {
            return std::nullopt;
        }
        *parts[i] = *value;
        text.remove_prefix(i < 2 ? slash + 1 : slash);
    }
    return onGrid(key) ? std::optional(key) : std::nullopt;
}

}  // namespace tramor::tiles
