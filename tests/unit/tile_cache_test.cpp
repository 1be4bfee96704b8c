// The tile cache on disk: freshness from the server's headers, least recently
// used tiles evicted first, and what a damaged folder does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/temp_dir.h"
#include "support/test_names.h"
#include "tiles/freshness.h"
#include "tiles/tile_cache.h"

namespace tramor::tiles {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// 2024-01-01 00:00:00 UTC.
constexpr UnixSeconds kNow = 1704067200;
// One day in seconds; the freshness cases give lifetimes as multiples of it, so 7 * kDay is the
// lowest lifetime they ever expect.
constexpr UnixSeconds kDay = 86400;

// parseHttpDate turns the fixed "Day, DD Mon YYYY HH:MM:SS GMT" form into Unix seconds. In the
// third check, 2024 is a leap year, so kNow plus 60 days is 1 March and one second less is
// 23:59:59 on 29 February.
TEST(HttpDateTest, ReadsTheFormServersSendAndRefusesOthers) {
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_EQ(parseHttpDate("Mon, 01 Jan 2024 00:00:00 GMT"), kNow);
    EXPECT_EQ(parseHttpDate("Thu, 29 Feb 2024 23:59:59 GMT"), kNow + 60 * kDay - 1);
    // Each refused text breaks one rule: empty or a bare number, no weekday, day 32, an unknown
    // month, a zone other than GMT, hour 25, or the dashed form with a two-digit year.
    for (const char* text :
         {"", "0", "-1", "06 Nov 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT",
          "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 CET",
          "Sun, 06 Nov 1994 25:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT"}) {
        // Streaming the text names the failing input when the check fails.
        EXPECT_EQ(parseHttpDate(text), std::nullopt) << text;
    }
}

// One parameter row: a label that also becomes the test's name, the headers the server sent, and
// the expected lifetime counted from kNow.
struct FreshnessCase {
    const char* what;
    // The cases fill the three strings as Cache-Control, Expires and the server's Date, in that
    // order; an empty string is a header that was not sent.
    CachingHeaders headers;
    UnixSeconds lifetime;
};

class FreshnessTest : public ::testing::TestWithParam<FreshnessCase> {};

TEST_P(FreshnessTest, LifetimeFromTheHeadersNeverBelowSevenDays) {
    // freshUntil returns an absolute time, so kNow is subtracted to compare lifetimes. In the
    // server's-own-clock case, Expires 10 January minus the server's Date of 31 December is 10
    // days, and that span is added to kNow.
    EXPECT_EQ(freshUntil(kNow, GetParam().headers) - kNow, GetParam().lifetime) << GetParam().what;
}

// The rows fix the order of precedence: a numeric max-age beats Expires, while a max-age that is
// no number falls back to Expires. Any result under seven days is raised to seven, including
// no-cache, an Expires in the past and an Expires that is no date. The last argument turns each
// label into a test name through caseNameOf.
INSTANTIATE_TEST_SUITE_P(
    Headers, FreshnessTest,
    ::testing::Values(
        FreshnessCase{"no caching headers", {}, 7 * kDay},
        FreshnessCase{
            "max-age of a day is raised to the floor", {"max-age=86400", "", ""}, 7 * kDay},
        FreshnessCase{"max-age beyond the floor", {"public, max-age=2592000", "", ""}, 30 * kDay},
        FreshnessCase{"max-age in capitals and quoted", {"MAX-AGE=\"1209600\"", "", ""}, 14 * kDay},
        FreshnessCase{"max-age wins over Expires",
                      {"max-age=864000", "Wed, 31 Jan 2024 00:00:00 GMT", ""},
                      10 * kDay},
        FreshnessCase{"no-cache still keeps the floor", {"no-cache", "", ""}, 7 * kDay},
        FreshnessCase{"max-age that is no number leaves Expires",
                      {"max-age=soon", "Thu, 11 Jan 2024 00:00:00 GMT", ""},
                      10 * kDay},
        FreshnessCase{"Expires ten days ahead",
                      {"", "Thu, 11 Jan 2024 00:00:00 GMT", "Mon, 01 Jan 2024 00:00:00 GMT"},
                      10 * kDay},
        FreshnessCase{"Expires counted from the server's own clock",
                      {"", "Wed, 10 Jan 2024 00:00:00 GMT", "Sun, 31 Dec 2023 00:00:00 GMT"},
                      10 * kDay},
        FreshnessCase{"Expires in the past", {"", "Sun, 31 Dec 2023 00:00:00 GMT", ""}, 7 * kDay},
        FreshnessCase{"Expires that is no date", {"", "0", ""}, 7 * kDay}),
    [](const auto& info) { return testing_support::caseNameOf(info.param.what); });

// A key is zoom/x/y with x and y each below 2 to the power of zoom: at zoom 3 the grid runs 0..7,
// so 8 is refused. Zoom 25 is refused too. Negatives, missing or extra parts, empty fields and a
// file extension are all refused.
TEST(TileKeyTest, OnlyTilesOnTheGridOfTheirZoomAreKeys) {
    EXPECT_EQ(parseTileKey("3/2/1"), (TileKey{3, 2, 1}));
    EXPECT_EQ(parseTileKey("0/0/0"), (TileKey{0, 0, 0}));
    for (const char* text : {"3/8/1", "3/1/8", "-1/0/0", "3/-1/0", "25/0/0", "a/b/c", "3/2",
                             "3/2/1/0", "3//1", "3/2/1.png", ""}) {
        EXPECT_EQ(parseTileKey(text), std::nullopt) << text;
    }
}

class TileCacheTest : public ::testing::Test {
  protected:
    // A thousand equal bytes, so tiles differ only in their fill and all of them take the same
    // room.
    static std::string tileBytes(char fill) { return std::string(1000, fill); }
    // The room one stored tile takes, with its header.
    std::uint64_t roomOfOneTile() {
        // The tile is measured in a throwaway cache of its own, so the fixture's folder stays
        // empty. A 1 MiB limit is far above one tile, so nothing is evicted and bytesUsed is
        // exactly one tile's file.
        const TempDir scratch;
        TileCache cache(scratch.file("room"), 1 << 20);
        // store returns an empty string on success and error text otherwise.
        EXPECT_EQ(cache.store({"osm", {1, 0, 0}}, tileBytes('x'), "image/png", kNow, kNow), "");
        return cache.bytesUsed();
    }
    fs::path folder() const { return dir.file("tiles"); }

