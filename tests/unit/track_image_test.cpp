/*
 * Tests how a device track image is decoded into the workspace store, the track list and the form
 * controls. Fixtures encode tracks into a byte region that holds an index of 20-byte entries and
 * checksummed point records. The `decode` helper passes that region to `decodeTrackImage` along
 * with a time zone and the harness separator. The cases cover the record checksum, the speed and
 * heart-rate bytes, damaged or undated records, bad index addresses, the 64-track limit and short
 * buffers.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/track_region_writer.h"
#include "records/record_checksum.h"
#include "records/track_decoding.h"
#include "support/workspace_harness.h"
#include "tracks/geodesy.h"

namespace tramor::records {
namespace {

using namespace std::chrono;
using sim::FixturePoint;
using sim::FixtureTrack;

// The elevation is always 410.5, and the heart rate is 0 unless given.
FixturePoint pointAt(sys_seconds time, double lat, double lng, double speedKmh = 5,
                     int heartRate = 0) {
    return {time, lat, lng, 410.5, speedKmh, heartRate};
}

FixtureTrack straightTrack(int points, bool heartRate, sys_seconds start) {
    FixtureTrack track{heartRate, {}};
    for (int i = 0; i < points; ++i) {
        // Every point gets 12 km/h and 120 beats, in place of `pointAt`'s defaults.
        track.points.push_back(pointAt(start + seconds(5 * i), 47.1 + i * 0.0001, 8.5, 12, 120));
    }
    return track;
}

// The first point's time, shown in the store as "2011/5/3  8:5:0" with no zero padding.
const sys_seconds kMorning = sys_days(2011y / May / 3) + 8h + 5min;

class TrackImageTest : public testing::Test, protected testing_support::WorkspaceHarness {
  protected:
    // The results land in the harness's `ws` and controls and are read from there.
    void decode(const std::vector<std::uint8_t>& image, int timeZoneHours = 0) {
        decodeTrackImage(image, {timeZoneHours, separator}, ws);
    }

    // Rewrites bytes of a record and gives it a valid checksum again.
    static void patchRecord(std::vector<std::uint8_t>& image, std::size_t offset, std::size_t at,
                            std::initializer_list<std::uint8_t> bytes) {
        // `at` is counted from the record's start. Bytes 18 and 19 hold the checksum of bytes
        // 0..17, so a patch at 18 or beyond is overwritten.
        std::size_t i = at;
        for (const std::uint8_t b : bytes) {
            image[offset + i++] = b;
        }
        sim::putU16(&image[offset + 18], sim::deviceChecksum(&image[offset], 18));
    }

    // Entry n lies at byte n * 20 of the image. Only the first address, the last address and the
    // count are set; the third field is always 0.
    static void writeIndexEntry(std::vector<std::uint8_t>& image, std::size_t n,
                                std::uint32_t first, std::uint32_t last, std::uint16_t count) {
        const auto entry = sim::encodeIndexEntry(first, last, 0, count);
        std::copy(entry.begin(), entry.end(), image.begin() + static_cast<long>(n * 20));
    }
};

// The sum 'a'+'b'+'c' is 294 = 0x126, and 0x10000 - 0x126 = 0xFEDA. An empty span sums to 0 and
// stays 0.
TEST(RecordChecksum, NegatesTheSixteenBitSum) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(recordChecksum(abc), 0xFEDA);
    EXPECT_EQ(recordChecksum({}), 0);
}

// The row counts add up as 300 + 250 = 550. The second track carries heart rates, so its kind is 2
// and it starts at store row 300. Its duration is 299 gaps of 5 s.
TEST_F(TrackImageTest, DecodesEveryTrackOfTheIndexIntoTheStore) {
    const auto image = sim::encodeTrackRegion({straightTrack(300, false, kMorning),
                                               straightTrack(250, true, kMorning + 24h)})
                           .bytes;
    decode(image);
    // The first track is shown, and it has no heart rates.
    EXPECT_FALSE(cbPathHRM.enabled());
    EXPECT_EQ(ws.trackCount, 2);
    EXPECT_EQ(ws.storeRowCount, 550);
    // Row 0 of the list is its header, so track n sits on row n + 1, with its start time in column
    // 2.
    EXPECT_EQ(gridTrackName.cell(0, 1), "Track0");
    EXPECT_EQ(gridTrackName.cell(0, 2), "Track1");
    EXPECT_EQ(gridTrackName.cell(2, 2), "2011/5/4  8:5:0");
    EXPECT_EQ(ws.trackInfos[0].kind, 0);
    EXPECT_EQ(ws.trackInfos[1].kind, 2);
    EXPECT_EQ(ws.trackInfos[1].firstRow, 300);
    EXPECT_EQ(ws.trackInfos[0].durationSeconds, 299u * 5);

    const auto& store = ws.trackStore;
    EXPECT_EQ(store.cell(0, 0), "2011/5/3  8:5:0");
    EXPECT_EQ(store.cell(1, 0), "47.10000");
    EXPECT_EQ(store.cell(2, 0), "8.50000");
    EXPECT_EQ(store.cell(3, 0), "410.5");
    EXPECT_EQ(store.cell(4, 0), "11.88");  // stored as 33 tenths of m/s
    EXPECT_EQ(store.cell(5, 0), "");
    // Row 13 is 13 * 5 = 65 s after 8:05:00.
    EXPECT_EQ(store.cell(0, 13), "2011/5/3  8:6:5");
    EXPECT_EQ(store.cell(1, 299), "47.12990");
    // A heart-rate track keeps whole km/h and fills column 5; a track without heart rates leaves
    // column 5 empty.
    EXPECT_EQ(store.cell(4, 300), "12");
    EXPECT_EQ(store.cell(5, 300), "120");
    // The points box shows the count of the first track, the one on view.
    EXPECT_EQ(edPoints.text(), "300");
    EXPECT_TRUE(btnSaveTrackFile.enabled());
}

// Two hours added to 23:59:50 on April 30 cross into May. The duration stays 25 s because it is
// taken from the device times.
TEST_F(TrackImageTest, TimesAreShownInTheTimeZoneButDurationsUseDeviceTimes) {
    const sys_seconds lateOnTheLastDay = sys_days(2011y / April / 30) + 23h + 59min + 50s;
    FixtureTrack track{false,
                       {pointAt(lateOnTheLastDay, 47, 8), pointAt(lateOnTheLastDay + 25s, 47, 8)}};
    decode(sim::encodeTrackRegion({track}).bytes, 2);
    EXPECT_EQ(ws.trackStore.cell(0, 0), "2011/5/1  1:59:50");
    EXPECT_EQ(ws.trackStore.cell(0, 1), "2011/5/1  2:0:15");
    EXPECT_EQ(ws.trackInfos[0].durationSeconds, 25u);
}

// Sets the values written into bytes 16 and 17 of the first record, and the speed and heart-rate
// texts the store should then hold.
struct SpeedBytesCase {
    bool heartRate;
    std::uint8_t byte16;
    std::uint8_t byte17;
    const char* speed;
    const char* heartRateText;
};

class SpeedBytesTest : public TrackImageTest, public testing::WithParamInterface<SpeedBytesCase> {};

TEST_P(SpeedBytesTest, ReadsSpeedAndHeartRateByTrackKind) {
    const SpeedBytesCase& c = GetParam();
    auto image = sim::encodeTrackRegion({straightTrack(1, c.heartRate, kMorning)});
    // The patch keeps the checksum valid, so the record is decoded rather than dropped.
    patchRecord(image.bytes, image.recordOffsets[0][0], 16, {c.byte16, c.byte17});
    decode(image.bytes);
    EXPECT_EQ(ws.trackStore.cell(4, 0), c.speed);
    EXPECT_EQ(ws.trackStore.cell(5, 0), c.heartRateText);
}

// With heart rates, byte 16 is the speed in km/h and byte 17 is the rate (0x1E = 30, 0x5A = 90).
// Without them, the word 0x0064 = 100 tenths of m/s, which is 36 km/h. 0xFC64 masked to its low
// ten bits is still 100.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedBytesTest,
                         testing::Values(SpeedBytesCase{true, 0x1E, 0x5A, "30", "90"},
                                         SpeedBytesCase{true, 0x64, 0x00, "100", "0"},
                                         SpeedBytesCase{false, 0x64, 0x00, "36", ""},
                                         // Bits 10..15 of the word carry no speed.
                                         SpeedBytesCase{false, 0x64, 0xFC, "36", ""}),
                         [](const auto& info) {
                             // Builds names such as "WithHeartRate_30_90" from decimal byte
                             // values, so each case gets a distinct name.
                             const SpeedBytesCase& c = info.param;
                             return std::string(c.heartRate ? "WithHeartRate"
                                                            : "WithoutHeartRate") +
                                    "_" + std::to_string(c.byte16) + "_" + std::to_string(c.byte17);
                         });

// The count comes out as the smaller of the index count and the records the address range spans.
// The range offsets[0]..offsets[3] spans 4 records.
TEST_F(TrackImageTest, ACountAboveWhatTheAddressesAllowIsCut) {
    auto image = sim::encodeTrackRegion({straightTrack(10, false, kMorning)});
    const auto& offsets = image.recordOffsets[0];
    // The index claims 10 points but its last address is the fourth record.
    writeIndexEntry(image.bytes, 0, sim::kTrackRegionBase + offsets[0],
                    sim::kTrackRegionBase + offsets[3], 10);
    decode(image.bytes);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 4);
}

TEST_F(TrackImageTest, ATrackContinuesInSlotZeroOfTheNextPage) {
    const auto image = sim::encodeTrackRegion({straightTrack(6, false, kMorning)}, {200});
    // This checks that the fifth record opens the third 4096-byte page, so decoding has to follow
    // the track across the page boundary.
    ASSERT_EQ(image.recordOffsets[0][4], 2u * 4096);
    decode(image.bytes);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 6);
    // The sixth point is 5 * 5 s after 8:05:00.
    EXPECT_EQ(ws.trackStore.cell(0, 5), "2011/5/3  8:5:25");
}

TEST_F(TrackImageTest, ADamagedRecordIsSkippedButCountsTowardsTheTrack) {
    auto image = sim::encodeTrackRegion({straightTrack(3, false, kMorning)});
    // Flipping one bit breaks the checksum of the second record.
    image.bytes[image.recordOffsets[0][1] + 5] ^= 0x01;
    decode(image.bytes);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 2);
    // Row 1 now holds the third point (8:05:10), yet the dropped record still counted among the
    // track's records.
    EXPECT_EQ(ws.trackStore.cell(0, 1), "2011/5/3  8:5:10");
}

TEST_F(TrackImageTest, ARecordWithoutACalendarDateIsSkipped) {
    auto image = sim::encodeTrackRegion({straightTrack(2, false, kMorning)});
    const std::size_t offset = image.recordOffsets[0][0];
    // Clears the 4-bit field at bit 6 and writes 13 into it. The word is then stored low byte
    // first.
    const std::uint32_t month13 = (sim::packDeviceTime(kMorning) & ~(0xFu << 6)) | (13u << 6);
    patchRecord(
        image.bytes, offset, 0,
        {static_cast<std::uint8_t>(month13), static_cast<std::uint8_t>(month13 >> 8),
         static_cast<std::uint8_t>(month13 >> 16), static_cast<std::uint8_t>(month13 >> 24)});
    decode(image.bytes);
    EXPECT_EQ(ws.trackInfos[0].pointCount, 1);
    // The undated first record is dropped, so row 0 holds the second point.
    EXPECT_EQ(ws.trackStore.cell(0, 0), "2011/5/3  8:5:5");
}

// The first three points move at 10 km/h and the last at 1.5 km/h. The last step is 70 m long, but
// it adds nothing because it is slow.
TEST_F(TrackImageTest, SlowAndShortStepsAddNoDistance) {
    const double metre = 1.0 / 111195.0;  // degrees of latitude per metre, roughly
    const FixtureTrack track{
        false,
        {pointAt(kMorning, 47, 8, 10), pointAt(kMorning + 5s, 47 + 5 * metre, 8, 10),
         pointAt(kMorning + 10s, 47 + 20 * metre, 8, 10),
         pointAt(kMorning + 15s, 47 + 90 * metre, 8, 1.5)}};
    decode(sim::encodeTrackRegion({track}).bytes);
    // The 5 m step counts nothing; the next step is measured from the first point.
    const double lat0 = 47.0 * tracks::radiansPerDegree;
    // The expected value is built from the stored latitude text, so it uses the same rounding the
    // decoder did.
    const double lat2 = std::stod(ws.trackStore.cell(1, 2)) * tracks::radiansPerDegree;
    const double lng = 8.0 * tracks::radiansPerDegree;
    EXPECT_DOUBLE_EQ(ws.trackInfos[0].distanceKm, tracks::GreatCircleKm(lat0, lng, lat2, lng));
    // The whole distance is the single 20 m step from the first point.
    EXPECT_NEAR(ws.trackInfos[0].distanceKm, 0.020, 0.001);
}

TEST_F(TrackImageTest, AnEmptyIndexGivesNoTracks) {
    // A region of all 0xFF bytes has no usable index entry.
    decode(std::vector<std::uint8_t>(sim::kTrackRegionBytes, 0xFF));
    EXPECT_EQ(ws.trackCount, 0);
    EXPECT_EQ(gridTrackName.cell(0, 1), "");
    EXPECT_FALSE(btnSaveTrackFile.enabled());
}

TEST_F(TrackImageTest, EntriesWithUnusableAddressesAreSkipped) {
    auto image = sim::encodeTrackRegion(
        {straightTrack(3, false, kMorning), straightTrack(3, false, kMorning),
         straightTrack(3, false, kMorning), straightTrack(3, false, kMorning + 1h)});
    const std::uint32_t base = sim::kTrackRegionBase;
    // The three entries below are a reversed range, a range that runs past the region, and
    // addresses outside the region.
    writeIndexEntry(image.bytes, 0, base + 0x2000, base + 0x1000, 3);    // reversed
    writeIndexEntry(image.bytes, 1, base + 0x7FFF0, base + 0x80010, 3);  // past the end
    writeIndexEntry(image.bytes, 2, 0x12, 0x40, 3);                      // another region
    decode(image.bytes);
    EXPECT_EQ(ws.trackCount, 1);
    // The one surviving track keeps the name of its index slot, Track3, and is shown first.
    EXPECT_EQ(gridTrackName.cell(0, 1), "Track3");
    EXPECT_EQ(ws.trackStore.cell(0, 0), "2011/5/3  9:5:0");
}

// Seventy two-point tracks are written; decoding keeps the first 64, so 128 rows, and the last one
// is named Track63.
TEST_F(TrackImageTest, TheTableStopsAtSixtyFourTracks) {
    std::vector<FixtureTrack> tracks;
    for (int t = 0; t < 70; ++t) {
        tracks.push_back(straightTrack(2, false, kMorning + hours(t)));
    }
    decode(sim::encodeTrackRegion(tracks).bytes);
    EXPECT_EQ(ws.trackCount, 64);
    EXPECT_EQ(ws.storeRowCount, 128);
    EXPECT_EQ(gridTrackName.cell(0, 64), "Track63");
}

TEST_F(TrackImageTest, AShortBufferIsNeverReadPastItsEnd) {
    auto image = sim::encodeTrackRegion({straightTrack(300, false, kMorning)}).bytes;
    // The buffer keeps one 4096-byte page and 100 bytes more.
    image.resize(4096 + 100);
    decode(image);
    // Only the records that lie wholly inside the buffer are decoded, five here.
    EXPECT_EQ(ws.trackInfos[0].pointCount, 5);
}

}  // namespace
}  // namespace tramor::records
