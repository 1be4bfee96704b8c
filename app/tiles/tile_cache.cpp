/*
 * Keeps fetched tiles as files under one folder and removes the least recently used when their
 * total size passes a limit. The constructor checks the folder and takes in earlier files in order
 * of modification time. find reads and checks a file and marks it used; store writes a new file
 * aside, renames it into place and then evicts. entries_ maps each key to its size and use number,
 * byUse_ holds the same pairs ordered by use, and bytesUsed_ is the sum of the sizes;
 * takeInFolder, markUsed and forget keep the three in step.
 */
#include "tiles/tile_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "private_folder.h"

namespace tramor::tiles {

namespace fs = std::filesystem;

namespace {

// Each file starts with one line: the mark, the freshness, the tile's length
// and its content type. A file cut short does not match its length.
constexpr std::string_view kMark = "tramor-tile";
constexpr std::string_view kTileSuffix = ".tile";
constexpr std::string_view kPartSuffix = ".part";

// The tile that a path under the folder names: MAP/Z/X/Y.tile.
std::optional<CacheKey> keyOfPath(const fs::path& relative) {
    std::vector<std::string> parts;
    // Iterating a path yields its components: "topo/12/2200/1343.tile" gives four parts and the
    // key topo, 12/2200/1343. Deeper or shallower paths are not tiles and are left alone.
    for (const fs::path& part : relative) {
        parts.push_back(part.string());
    }
    if (parts.size() != 4 || !parts[3].ends_with(kTileSuffix)) {
        return std::nullopt;
    }
    parts[3].resize(parts[3].size() - kTileSuffix.size());
    const auto tile = parseTileKey(parts[1] + "/" + parts[2] + "/" + parts[3]);
    if (!tile) {
        return std::nullopt;
    }
    return CacheKey{parts[0], *tile};
}

fs::file_time_type fileTime(UnixSeconds when) {
    return std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(when)));
}

std::optional<CachedTile> parseTileFile(const std::string& content, UnixSeconds now) {
    const std::size_t end = content.find('\n');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream header(content.substr(0, end));
    std::string mark;
    UnixSeconds freshUntil = 0;
    std::size_t length = 0;
    CachedTile tile;
    // The length check catches a file cut short or grown: after "tramor-tile 900 5 image/png" and
    // a newline there must be exactly 5 bytes.
    if (!(header >> mark >> freshUntil >> length) || mark != kMark ||
        content.size() - end - 1 != length) {
        return std::nullopt;
    }
    header >> std::ws;
    std::getline(header, tile.contentType);
    tile.bytes = content.substr(end + 1);
    // A stale tile is still returned, marked as not fresh; the content type runs to the end of the
    // line, spaces included.
    tile.fresh = now < freshUntil;
    return tile;
}

}  // namespace

fs::path defaultCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CACHE_HOME counts as unset; without HOME the cache goes under the current
    // folder.
    const fs::path base = cache != nullptr && *cache != '\0' ? fs::path(cache)
                          : home != nullptr                  ? fs::path(home) / ".cache"
                                                             : fs::path(".cache");
    return base / "tramor" / "tiles";
}

namespace {

// Why the cache folder is not used: in a folder that others may write to, a
// link planted where a tile goes would have it written over another file.
std::string cacheFolderProblem(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) {
        // Failures here are ignored, and folderProblem judges whatever ended up on disk. The
        // folder is made 0700 less any umask bits, while its parents get the default permissions.
        fs::create_directories(folder.parent_path(), error);
        ::mkdir(folder.c_str(), 0700);
    }
    return common::folderProblem(folder.string(), "the tile cache folder", 022);
}

// A new file for a tile's bytes that is never a link another user planted
// (a leftover of a killed run is removed first); -1 when none can be made.
int createPart(const fs::path& part) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL with O_CREAT fails on anything already at the path, a link included, so a
        // descriptor returned here is for a file just created.
        const int fd =
            ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // An error other than EEXIST gives -1 at once, with errno left set for the caller; a
        // second EEXIST after the unlink also ends in -1.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
        ::unlink(part.c_str());
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // write may stop early or be interrupted by a signal, so the loop resumes after the bytes
        // already written and retries on EINTR. A zero-byte write counts as failure so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

TileCache::TileCache(fs::path folder, std::uint64_t limitBytes)
    : folder_(std::move(folder)), refused_(cacheFolderProblem(folder_)), limitBytes_(limitBytes) {
    if (refused_.empty()) {
        takeInFolder();
    }
}

fs::path TileCache::pathOf(const CacheKey& key) const {
    // The map name is one folder level: topo with tile 12/2200/1343 becomes
    // FOLDER/topo/12/2200/1343.tile.
    return folder_ / key.map / std::to_string(key.tile.z) / std::to_string(key.tile.x) /
           (std::to_string(key.tile.y) + std::string(kTileSuffix));
}