    TempDir dir;
    // a, b and c share map and zoom. a and d differ only in their map, so their files sit in
    // different subfolders.
    const CacheKey a{"osm", {5, 1, 1}};
    const CacheKey b{"osm", {5, 1, 2}};
    const CacheKey c{"osm", {5, 2, 1}};
    // The maps share one limit.
    const CacheKey d{"opentopomap", {5, 1, 1}};
};

// store's fourth argument is the time until which the tile is fresh, and its fifth is the time of
// storing. find at kNow + 9 is before kNow + 10, so the tile is fresh; at exactly kNow + 10 it is
// stale but still returned, with fresh false.
TEST_F(TileCacheTest, AStoredTileIsFreshThenStaleAndSurvivesARestart) {
    {
        TileCache cache(folder(), 1 << 20);
        EXPECT_EQ(cache.find(a, kNow), std::nullopt);
        ASSERT_EQ(cache.store(a, tileBytes('a'), "image/png", kNow + 10, kNow), "");
        const auto fresh = cache.find(a, kNow + 9);
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(fresh->fresh);
        EXPECT_EQ(fresh->bytes, tileBytes('a'));
        EXPECT_EQ(fresh->contentType, "image/png");
    }
    // A second cache on the same folder must rebuild its state from the files alone, so the
    // freshness time and the content type are read back from the tile file.
    TileCache restarted(folder(), 1 << 20);
    const auto stale = restarted.find(a, kNow + 10);
    ASSERT_TRUE(stale);
    EXPECT_FALSE(stale->fresh);
    EXPECT_EQ(stale->bytes, tileBytes('a'));
    EXPECT_EQ(stale->contentType, "image/png");
    // Tiles are laid out as map/zoom/x/y.tile under the folder.
    EXPECT_TRUE(fs::exists(folder() / "osm" / "5" / "1" / "1.tile"));
}

TEST_F(TileCacheTest, StoringAgainReplacesTheTileAndItsSize) {
    TileCache cache(folder(), 1 << 20);
    ASSERT_EQ(cache.store(a, tileBytes('a'), "image/png", kNow + 10, kNow), "");
    ASSERT_EQ(cache.store(a, "short", "image/jpeg", kNow + 20, kNow + 15), "");
    const auto tile = cache.find(a, kNow + 15);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->fresh);
    EXPECT_EQ(tile->bytes, "short");
    EXPECT_EQ(tile->contentType, "image/jpeg");
    // After the overwrite, bytesUsed equals the new file's size alone: the old tile's size was
    // taken off and not counted twice.
    EXPECT_EQ(cache.bytesUsed(), fs::file_size(cache.pathOf(a)));
}

