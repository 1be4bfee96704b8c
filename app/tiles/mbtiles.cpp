#include "tiles/mbtiles.h"

#include <sqlite3.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace tramor::tiles {

namespace {

// A prepared statement, finalized when it goes.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    std::string text(int column) const {
        const auto* value = sqlite3_column_text(handle, column);
        return value == nullptr
                   ? std::string()
                   : std::string(reinterpret_cast<const char*>(value),
                                 static_cast<std::size_t>(sqlite3_column_bytes(handle, column)));
    }
};

std::optional<int> zoomLevel(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > kMaxZoom) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<std::array<double, 4>> parseBounds(const std::string& text) {
    std::array<double, 4> bounds{};
    std::istringstream in(text);
    char comma = 0;
    if (!(in >> bounds[0] >> comma >> bounds[1] >> comma >> bounds[2] >> comma >> bounds[3]) ||
        bounds[0] >= bounds[2] || bounds[1] >= bounds[3]) {
        return std::nullopt;
    }
    return bounds;
}

// Ends a query that runs past its deadline.
int pastDeadline(void* deadline) {
    return std::chrono::steady_clock::now() > static_cast<MbTiles::Deadline*>(deadline)->at ? 1 : 0;
}

constexpr int kInstructionsBetweenChecks = 1000;

bool isRasterFormat(const std::string& format) {
    return format.empty() || format == "png" || format == "jpg" || format == "jpeg" ||
           format == "webp";
}

}  // namespace

std::string pictureType(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) {
        return "image/png";
    }
    if (bytes.starts_with("\xff\xd8\xff")) {
        return "image/jpeg";
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    return {};
}

MbTilesOpening MbTiles::open(const std::string& path) {
    const std::string notMbTiles = path + " is not an MBTiles file: ";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return {nullptr, path + " cannot be opened: there is no such file"};
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        return {nullptr, path + " cannot be opened: it is not a regular file"};
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(db);
        sqlite3_close(db);
        return {nullptr, path + " cannot be opened: " + reason};
    }
    auto deadline = std::make_unique<Deadline>(std::chrono::steady_clock::now() + kOpenTime);
    sqlite3_progress_handler(db, kInstructionsBetweenChecks, pastDeadline, deadline.get());
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    const auto fail = [db, &path](const std::string& message) {
        const bool interrupted = sqlite3_errcode(db) == SQLITE_INTERRUPT;
        sqlite3_close(db);
        return MbTilesOpening{nullptr, interrupted ? path +
                                                         " cannot be used: reading it takes "
                                                         "longer than a second (a view or "
                                                         "trigger in it may never end)"
                                                   : message};
    };
    std::map<std::string, std::string> metadata;
    {
        Statement tables(db, "SELECT name FROM sqlite_master WHERE name IN ('tiles', 'metadata')");
        if (tables.handle == nullptr) {
            return fail(notMbTiles + sqlite3_errmsg(db));
        }
        bool hasTiles = false;
        bool hasMetadata = false;
        while (sqlite3_step(tables.handle) == SQLITE_ROW) {
            hasTiles = hasTiles || tables.text(0) == "tiles";
            hasMetadata = hasMetadata || tables.text(0) == "metadata";
        }
        if (sqlite3_errcode(db) == SQLITE_INTERRUPT) {
            return fail({});
        }
        if (!hasTiles) {
            return fail(notMbTiles + "it has no tiles table");
        }
        if (hasMetadata) {
            Statement rows(db, "SELECT name, value FROM metadata");
            while (rows.handle != nullptr && sqlite3_step(rows.handle) == SQLITE_ROW) {
                metadata[rows.text(0)] = rows.text(1);
            }
            if (sqlite3_errcode(db) == SQLITE_INTERRUPT) {
                return fail({});
            }
        }
    }
    MbTilesInfo info;
    info.name =
        metadata["name"].empty() ? std::filesystem::path(path).stem().string() : metadata["name"];
    info.attribution = metadata["attribution"];
    info.format = metadata["format"];
    if (!isRasterFormat(info.format)) {
        return fail(path + " holds " + info.format +
                    " tiles: only PNG and JPEG pictures can be shown as a map");
    }
    info.bounds = parseBounds(metadata["bounds"]);
    Statement probe(db, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles LIMIT 1");
    if (probe.handle == nullptr) {
        return fail(notMbTiles + "its tiles table has not the columns of map tiles (" +
                    sqlite3_errmsg(db) + ")");
    }
    const auto least = zoomLevel(metadata["minzoom"]);
    const auto most = zoomLevel(metadata["maxzoom"]);
    if (least && most && *least <= *most) {
        info.minZoom = *least;
        info.maxZoom = *most;
    } else {
        Statement range(db, "SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles");
        if (sqlite3_step(range.handle) != SQLITE_ROW ||
            sqlite3_column_type(range.handle, 0) == SQLITE_NULL) {
            return fail(path + " holds no tiles");
        }
        info.minZoom = sqlite3_column_int(range.handle, 0);
        info.maxZoom = sqlite3_column_int(range.handle, 1);
    }
    return {std::unique_ptr<MbTiles>(new MbTiles(db, std::move(deadline), std::move(info))), {}};
}

MbTiles::~MbTiles() {
    sqlite3_close(db_);
}

std::optional<Tile> MbTiles::tile(const TileKey& key) const {
    if (!onGrid(key)) {
        return std::nullopt;
    }
    deadline_->at = std::chrono::steady_clock::now() + kTileTime;
    // A blob's length is known without reading it: one too large is not read.
    Statement query(db_,
                    "SELECT CASE WHEN length(tile_data) <= ? THEN tile_data END FROM tiles "
                    "WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?");
    sqlite3_bind_int64(query.handle, 1, static_cast<sqlite3_int64>(kMostTileBytes));
    sqlite3_bind_int(query.handle, 2, key.z);
    sqlite3_bind_int(query.handle, 3, key.x);
    sqlite3_bind_int(query.handle, 4, southernRow(key));
    if (sqlite3_step(query.handle) != SQLITE_ROW ||
        sqlite3_column_type(query.handle, 0) == SQLITE_NULL) {
        return std::nullopt;
    }
    const auto* data = static_cast<const char*>(sqlite3_column_blob(query.handle, 0));
    Tile found;
    found.bytes.assign(data == nullptr ? "" : data,
                       static_cast<std::size_t>(sqlite3_column_bytes(query.handle, 0)));
    found.contentType = pictureType(found.bytes);
    if (found.contentType.empty()) {
        return std::nullopt;
    }
    return found;
}

}  // namespace tramor::tiles
