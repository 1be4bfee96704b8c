#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "tiles/freshness.h"
#include "tiles/tile_key.h"

namespace tramor::tiles {

// The folder of the tile caches: $XDG_CACHE_HOME/tramor/tiles, else ~/.cache/tramor/tiles.
std::filesystem::path defaultCacheFolder();

struct CachedTile {
    std::string bytes;
    std::string contentType;
    // Past its freshness it is still good to show when the server cannot be reached.
    bool fresh = false;
};

// A tile of one of the base maps: `map` is a plain name, the name of its folder.
struct CacheKey {
    std::string map;
    TileKey tile;
    auto operator<=>(const CacheKey&) const = default;
};

// The tiles of the base maps kept on disk, one file a tile under MAP/Z/X/,
// within one size limit for all: the tiles used least recently go first. The
// files carry their freshness and content type; their modification time is
// their last use, so the order survives a restart.
class TileCache {
  public:
    // Takes in what earlier runs left in the folder, which is made private
    // to the user when it is not there. A folder that another user owns or
    // may write to is not used: nothing is kept and `store` says why.
    TileCache(std::filesystem::path folder, std::uint64_t limitBytes);

    // The tile kept for the key, now marked as used; nothing when none is
    // kept. A damaged file is removed.
    std::optional<CachedTile> find(const CacheKey& key, UnixSeconds now);

    // Keeps the tile (replacing an older copy), then removes the least
    // recently used others until the cache fits its limit. Returns an error
    // text, empty on success.
    std::string store(const CacheKey& key, std::string_view bytes, std::string_view contentType,
                      UnixSeconds freshUntil, UnixSeconds now);

    std::uint64_t bytesUsed() const { return bytesUsed_; }
    std::filesystem::path pathOf(const CacheKey& key) const;

  private:
    struct Entry {
        std::uint64_t size = 0;
        std::uint64_t use = 0;
    };

    void takeInFolder();
    void markUsed(const CacheKey& key, std::uint64_t size, UnixSeconds now);
    void forget(const CacheKey& key);
    void evictAllBut(const CacheKey& kept);

    std::filesystem::path folder_;
    std::string refused_;  // why the folder is not used; empty when it is
    std::uint64_t limitBytes_;
    std::uint64_t bytesUsed_ = 0;
    // Uses are numbered in order: several tiles are often used within one second.
    std::uint64_t lastUse_ = 0;
    std::map<CacheKey, Entry> entries_;
    std::set<std::pair<std::uint64_t, CacheKey>> byUse_;
};

}  // namespace tramor::tiles
