#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace tramor::tiles {

// A tile of the web map grid: zoom, column from the west, row from the north.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    auto operator<=>(const TileKey&) const = default;
};

// The deepest zoom level a tile may have.
constexpr int kMaxZoom = 24;

// Whether the tile exists on the grid of its zoom level.
constexpr bool onGrid(const TileKey& key) {
    return key.z >= 0 && key.z <= kMaxZoom && key.x >= 0 && key.y >= 0 && key.x < (1 << key.z) &&
           key.y < (1 << key.z);
}

// "Z/X/Y" as a tile on the grid; nothing for any other text.
std::optional<TileKey> parseTileKey(std::string_view text);

// The row of the tile counted from the south, as MBTiles files store it.
constexpr int southernRow(const TileKey& key) {
    return (1 << key.z) - 1 - key.y;
}

}  // namespace tramor::tiles