void TileCache::takeInFolder() {
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, std::pair<CacheKey, std::uint64_t>>> found;
    for (auto item = fs::recursive_directory_iterator(folder_, error);
         !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
        if (!item->is_regular_file(error)) {
            continue;
        }
        const fs::path& path = item->path();
        if (path.string().ends_with(kPartSuffix)) {
            // Left by a run that ended while writing it.
            fs::remove(path, error);
            continue;
        }
        if (const auto key = keyOfPath(path.lexically_relative(folder_))) {
            found.push_back({item->last_write_time(error), {*key, item->file_size(error)}});
        }
    }
    // Sorting puts the oldest modification time first, so that tile gets the lowest use number and
    // is evicted first. Nothing is evicted here; a folder over the limit shrinks at the next
    // store.
    std::sort(found.begin(), found.end());
    for (const auto& [time, tile] : found) {
        entries_[tile.first] = {tile.second, ++lastUse_};
        byUse_.insert({lastUse_, tile.first});
        bytesUsed_ += tile.second;
    }
}

std::optional<CachedTile> TileCache::find(const CacheKey& key, UnixSeconds now) {
    const auto entry = entries_.find(key);
    if (entry == entries_.end()) {
        return std::nullopt;
    }
    const fs::path path = pathOf(key);
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as empty and fails the parse below, which drops its
    // entry.
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::optional<CachedTile> tile = parseTileFile(content, now);
    std::error_code error;
    if (!tile) {
        fs::remove(path, error);
        forget(key);
        return std::nullopt;
    }
    markUsed(key, entry->second.size, now);
    return tile;
}

std::string TileCache::store(const CacheKey& key, std::string_view bytes,
                             std::string_view contentType, UnixSeconds freshUntil,
                             UnixSeconds now) {
    if (!refused_.empty()) {
        return refused_ + ": tiles are not kept";
    }
    const fs::path path = pathOf(key);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        return "cannot make the tile cache folder " + path.parent_path().string() + ": " +
               error.message();
    }
    // Written aside and renamed, so a tile is never seen half written.
    const fs::path part = path.string() + std::string(kPartSuffix);
    const int fd = createPart(part);
    if (fd < 0) {
        return "cannot write the tile cache file " + part.string() + ": " + std::strerror(errno);
    }
    // Example head: "tramor-tile 900 5 image/png" and a newline. A missing type is written as
    // application/octet-stream, so the header always has four fields.
    const std::string head =
        std::string(kMark) + ' ' + std::to_string(freshUntil) + ' ' + std::to_string(bytes.size()) +
        ' ' +
        std::string(contentType.empty() ? std::string_view("application/octet-stream")
                                        : contentType) +
        '\n';
    const bool written = writeAll(fd, head) && writeAll(fd, bytes);
    // The result of close is checked as well, since a write error may only show there; any failure
    // removes the part file.
    if (::close(fd) != 0 || !written) {
        fs::remove(part, error);
        return "cannot write the tile cache file " + part.string();
    }
    // The rename replaces any older copy in one step, so a reader sees either the old tile or the
    // new one.
    fs::rename(part, path, error);
    if (error) {
        fs::remove(part, error);
        return "cannot write the tile cache file " + path.string() + ": " + error.message();
    }
    // Forgetting first drops the old copy's size; the new size is that of the whole file, header
    // included.
    forget(key);
    markUsed(key, fs::file_size(path, error), now);
    // The new tile is spared even when it alone passes the limit: with a limit of 100 and a
    // 150-byte tile, every other tile is removed and bytesUsed stays at 150.
    evictAllBut(key);
    return {};
}

void TileCache::markUsed(const CacheKey& key, std::uint64_t size, UnixSeconds now) {
    const auto entry = entries_.find(key);
    if (entry != entries_.end()) {
        // The old pair is removed under its use number before a new number is given, so each key
        // has exactly one place in byUse_.
        byUse_.erase({entry->second.use, key});
        bytesUsed_ -= entry->second.size;
    }
    entries_[key] = {size, ++lastUse_};
    byUse_.insert({lastUse_, key});
    bytesUsed_ += size;
    std::error_code ignored;  // the order in this run holds whatever the file's time says
    // Setting the modification time to now is what orders the files when the cache is next
    // constructed.
    fs::last_write_time(pathOf(key), fileTime(now), ignored);
}

void TileCache::forget(const CacheKey& key) {
    const auto entry = entries_.find(key);
    if (entry == entries_.end()) {
        return;
    }
    byUse_.erase({entry->second.use, key});
    bytesUsed_ -= entry->second.size;
    entries_.erase(entry);
}

void TileCache::evictAllBut(const CacheKey& kept) {
    auto oldest = byUse_.begin();
    while (bytesUsed_ > limitBytes_ && oldest != byUse_.end()) {
        const CacheKey key = oldest->second;
        // The iterator moves on before forget erases the pair it points at, which would otherwise
        // leave it dangling.
        ++oldest;
        if (key == kept) {
            continue;
        }
        std::error_code error;
        fs::remove(pathOf(key), error);
        forget(key);
    }
}

}  // namespace tramor::tiles
