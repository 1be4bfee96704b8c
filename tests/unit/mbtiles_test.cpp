// Offline map files: tiles by web map rows from the rows MBTiles stores from
// the south, the file's own description, and clear errors for other files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <functional>

#include "support/mbtiles_maker.h"
#include "support/temp_dir.h"
#include "tiles/mbtiles.h"

namespace tramor::tiles {
namespace {

using testing_support::StoredTile;
using testing_support::TempDir;
using testing_support::writeMbTiles;

// Headers put in front of tile bytes. The contentType checks below expect a kJpeg prefix to report
// image/jpeg and a kPng prefix image/png.
const std::string kPng = "\x89PNG\r\n\x1a\n";
const std::string kJpeg = "\xff\xd8\xff\xe0";

// opened keeps the file in `file`, so the returned reference stays valid for the rest of the test.
class MbTilesTest : public ::testing::Test {
  protected:
    MbTiles& opened(const std::string& path) {
        // Any error text is reported by EXPECT_EQ, which does not stop the test.
        MbTilesOpening opening = MbTiles::open(path);
        EXPECT_EQ(opening.error, "");
        file = std::move(opening.file);
        if (!file) {
            // Throwing ends the test here, rather than dereferencing a null file.
            throw std::runtime_error("not opened");
        }
        return *file;
    }

