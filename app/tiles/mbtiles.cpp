/*
 * Opens a user-chosen MBTiles file read only and serves its raster tiles. open checks the path,
 * opens the database and sets one deadline for the whole opening. It then has describe read the
 * tables, metadata, format, columns and zoom range, refusing the file with a message at the first
 * problem. The MbTiles it returns keeps the connection and one prepared tile query. Each tile call
 * resets the deadline, binds the key and checks the picture type of the bytes.
 */
#include "tiles/mbtiles.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace tramor::tiles {

namespace {

std::optional<int> zoomLevel(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the start of an empty text, where it finds '\0', so emptiness is
    // checked separately. Leading spaces pass but trailing ones do not; "3" gives 3, while "3x" or
    // a value over kMaxZoom gives nothing.
    if (text.empty() || *end != '\0' || value < 0 || value > kMaxZoom) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<std::array<double, 4>> parseBounds(const std::string& text) {
    std::array<double, 4> bounds{};
    std::istringstream in(text);
    char comma = 0;
    // "-180,-85,180,85" reads as four numbers. Bounds that fail to parse, or whose west is not
    // below east or whose south is not below north, leave the bounds unknown without refusing the
    // file.
    if (!(in >> bounds[0] >> comma >> bounds[1] >> comma >> bounds[2] >> comma >> bounds[3]) ||
        bounds[0] >= bounds[2] || bounds[1] >= bounds[3]) {
        return std::nullopt;
    }
    return bounds;
}

bool isRasterFormat(const std::string& format) {
    // An unnamed format passes, so a file without a format entry is still tried and each tile is
    // judged by its bytes.
    return format.empty() || format == "png" || format == "jpg" || format == "jpeg" ||
           format == "webp";
}

using Metadata = std::map<std::string, std::string>;

// Refuses a file: as too slow when the deadline ended the query, with
// `message` otherwise.
sqlite::Error refused(const sqlite::Error& error, const std::string& message) {
    // Keeps the SQLite code and file and replaces only the text.
    return {error.code,
            error.interrupted() ? error.file +
                                      " cannot be used: reading it takes longer than a second (a "
                                      "view or trigger in it may never end)"
                                : message,
            error.file};
}

sqlite::Result<std::set<std::string>> tablesOf(sqlite::Connection& connection) {
    sqlite::Statement tables(connection,
                             "SELECT name FROM sqlite_master WHERE name IN ('tiles', 'metadata')");
    std::set<std::string> names;
    const sqlite::Status read =
        tables.forEach([&names](const sqlite::Row& row) { names.insert(row.text("name")); });
    if (!read.ok()) {
        // Any failed read of the table list that the deadline did not cut short is reported as not
        // an MBTiles file, with SQLite's reason appended.
        return refused(read.error(),
                       connection.path() + " is not an MBTiles file: " + read.error().message);
    }
    return names;
}

// The names and values of the metadata table. A table of other columns, or
// one that fails part way, describes the file as far as it can be read;
// only one that takes too long refuses the file.
sqlite::Result<Metadata> readMetadata(sqlite::Connection& connection) {
    sqlite::Statement rows(connection, "SELECT name, value FROM metadata");
    Metadata metadata;
    const sqlite::Status read = rows.forEach(
        [&metadata](const sqlite::Row& row) { metadata[row.text("name")] = row.text("value"); });
    if (!read.ok() && read.error().interrupted()) {
        return refused(read.error(), {});
    }
    return metadata;
}

// The zoom levels of the tiles the file holds.
sqlite::Result<std::pair<int, int>> zoomRange(sqlite::Connection& connection) {
    sqlite::Statement range(connection,
                            "SELECT MIN(zoom_level) AS least, MAX(zoom_level) AS most FROM tiles");
    std::optional<std::pair<int, int>> zooms;
    const sqlite::Status read = range.forEach([&zooms](const sqlite::Row& row) {
        if (!row.isNull("least")) {
            // The aggregate gives one row, with NULLs when the table is empty, so an unset pair
            // means the file holds no tiles.
            zooms = {static_cast<int>(row.integer("least")), static_cast<int>(row.integer("most"))};
        }
        return false;
    });
    const std::string empty = connection.path() + " holds no tiles";
    if (!read.ok()) {
        return refused(read.error(), empty);
    }
    if (!zooms) {
        return sqlite::Error{sqlite::kGenericError, empty, connection.path()};
    }
    return *zooms;
}

// The metadata of a file with a tiles table; none when it has no metadata table.
sqlite::Result<Metadata> metadataOf(sqlite::Connection& connection) {
    const auto tables = tablesOf(connection);
    if (!tables.ok()) {
        return tables.error();
    }
    if (!tables.value().contains("tiles")) {
        return sqlite::Error{sqlite::kGenericError,
                             connection.path() + " is not an MBTiles file: it has no tiles table",
                             connection.path()};
    }
    // Without a metadata table the map is empty, so the name falls back to the file's stem, the
    // format is empty and the zooms are read from the tiles.
    return tables.value().contains("metadata") ? readMetadata(connection) : Metadata();
}

sqlite::Result<MbTilesInfo> describe(sqlite::Connection& connection) {
    const std::string& path = connection.path();
    auto metadata = metadataOf(connection);
    if (!metadata.ok()) {
        return metadata.error();
    }
    auto& values = metadata.value();
    MbTilesInfo info;
    info.name =
        values["name"].empty() ? std::filesystem::path(path).stem().string() : values["name"];
    info.attribution = values["attribution"];
    info.format = values["format"];
    if (!isRasterFormat(info.format)) {
        return sqlite::Error{sqlite::kGenericError,
                             path + " holds " + info.format +
                                 " tiles: only PNG and JPEG pictures can be shown as a map",
                             path};
    }
    info.bounds = parseBounds(values["bounds"]);
    const sqlite::Statement probe(
        connection, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles LIMIT 1");
    // Preparing the probe fails when the tiles table lacks any of these columns, which refuses the
    // file before any tile is asked for.
    if (const sqlite::Status columns = probe.prepared(); !columns.ok()) {
        return refused(
            columns.error(),
            path + " is not an MBTiles file: its tiles table has not the columns of map tiles (" +
                columns.error().message + ")");
    }
    const auto least = zoomLevel(values["minzoom"]);
    const auto most = zoomLevel(values["maxzoom"]);
    // The metadata zooms are used only when both parse and are in order; minzoom 5 with maxzoom 3
    // falls back to the least and greatest zoom found in the tiles.
    if (least && most && *least <= *most) {
        info.minZoom = *least;
        info.maxZoom = *most;
        return info;
    }
    const auto zooms = zoomRange(connection);
    if (!zooms.ok()) {
        return zooms.error();
    }
    std::tie(info.minZoom, info.maxZoom) = zooms.value();
    return info;
}

}  // namespace

std::string pictureType(std::string_view bytes) {
    // Each type is recognised by the fixed signature at the start of its format; anything else,
    // including a signature cut short, gives an empty type.
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) {
        return "image/png";
    }
    if (bytes.starts_with("\xff\xd8\xff")) {
        return "image/jpeg";
    }
    // WebP needs at least 12 bytes: RIFF at the start and WEBP at offset 8.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    return {};
}

MbTilesOpening MbTiles::open(const std::string& path) {
    std::error_code error;
    // The error_code overloads make failing filesystem calls return false instead of throwing.
    if (!std::filesystem::exists(path, error)) {
        return {nullptr, path + " cannot be opened: there is no such file"};
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        return {nullptr, path + " cannot be opened: it is not a regular file"};
    }
    auto connection = sqlite::Connection::open(path, sqlite::Access::ReadOnly);
    if (!connection.ok()) {
        return {nullptr, path + " cannot be opened: " + connection.error().message};
    }
    connection.value().endStatementsAt(std::chrono::steady_clock::now() + kOpenTime);
    // query_only makes SQLite refuse any statement that would change the database.
    if (const sqlite::Status readOnly = connection.value().execute("PRAGMA query_only = 1");
        !readOnly.ok()) {
        return {nullptr, path + " cannot be opened: " + readOnly.error().message};
    }
    auto info = describe(connection.value());
    if (!info.ok()) {
        return {nullptr, info.error().message};
    }
    // The constructor is private, hence new rather than make_unique; success leaves the error text
    // empty.
    return {std::unique_ptr<MbTiles>(
                new MbTiles(std::move(connection.value()), std::move(info.value()))),
            {}};
}

// connection_ is declared before tileQuery_, so the connection exists when the query is prepared
// on it.
MbTiles::MbTiles(sqlite::Connection connection, MbTilesInfo info)
    : connection_(std::move(connection)),
      // A blob's length is known without reading it: one too large is not read.
      tileQuery_(connection_,
                 "SELECT CASE WHEN length(tile_data) <= :most THEN tile_data END AS tile_data "
                 "FROM tiles WHERE zoom_level = :zoom AND tile_column = :column "
                 "AND tile_row = :row"),
      info_(std::move(info)) {}

std::optional<Tile> MbTiles::tile(const TileKey& key) const {
    if (!onGrid(key)) {
        return std::nullopt;
    }
    // Each call restarts the deadline, so this tile gets kTileTime of its own.
    connection_.endStatementsAt(std::chrono::steady_clock::now() + kTileTime);
    // southernRow turns the web map row into the row counted from the south that the file stores.
    tileQuery_.bind(":most", kMostTileBytes)
        .bind(":zoom", key.z)
        .bind(":column", key.x)
        .bind(":row", southernRow(key));
    std::optional<Tile> found;
    // A tile that cannot be read, in time or at all, is not served.
    const sqlite::Status read = tileQuery_.forEach([&found](const sqlite::Row& row) {
        // A NULL here is either a missing tile or one longer than kMostTileBytes, which the query
        // leaves unread.
        if (!row.isNull("tile_data")) {
            const auto bytes = row.blob("tile_data");
            found = Tile{std::string(bytes.begin(), bytes.end()), {}};
        }
        return false;
    });
    // A failed or timed-out read counts as no tile.
    if (!read.ok() || !found) {
        return std::nullopt;
    }
    // The type comes from the bytes rather than from the metadata format; bytes of no known
    // picture type are not served.
    found->contentType = pictureType(found->bytes);
    if (found->contentType.empty()) {
        return std::nullopt;
    }
    return found;
}

}  // namespace tramor::tiles
