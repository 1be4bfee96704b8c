/*
 * Tests `TrackInfo` and `TrackInfoTable` conversion to and from a fixed little-endian byte layout,
 * whatever the host byte order. They also test how a name is cut to twenty UTF-16 units without
 * splitting a surrogate pair. A table is 64 records of 66 bytes laid end to end.
 */
#include <gtest/gtest.h>

#include "tracks/track_info.h"

namespace tramor::tracks {
namespace {

// Layout: kind at byte 0 and version at 1. The name is UTF-16LE from byte 2. The distance is a
// double whose top bytes are 50 and 51, so it starts at 44. The point count sits at 52..55, the
// colour at 56..59, the first row at 60..61 and the duration at 62..63.
TEST(TrackInfo, BytesFollowTheFileLayoutOnAnyHost) {
    TrackInfo info;
    info.kind = 2;
    info.version = 3;
    info.setName("Ab");
    info.distanceKm = 1.5;
    info.pointCount = 0x01020304;
    info.colour = 255;
    info.firstRow = 0x0506;
    info.durationSeconds = 3725;
    std::array<std::uint8_t, kTrackInfoSize> bytes{};
    // Each field is checked on its own, then the whole record must decode back to the same value.
    info.toBytes(bytes);

    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 3);
    EXPECT_EQ(bytes[2], 'A');
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 'b');
    EXPECT_EQ(bytes[6], 0);  // NUL terminator
    // 1.5 as an IEEE double is 0x3FF8000000000000, little-endian.
    EXPECT_EQ(bytes[50], 0xF8);
    EXPECT_EQ(bytes[51], 0x3F);
    // 0x01020304 is stored low byte first: byte 52 is 0x04 and byte 55 is 0x01.
    EXPECT_EQ(bytes[52], 0x04);
    EXPECT_EQ(bytes[55], 0x01);
    EXPECT_EQ(bytes[56], 0xFF);
    EXPECT_EQ(bytes[57], 0x00);
    EXPECT_EQ(bytes[60], 0x06);
    EXPECT_EQ(bytes[61], 0x05);
    // 3725 = 0x0E8D, so byte 62 is 0x8D and byte 63 is 0x0E.
    EXPECT_EQ(bytes[62], 3725 & 0xFF);
    EXPECT_EQ(bytes[63], 3725 >> 8);

    EXPECT_EQ(TrackInfo::fromBytes(bytes), info);
}

TEST(TrackInfo, NamesKeepTwentyCharactersAndNeverHalfAPair) {
    TrackInfo info;
    info.setName("Evening ride along the lake shore");
    EXPECT_EQ(info.nameUtf8(), "Evening ride along t");
    // The emoji is a surrogate pair that would take units 20 and 21. Since only 20 units fit, the
    // whole pair is dropped and 19 remain.
    info.setName(std::string(19, 'x') + "😀");
    EXPECT_EQ(info.name.size(), 19u);
    // Four CJK characters are four UTF-16 units, so they fit whole and come back unchanged as
    // UTF-8.
    info.setName("湖边晚骑");
    EXPECT_EQ(info.nameUtf8(), "湖边晚骑");
}

TEST(TrackInfoTable, IsTheRecordsOneAfterAnother) {
    TrackInfoTable table{};
    table[1].setName("Second");
    table[63].colour = 0x00FF00;
    const auto bytes = toBytes(table);
    EXPECT_EQ(bytes.size(), 4224u);
    // Record 1 starts at byte 66, and its name starts 2 bytes further on.
    EXPECT_EQ(bytes[66 + 2], 'S');
    // The colour 0x00FF00 puts 0xFF in its second byte, which is offset 57 of record 63.
    EXPECT_EQ(bytes[63 * 66 + 57], 0xFF);
    EXPECT_EQ(trackInfoTableFromBytes(bytes), table);
}

}  // namespace
}  // namespace tramor::tracks