    TempDir dir;
    std::unique_ptr<MbTiles> file;
};

TEST_F(MbTilesTest, TilesAreAskedByWebMapRowsAndFoundByRowsFromTheSouth) {
    const std::string path = dir.file("region.mbtiles");
    // At zoom 2 the row from the north y is stored as 3 - y.
    writeMbTiles(path,
                 {{"name", "Test region"},
                  {"format", "png"},
                  {"attribution", "Test tiles"},
                  {"minzoom", "0"},
                  {"maxzoom", "2"},
                  {"bounds", "-180,-85.05,180,85.05"}},
                 {{0, 0, 0, kPng + "world"},
                  {2, 1, 2, kPng + "north-west of the centre"},
                  {2, 1, 1, kPng + "south-west of the centre"},
                  {2, 2, 0, kJpeg + "far south"}});
    // Tiles are asked for as {zoom, column, row from the north}. The stored row is 2^zoom - 1
    // minus that row: at zoom 2, web row 1 is stored row 2.
    const MbTiles& tiles = opened(path);
    EXPECT_EQ(tiles.tile({0, 0, 0})->bytes, kPng + "world");
    EXPECT_EQ(tiles.tile({2, 1, 1})->bytes, kPng + "north-west of the centre");
    EXPECT_EQ(tiles.tile({2, 1, 2})->bytes, kPng + "south-west of the centre");
    // Web row 3 at zoom 2 is stored row 0, where the file holds a tile that starts with kJpeg.
    const auto south = tiles.tile({2, 2, 3});
    ASSERT_TRUE(south);
    EXPECT_EQ(south->bytes, kJpeg + "far south");
    EXPECT_EQ(south->contentType, "image/jpeg");
    EXPECT_EQ(tiles.tile({2, 1, 1})->contentType, "image/png");
    // Web row 0 would be stored row 3, and no tile is stored there.
    EXPECT_EQ(tiles.tile({2, 2, 0}), std::nullopt);
    // The file has no tile at zoom 1.
    EXPECT_EQ(tiles.tile({1, 0, 0}), std::nullopt);
    // Zoom 2 has only columns 0 to 3, so column 4 finds nothing.
    EXPECT_EQ(tiles.tile({2, 4, 0}), std::nullopt);

    const MbTilesInfo& info = tiles.info();
    EXPECT_EQ(info.name, "Test region");
    EXPECT_EQ(info.attribution, "Test tiles");
    EXPECT_EQ(info.format, "png");
    EXPECT_EQ(info.minZoom, 0);
    EXPECT_EQ(info.maxZoom, 2);
    ASSERT_TRUE(info.bounds);
    // The bounds are read in the order the metadata lists them: [1] is the second value, -85.05,
    // and [2] the third, 180.
    EXPECT_DOUBLE_EQ((*info.bounds)[1], -85.05);
    EXPECT_DOUBLE_EQ((*info.bounds)[2], 180);
}

TEST_F(MbTilesTest, WithoutMetadataTheZoomLevelsComeFromTheTilesAndTheNameFromTheFile) {
    const std::string path = dir.file("bare.mbtiles");
    // "twelve" is not a number, so both zoom levels fall back to those of the stored tiles (12 and
    // 14). The name falls back to the file's name without its extension.
    writeMbTiles(path, {{"minzoom", "twelve"}},
                 {{12, 2000, 2500, kPng + "a"}, {14, 8000, 10000, kPng + "b"}});
    const MbTilesInfo& info = opened(path).info();
    EXPECT_EQ(info.name, "bare");
    EXPECT_EQ(info.minZoom, 12);
    EXPECT_EQ(info.maxZoom, 14);
    EXPECT_EQ(info.bounds, std::nullopt);
}

TEST_F(MbTilesTest, ATileTooLargeToBeAPictureIsNotRead) {
    const std::string path = dir.file("large.mbtiles");
    writeMbTiles(path, {}, {{3, 1, 1, kPng}});
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The oversized tile is inserted with SQLite directly, so it does not go through writeMbTiles.
    const std::string sql = "INSERT INTO tiles VALUES (3, 2, 1, zeroblob(" +
                            std::to_string(MbTiles::kMostTileBytes + 1) + "))";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const MbTilesOpening opening = MbTiles::open(path);
    // One oversized tile must not stop the file from opening.
    ASSERT_NE(opening.file, nullptr) << opening.error;
    // Row 1 from the south at zoom 3 is web map row 6.
    EXPECT_TRUE(opening.file->tile({3, 1, 6}));
    // Stored row 1 of column 2 is the oversized tile, so reading it is expected to give nothing.
    EXPECT_FALSE(opening.file->tile({3, 2, 6}));
}

TEST_F(MbTilesTest, TilesThatAreNoPicturesAreNotServed) {
    const std::string path = dir.file("packed.mbtiles");
    // These bytes start with neither kPng nor kJpeg.
    writeMbTiles(path, {}, {{3, 1, 1, "\x1f\x8b\x08 compressed vector data"}});
    EXPECT_EQ(opened(path).tile({3, 1, 6}), std::nullopt);
}

// `what` labels the case and names the test, `make` builds the file at the given path, and `error`
// must appear somewhere in the error text.
struct BadFile {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* error;
};

class BadMbTilesTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadMbTilesTest, IsRefusedWithAClearError) {
    const TempDir dir;
    const std::string path = dir.file("map.mbtiles");
    GetParam().make(path);
    const MbTilesOpening opening = MbTiles::open(path);
    EXPECT_EQ(opening.file, nullptr);
    EXPECT_NE(opening.error.find(GetParam().error), std::string::npos)
        << GetParam().what << ": " << opening.error;
    // rfind(path, 0) only matches at position 0, so the error must start with the file's path.
    EXPECT_EQ(opening.error.rfind(path, 0), 0U) << opening.error;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void writeDatabase(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Errors are not checked, because some cases build databases that are broken on purpose.
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadMbTilesTest,
    ::testing::Values(
        BadFile{"missing", [](const std::string&) {}, "there is no such file"},
        BadFile{"a GPX file",
                [](const std::string& path) {
                    writeText(path, "<?xml version=\"1.0\"?><gpx version=\"1.1\"></gpx>\n");
                },
                "is not an MBTiles file: file is not a database"},
        BadFile{"an SQLite file cut short",
                [](const std::string& path) {
                    writeMbTiles(path, {}, {{0, 0, 0, kPng}});
                    // Only the first 100 bytes of a real MBTiles file are kept.
                    writeText(path, TempDir::read(path).substr(0, 100));
                },
                "is not an MBTiles file"},
        BadFile{"another program's database",
                [](const std::string& path) {
                    writeDatabase(path, "CREATE TABLE tracks (id integer, name text);");
                },
                "is not an MBTiles file: it has no tiles table"},
        BadFile{"a tiles table of other columns",
                [](const std::string& path) {
                    writeDatabase(path, "CREATE TABLE tiles (z integer, x integer, y integer);");
                },
                "its tiles table has not the columns of map tiles"},
        BadFile{"vector tiles",
                [](const std::string& path) {
                    writeMbTiles(path, {{"format", "pbf"}}, {{0, 0, 0, "\x1f\x8b"}});
                },
                "holds pbf tiles: only PNG and JPEG pictures can be shown as a map"},
        BadFile{"no tiles at all", [](const std::string& path) { writeMbTiles(path, {}, {}); },
                "holds no tiles"},
        BadFile{"a tiles view that never ends",
                [](const std::string& path) {
                    // The recursive view yields rows without end, so the opening is expected to be
                    // cut off after a second rather than hang.
                    writeDatabase(path,
                                  "CREATE VIEW tiles AS WITH RECURSIVE r(n) AS (SELECT 0 UNION "
                                  "ALL SELECT n + 1 FROM r) SELECT n % 20 AS zoom_level, 0 AS "
                                  "tile_column, 0 AS tile_row, x'00' AS tile_data FROM r;");
                },
                "cannot be used: reading it takes longer than a second (a view or trigger in it "
                "may never end)"},
        BadFile{"a metadata view that never ends",
                [](const std::string& path) {
                    // The tiles table has the right columns but no rows, so the never-ending
                    // metadata view is what gets read.
                    writeDatabase(path,
                                  "CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                                  "tile_row integer, tile_data blob); CREATE VIEW metadata AS "
                                  "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM "
                                  "r) SELECT 'name' AS name, n AS value FROM r;");
                },
                "cannot be used: reading it takes longer than a second"},
        BadFile{"a pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
                "cannot be opened: it is not a regular file"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // gtest names may hold only letters, digits and underscores, so for example "a GPX
            // file" becomes "a_GPX_file".
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

}  // namespace
}  // namespace tramor::tiles
