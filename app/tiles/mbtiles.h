#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sqlite/connection.h"
#include "sqlite/statement.h"
#include "tiles/tile_key.h"

namespace tramor::tiles {

// What an MBTiles file says of itself in its metadata table.
struct MbTilesInfo {
    std::string name;
    std::string attribution;
    // "png" or "jpg"; empty when the file does not say.
    std::string format;
    // The zoom levels the file holds tiles of.
    int minZoom = 0;
    int maxZoom = 0;
    // West, south, east, north in degrees, when the file gives them.
    std::optional<std::array<double, 4>> bounds;
};

struct Tile {
    std::string bytes;
    std::string contentType;
};

class MbTiles;

// An opened file, or why it cannot be used.
struct MbTilesOpening {
    std::unique_ptr<MbTiles> file;
    std::string error;
};

// A raster MBTiles file (an SQLite database), read only. Its tiles are
// stored by rows counted from the south; they are asked for by web map rows.
// The file is the user's to choose, and a hostile one may hold views or
// triggers that never end or tiles of gigabytes: every query has a time
// limit, and tiles beyond a size are not read.
class MbTiles {
  public:
    static MbTilesOpening open(const std::string& path);
    MbTiles(const MbTiles&) = delete;
    MbTiles& operator=(const MbTiles&) = delete;

    const MbTilesInfo& info() const { return info_; }
    // The tile at the web map key; nothing when the file has none there.
    std::optional<Tile> tile(const TileKey& key) const;

    // How long a query may run, and the largest tile read.
    static constexpr std::chrono::milliseconds kOpenTime{1000};
    static constexpr std::chrono::milliseconds kTileTime{250};
    static constexpr std::size_t kMostTileBytes = std::size_t{8} << 20;

  private:
    MbTiles(sqlite::Connection connection, MbTilesInfo info);

    // Asking for a tile sets the connection's deadline and runs the tile
    // query, neither of which changes what the file shows.
    mutable sqlite::Connection connection_;
    mutable sqlite::Statement tileQuery_;
    MbTilesInfo info_;
};

// The content type of a PNG, JPEG or WebP picture by its first bytes; empty for anything else.
std::string pictureType(std::string_view bytes);

}  // namespace tramor::tiles