TEST_F(TileCacheTest, TheLeastRecentlyUsedTilesGoWhenTheLimitIsPassed) {
    const std::uint64_t room = roomOfOneTile();
    // The limit is exactly three tiles' room.
    TileCache cache(folder(), room * 3);
    for (const CacheKey& key : {a, b, c}) {
        ASSERT_EQ(cache.store(key, tileBytes('t'), "image/png", kNow + kDay, kNow), "");
    }
    // All within one second: the order of use decides, not the clock.
    ASSERT_TRUE(cache.find(a, kNow));
    // Storing d would pass the limit by one tile. The find touched a, so b is now the least
    // recently used and is the one evicted.
    ASSERT_EQ(cache.store(d, tileBytes('d'), "image/png", kNow + kDay, kNow), "");
    EXPECT_FALSE(fs::exists(cache.pathOf(b)));
    EXPECT_EQ(cache.find(b, kNow), std::nullopt);
    for (const CacheKey& key : {a, c, d}) {
        EXPECT_TRUE(cache.find(key, kNow)) << key.map << " " << key.tile.x << "/" << key.tile.y;
    }
    EXPECT_EQ(cache.bytesUsed(), room * 3);
    // Two tiles' room in one: the two used longest ago make way.
    ASSERT_EQ(cache.store(b, tileBytes('b') + tileBytes('b'), "image/png", kNow + kDay, kNow), "");
    EXPECT_FALSE(fs::exists(cache.pathOf(a)));
    EXPECT_FALSE(fs::exists(cache.pathOf(c)));
    EXPECT_TRUE(fs::exists(cache.pathOf(d)));
    // At most the limit rather than equal to it, since one tile of double size does not take
    // exactly two tiles' room.
    EXPECT_LE(cache.bytesUsed(), room * 3);
}

// The tiles are stored one second apart and a is used last, at kNow + 3. After the restart, b must
// still be the least recently used, so the order of use, including the find, is recovered from the
// folder.
TEST_F(TileCacheTest, TheOrderOfUseSurvivesARestart) {
    const std::uint64_t room = roomOfOneTile();
    {
        TileCache cache(folder(), room * 3);
        ASSERT_EQ(cache.store(a, tileBytes('a'), "image/png", kNow + kDay, kNow), "");
        ASSERT_EQ(cache.store(b, tileBytes('b'), "image/png", kNow + kDay, kNow + 1), "");
        ASSERT_EQ(cache.store(c, tileBytes('c'), "image/png", kNow + kDay, kNow + 2), "");
        ASSERT_TRUE(cache.find(a, kNow + 3));
    }
    TileCache restarted(folder(), room * 3);
    // The byte count is rebuilt from the files on opening.
    EXPECT_EQ(restarted.bytesUsed(), room * 3);
    ASSERT_EQ(restarted.store(d, tileBytes('d'), "image/png", kNow + kDay, kNow + 4), "");
    EXPECT_FALSE(fs::exists(restarted.pathOf(b)));
    EXPECT_TRUE(fs::exists(restarted.pathOf(a)));
    EXPECT_TRUE(fs::exists(restarted.pathOf(c)));
}

TEST_F(TileCacheTest, DamagedAndForeignFilesAreNeitherServedNorCounted) {
    {
        TileCache cache(folder(), 1 << 20);
        ASSERT_EQ(cache.store(a, tileBytes('a'), "image/png", kNow + kDay, kNow), "");
        ASSERT_EQ(cache.store(b, tileBytes('b'), "image/png", kNow + kDay, kNow), "");
    }
    // A tile cut short, a write that never ended, and files that are not tiles.
    fs::resize_file(folder() / "osm" / "5" / "1" / "1.tile", 500);
    std::ofstream(folder() / "osm" / "5" / "1" / "3.tile.part") << "tramor-tile 0 1000 image/png\n";
    std::ofstream(folder() / "notes.txt") << "kept by the user";
    std::ofstream(folder() / "osm" / "5" / "1" / "x.tile") << "not a key";
    // On opening, the shortened tile a is still counted at its current 500-byte size, while the
    // stray .part file, notes.txt and x.tile are not counted.
    TileCache cache(folder(), 1 << 20);
    const std::uint64_t counted = cache.bytesUsed();
    EXPECT_EQ(counted, fs::file_size(cache.pathOf(a)) + fs::file_size(cache.pathOf(b)));
    // Only when a is looked up is the cut-short file detected: it is then deleted, and its bytes
    // come off the count.
    EXPECT_EQ(cache.find(a, kNow), std::nullopt);
    EXPECT_FALSE(fs::exists(cache.pathOf(a)));
    EXPECT_FALSE(fs::exists(folder() / "osm" / "5" / "1" / "3.tile.part"));
    EXPECT_TRUE(fs::exists(folder() / "notes.txt"));
    EXPECT_EQ(cache.bytesUsed(), fs::file_size(cache.pathOf(b)));
    EXPECT_TRUE(cache.find(b, kNow));
}

