/*
 * Tests for decodeLoggerDump, which turns a logger dump of 20-byte records into tracks in the
 * harness's workspace: store rows, per-track info and the track grids. Seeded fixture tracks are
 * encoded by the sim helpers and are sometimes patched one record at a time. They are then
 * decoded, and the resulting cells and counts are compared with the source points.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "fixtures/logger_dump_writer.h"
#include "fixtures/track_generator.h"
#include "fixtures/track_region_writer.h"
#include "records/track_decoding.h"
#include "support/workspace_harness.h"
#include "tracks/cell_format.h"

namespace tramor::records {
namespace {

using namespace std::chrono;
using sim::FixtureTrack;

// A fixed start makes every encoded time reproducible across runs.
const sys_seconds kSummer = sys_days(2026y / June / 14) + 7h;

// The same seed always gives the same track, so row-by-row expectations stay stable.
FixtureTrack walk(std::size_t points, sys_seconds start, std::uint32_t seed) {
    sim::TrackRecipe recipe;
    recipe.points = points;
    recipe.start = start;
    return sim::generateTrack(recipe, seed);
}

class LoggerDumpTest : public testing::Test, protected testing_support::WorkspaceHarness {
  protected:
    // The whole dump size is passed as the length, so every record is walked unless a test calls
    // decodeLoggerDump itself.
    void decode(const std::vector<std::uint8_t>& dump, int timeZoneHours = 0) {
        decodeLoggerDump(dump, static_cast<std::uint32_t>(dump.size()), {timeZoneHours, separator},
                         ws);
    }

    // Record k starts at byte k * 20, so callers pass offsets as multiples of 20.
    static void replaceRecord(std::vector<std::uint8_t>& dump, std::size_t offset,
                              const std::array<std::uint8_t, 20>& record) {
        std::copy(record.begin(), record.end(), dump.begin() + static_cast<long>(offset));
    }
};

// Rows of all tracks are contiguous: the second track starts at row 300, the first track's point
// count. Its duration, 119 * 5 = 595 s, follows from 120 points spaced 5 s apart.
TEST_F(LoggerDumpTest, FlaggedRecordsStartTracksWithPositionsFromEarthCentredCoordinates) {
    const std::vector<FixtureTrack> tracks = {walk(300, kSummer, 7), walk(120, kSummer + 26h, 8)};
    decode(sim::encodeLoggerDump(tracks));
    EXPECT_FALSE(cbPathHRM.enabled());
    ASSERT_EQ(ws.trackCount, 2);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 300);
    EXPECT_EQ(ws.trackInfos[1].firstRow, 300);
    EXPECT_EQ(ws.trackInfos[1].pointCount, 120);
    EXPECT_EQ(ws.trackInfos[1].durationSeconds, 119u * 5);
    EXPECT_EQ(gridTrackName.cell(0, 2), "Track1");

    int row = 0;
    for (const FixtureTrack& track : tracks) {
        for (const auto& point : track.points) {
            // Store columns are time, latitude, longitude, altitude and speed, with column 5 left
            // empty.
            ASSERT_EQ(ws.trackStore.cell(0, row), tracks::formatPointTime(point.time)) << row;
            // Whole metres on the device and five decimals here: within about a metre.
            EXPECT_NEAR(std::stod(ws.trackStore.cell(1, row)), point.latitude, 1.5e-5) << row;
            EXPECT_NEAR(std::stod(ws.trackStore.cell(2, row)), point.longitude, 1.5e-5) << row;
            EXPECT_NEAR(std::stod(ws.trackStore.cell(3, row)), point.altitude, 1.0) << row;
            EXPECT_NEAR(std::stod(ws.trackStore.cell(4, row)), point.speedKmh, 0.2) << row;
            EXPECT_EQ(ws.trackStore.cell(5, row), "");
            ++row;
        }
    }
}

// 0.01° of latitude is about 1.113 km. At 46° the same step in longitude is about 1.113 * cos 46°
// ≈ 0.773 km. Measuring from the previous track's last point would add the jump of about 140 km
// between the tracks.
TEST_F(LoggerDumpTest, EachTrackMeasuresItsLengthFromItsOwnFirstPoint) {
    FixtureTrack first{false,
                       {{kSummer, 47.0, 8.0, 400, 5, 0}, {kSummer + 60s, 47.01, 8.0, 400, 5, 0}}};
    FixtureTrack second{
        false, {{kSummer + 2h, 46.0, 7.0, 400, 5, 0}, {kSummer + 2h + 60s, 46.0, 7.01, 400, 5, 0}}};
    decode(sim::encodeLoggerDump({first, second}));
    EXPECT_NEAR(ws.trackInfos[0].distanceKm, 1.113, 0.005);
    EXPECT_NEAR(ws.trackInfos[1].distanceKm, 0.7735, 0.005);
}

// The assert makes sure the encoded time is in the range this test is about. At 02:00 UTC on 1
// March with a zone of -5, the shown time falls back to 21:00 on 29 February, without zero
// padding.
TEST_F(LoggerDumpTest, TimesBeforeTheCounterWrapAreShownInTheTimeZone) {
    const sys_seconds early2012 = sys_days(2012y / March / 1) + 2h;
    FixtureTrack track{false, {{early2012, 47.0, 8.0, 400, 5, 0}}};
    const auto dump = sim::encodeLoggerDump({track});
    ASSERT_GE(sim::loggerSeconds(early2012), 0x30000000u);
    decode(dump, -5);
    EXPECT_EQ(ws.trackStore.cell(0, 0), "2012/2/29  21:0:0");
}

// Nineteen bytes is short of one record, so the three rows from the first decode must survive
// untouched.
TEST_F(LoggerDumpTest, ADumpShorterThanOneRecordLeavesTheStoreAlone) {
    decode(sim::encodeLoggerDump({walk(3, kSummer, 1)}));
    const std::vector<std::uint8_t> shortDump(19, 0);
    decodeLoggerDump(shortDump, 19, {0, separator}, ws);
    EXPECT_EQ(ws.storeRowCount, 3);
    EXPECT_EQ(gridTrackName.cell(0, 1), "Track0");
}

// Zeroing bytes 4 to 7 puts a zero coordinate in the fourth record. The checksum over the first 18
// bytes is rewritten so the record is not simply skipped as damaged. Rows stop at 3, the track
// name stays, but the other grid cells and the save button are left as if no load finished.
TEST_F(LoggerDumpTest, AZeroCoordinateStopsDecodingWithoutFinishingTheLoad) {
    const FixtureTrack track = walk(5, kSummer, 3);
    auto dump = sim::encodeLoggerDump({track});
    auto atOrigin = track.points[3];
    auto record = sim::encodeLoggerRecord(atOrigin, false);
    std::fill(record.begin() + 4, record.begin() + 8, 0);
    sim::putU16(&record[18], sim::deviceChecksum(record.data(), 18));
    replaceRecord(dump, 3 * 20, record);
    decode(dump);
    EXPECT_EQ(ws.storeRowCount, 3);
    EXPECT_EQ(gridTrackName.cell(0, 1), "Track0");
    EXPECT_EQ(gridTrackName.cell(2, 1), "");
    EXPECT_EQ(gridTrack.cell(0, 1), "");
    EXPECT_FALSE(btnSaveTrackFile.enabled());
}

// Flipping one bit without fixing the checksum drops record 1. Row 1 then holds the third point,
// at 10 s.
TEST_F(LoggerDumpTest, DamagedRecordsAreSkipped) {
    auto dump = sim::encodeLoggerDump({walk(4, kSummer, 4)});
    dump[1 * 20 + 6] ^= 0x40;
    decode(dump);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 3);
    EXPECT_EQ(ws.trackStore.cell(0, 1), tracks::formatPointTime(kSummer + 10s));
}

// The first record is re-encoded without its flag, and decoding still yields a single track.
TEST_F(LoggerDumpTest, ADumpWithoutAFlaggedFirstRecordStillMakesATrack) {
    const FixtureTrack track = walk(3, kSummer, 5);
    auto dump = sim::encodeLoggerDump({track});
    replaceRecord(dump, 0, sim::encodeLoggerRecord(track.points[0], false));
    decode(dump);
    EXPECT_EQ(ws.trackCount, 1);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 3);
}

TEST_F(LoggerDumpTest, TheLengthLimitsTheWalk) {
    const auto dump = sim::encodeLoggerDump({walk(10, kSummer, 6)});
    // 4 * 20 + 7 = 87 bytes: four whole records, and the 7 trailing bytes are too few for a fifth.
    decodeLoggerDump(dump, 4 * 20 + 7, {0, separator}, ws);
    EXPECT_EQ(ws.storeRowCount, 4);
}

}  // namespace
}  // namespace tramor::records