TEST_F(TileCacheTest, AFolderThatCannotBeMadeIsAClearError) {
    const std::string blocker = dir.write("blocker", "a file where the folder should be");
    // The path passes through a plain file, so the folder cannot be created. store returns the
    // error and nothing is counted.
    TileCache cache(fs::path(blocker) / "tiles", 1 << 20);
    const std::string error = cache.store(a, tileBytes('a'), "image/png", kNow + kDay, kNow);
    EXPECT_NE(error.find("cannot make the tile cache folder"), std::string::npos) << error;
    EXPECT_EQ(cache.bytesUsed(), 0U);
}

// Links to a user's file are placed at the name a is written under before it takes its own name,
// and at c's final path. Both stores must succeed without writing through either link, so the
// victim keeps its text and c's path ends up as a regular file.
TEST_F(TileCacheTest, ALinkPlantedWhereATileIsWrittenIsNotFollowed) {
    TileCache cache(folder(), 1 << 20);
    const std::string victim = dir.write("victim", "another file of the user's");
    for (const CacheKey& key : {a, c}) {
        // pathOf only computes the path, so the parent folders are made here to hold the links.
        fs::create_directories(cache.pathOf(key).parent_path());
    }
    fs::create_symlink(victim, cache.pathOf(a).string() + ".part");
    fs::create_symlink(victim, cache.pathOf(c));

    EXPECT_EQ(cache.store(a, tileBytes('a'), "image/png", kNow + kDay, kNow), "");
    EXPECT_EQ(cache.store(c, tileBytes('c'), "image/png", kNow + kDay, kNow), "");
    EXPECT_EQ(TempDir::read(victim), "another file of the user's");
    EXPECT_EQ(cache.find(a, kNow)->bytes, tileBytes('a'));
    EXPECT_FALSE(fs::is_symlink(cache.pathOf(c)));
}

// A folder the cache creates gets rwx for its owner only. A folder anyone may write to, even with
// the sticky bit set, is refused. When the test runs as root, a folder owned by another user is
// refused too. For a refused folder, store returns the sentence, find finds nothing, and no file
// is written into it.
TEST(CacheFolderTest, ANewFolderIsPrivateAndAFolderOthersMayWriteToIsNotUsed) {
    const TempDir dir;
    {
        TileCache cache(dir.file("mine"), 1 << 20);
        EXPECT_EQ(fs::status(dir.file("mine")).permissions() & fs::perms::all,
                  fs::perms::owner_all);
    }
    fs::create_directory(dir.file("shared"));
    fs::permissions(dir.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    struct Case {
        const char* folder;
        const char* reason;
    };
    std::vector<Case> cases = {{"shared", "is open to other users (mode 1777)"}};
    // Giving the folder to another owner needs root, so that case is added only when running as
    // root.
    if (::geteuid() == 0) {
        fs::create_directory(dir.file("theirs"));
        ASSERT_EQ(::chown(dir.file("theirs").c_str(), 65534, 65534), 0);
        cases.push_back({"theirs", "belongs to another user"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TileCache cache(dir.file(c.folder), 1 << 20);
        const std::string error =
            cache.store({"osm", {1, 0, 0}}, "png", "image/png", kNow + kDay, kNow);
        EXPECT_EQ(error, "the tile cache folder " + dir.file(c.folder) + " " + c.reason +
                             ": tiles are not kept");
        EXPECT_FALSE(cache.find({"osm", {1, 0, 0}}, kNow));
        EXPECT_TRUE(fs::is_empty(dir.file(c.folder)));
    }
}

// defaultCacheFolder is XDG_CACHE_HOME/tramor/tiles when that variable is set, else
// HOME/.cache/tramor/tiles. The earlier value is put back so that later tests in the same process
// see an unchanged environment.
TEST(CacheFolderTest, UnderTheUsersCacheFolder) {
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string saved = savedCache != nullptr ? savedCache : "";
    setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(defaultCacheFolder(), fs::path("/somewhere/cache/tramor/tiles"));
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(defaultCacheFolder(), fs::path(std::getenv("HOME")) / ".cache/tramor/tiles");
    if (savedCache != nullptr) {
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    }
}

}  // namespace
}  // namespace tramor::tiles
