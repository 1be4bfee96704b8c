/*
 * Checks the POI records: shifting device times by whole hours across calendar boundaries, reading
 * flat 16-byte and 24-byte altitude records from fm.process.DeviceBuffer into gridPoi and writing
 * them back, and the directory form in which a 12-byte entry points at the records. writeRecords
 * and writeDirectoryEntry build device bytes by hand, so encoder output can be compared byte for
 * byte with what the device holds. Device times are shifted into the chosen zone for display and
 * shifted back when encoding.
 */
#include <gtest/gtest.h>

#include "form/bytes.h"
#include "records/poi_records.h"
#include "records/record_checksum.h"
#include "support/test_names.h"
#include "testing/form_harness.h"

namespace tramor::records {
namespace {

// One POI as the helpers write it: device calendar fields, a type byte and a position in degrees.
struct Poi {
    PoiTime time;
    std::uint8_t type;
    double latitude;
    double longitude;
};

class PoiRecordsTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Writes flat records at `at` (16 bytes, or 24 with altitudes).
    void writeRecords(std::size_t at, const std::vector<Poi>& pois, bool withAltitude = false) {
        auto& buffer = fm.process.DeviceBuffer;
        // The whole buffer is set to 0xFF first, so bytes past the last record read as erased.
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        const std::size_t size = withAltitude ? 24 : 16;
        for (std::size_t i = 0; i < pois.size(); ++i) {
            const Poi& p = pois[i];
            const std::span<std::uint8_t> record(&buffer[at + size * i], size);
            // Bytes 0 to 5 hold the year minus 1900, then month, day, hour, minute and second, one
            // byte each; byte 6 is the type.
            record[0] = static_cast<std::uint8_t>(p.time.year - 1900);
            record[1] = static_cast<std::uint8_t>(p.time.month);
            record[2] = static_cast<std::uint8_t>(p.time.day);
            record[3] = static_cast<std::uint8_t>(p.time.hour);
            record[4] = static_cast<std::uint8_t>(p.time.minute);
            record[5] = static_cast<std::uint8_t>(p.time.second);
            record[6] = p.type;
            // Byte 7 tells the two forms apart: 0xEF marks a record with altitude, 0xFF a flat
            // one.
            record[7] = withAltitude ? 0xEF : 0xFF;
            // Positions are little-endian int32 in units of 1e-5 degrees, so 22.54321 gives about
            // 2254321.
            form::writeLe(record, 8, static_cast<std::int32_t>(p.latitude * 100000));
            form::writeLe(record, 12, static_cast<std::int32_t>(p.longitude * 100000));
            if (withAltitude) {
                // Altitudes 4123 and 4124 show as 412.3 and 412.4, so the field counts tenths.
                form::writeLe<std::int32_t>(record, 16, 4123 + static_cast<std::int32_t>(i));
                form::writeLe<std::int32_t>(record, 20, 0);
            }
        }
        // The data length covers the records only, not the offset `at` before them.
        fm.process.deviceDataLength = static_cast<std::uint32_t>(size * pois.size());
    }

    void writeDirectoryEntry(std::size_t n, std::uint32_t address, std::uint16_t flag) {
        auto& buffer = fm.process.DeviceBuffer;
        // Entry n takes bytes 12n to 12n + 11: the record address, four 0xFF bytes, a flag, and at
        // 10 a checksum over the first 10 bytes. Flag 1 marks the active entry and 0 an inactive
        // one.
        const std::span<std::uint8_t> entry(&buffer[12 * n], 12);
        form::writeLe(entry, 0, address);
        form::writeLe<std::uint32_t>(entry, 4, 0xFFFFFFFF);
        form::writeLe(entry, 8, flag);
        form::writeLe(entry, 10, recordChecksum(entry.first(10)));
    }

    std::vector<Poi> manyPois(int count) {
        std::vector<Poi> pois;
        for (int i = 0; i < count; ++i) {
            pois.push_back(
                {{2020, 1, 1 + i % 28, 12, 0, 0}, static_cast<std::uint8_t>(i % 18), 47, 8});
        }
        return pois;
    }
};

// A device time, an hour shift, and the text expected after shifting.
struct ShiftCase {
    PoiTime device;
    int hours;
    const char* shown;
};

class ShiftPoiTimeTest : public ::testing::TestWithParam<ShiftCase> {};

// Shifting back by the opposite hours must restore the device time, so each case checks both
// directions.
TEST_P(ShiftPoiTimeTest, CarriesTheCalendar) {
    const auto& c = GetParam();
    const auto shifted = shiftPoiTime(c.device, c.hours);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(poiTimeText(*shifted), c.shown);
    EXPECT_EQ(poiTimeText(*shiftPoiTime(*shifted, -c.hours)), poiTimeText(c.device));
}

// The cases cross a month end in a common year (2014) and in leap years (2012, 2000), plus a year
// end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftPoiTimeTest,
    ::testing::Values(ShiftCase{{2014, 3, 1, 0, 30, 0}, -2, "2014/02/28 22:30:00"},
                      ShiftCase{{2012, 3, 1, 0, 30, 0}, -2, "2012/02/29 22:30:00"},
                      ShiftCase{{2013, 12, 31, 23, 0, 0}, 8, "2014/01/01 07:00:00"},
                      ShiftCase{{2000, 2, 28, 20, 5, 9}, 12, "2000/02/29 08:05:09"}),
    [](const auto& info) { return "Shown" + testing_support::testNameOf(info.param.shown); });

// Month 13, 30 February and hour 24 give no result.
TEST(ShiftPoiTime, RefusesFieldsThatAreNoCalendarTime) {
    EXPECT_FALSE(shiftPoiTime({2014, 13, 1, 0, 0, 0}, 1));
    EXPECT_FALSE(shiftPoiTime({2014, 2, 30, 0, 0, 0}, 1));
    EXPECT_FALSE(shiftPoiTime({2014, 2, 1, 24, 0, 0}, 1));
}

TEST_F(PoiRecordsTest, FlatRecordsShowInTheTimeZoneAndEncodeBack) {
    // With +8, device time 2013/12/31 23:00:00 shows as 2014/01/01 07:00:00. Encoding takes the
    // eight hours off again and must reproduce the original 16 bytes.
    fm.process.timeZoneHours = 8;
    fm.comboTimeZone.setText("+8");
    writeRecords(0, {{{2013, 12, 31, 23, 0, 0}, 16, 22.54321, 114.05678}});
    fm.decodePoiRecords();
    EXPECT_EQ(fm.pois.poiCount, 1);
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "2014/01/01 07:00:00");
    EXPECT_EQ(fm.gridPoi.cell(1, 1), "22.54321");
    EXPECT_EQ(fm.gridPoi.cell(3, 1), "16");
    EXPECT_TRUE(fm.btnSavePoi.enabled());
    EXPECT_TRUE(fm.btnStorePoi.enabled());
    const std::vector<std::uint8_t> original(fm.process.DeviceBuffer.begin(),
                                             fm.process.DeviceBuffer.begin() + 16);

    const auto result = fm.encodePoiRecords();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.length, 16u);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), fm.process.DeviceBuffer.begin()));
}

TEST_F(PoiRecordsTest, TheSerialLinkTakesThirtyPois) {
    writeRecords(0, manyPois(40));
    // linkState 0x81 caps the page at 30 POIs, with one message counting the 10 left out. With
    // 0x83 all 40 are kept and no second message appears.
    fm.process.linkState = 0x81;
    fm.decodePoiRecords();
    EXPECT_EQ(fm.pois.poiCount, 30);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The POI page holds at most 30 POIs here. Left out: 10 POI(s).");
    writeRecords(0, manyPois(40));
    fm.process.linkState = 0x83;
    fm.decodePoiRecords();
    EXPECT_EQ(fm.pois.poiCount, 40);
    EXPECT_EQ(fm.gridPoi.cell(3, 40), "3");
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(PoiRecordsTest, AZoneChangeShowsTheSameInstantsAndTheDeviceGetsThemBack) {
    // Index 12 + h selects a shift of h hours, as the shown times confirm: index 20 gives +8 and
    // index 9 gives -3.
    fm.comboTimeZone.choose(12 + 8);
    writeRecords(0, {{{2013, 12, 31, 23, 0, 0}, 16, 22.54321, 114.05678}});
    const std::vector<std::uint8_t> original(fm.process.DeviceBuffer.begin(),
                                             fm.process.DeviceBuffer.begin() + 16);
    fm.decodePoiRecords();
    ASSERT_EQ(fm.gridPoi.cell(0, 1), "2014/01/01 07:00:00");
    // Changing the zone re-renders the grid from the same instants, and encoding still gives the
    // bytes first read.
    fm.comboTimeZoneTrk.choose(12 - 3);
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "2013/12/31 20:00:00");
    const auto result = fm.encodePoiRecords();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(std::equal(original.begin(), original.end(), fm.process.DeviceBuffer.begin()));
}

TEST_F(PoiRecordsTest, RecordsWithAltitudesAreReadAndWrittenInTheirForm) {
    // Two records with altitude take 48 bytes. Decoding sets poiHasAltitude, and encoding keeps
    // the 24-byte form.
    writeRecords(0, manyPois(2), true);
    const std::vector<std::uint8_t> original(fm.process.DeviceBuffer.begin(),
                                             fm.process.DeviceBuffer.begin() + 48);
    fm.decodePoiRecords();
    EXPECT_TRUE(fm.pois.poiHasAltitude);
    EXPECT_EQ(fm.gridPoi.cell(4, 1), "412.3");
    EXPECT_EQ(fm.gridPoi.cell(4, 2), "412.4");
    const auto result = fm.encodePoiRecords();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.length, 48u);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), fm.process.DeviceBuffer.begin()));
}

TEST_F(PoiRecordsTest, TheActiveDirectoryEntryNamesTheRecords) {
    writeRecords(0x2000, manyPois(3));
    // Entry 0 is inactive and entry 1 active. The active entry's address minus kPoiRegionAddress
    // is 0x2000, where the three records were written.
    writeDirectoryEntry(0, kPoiRegionAddress + 0x1000, 0);
    writeDirectoryEntry(1, kPoiRegionAddress + 0x2000, 1);
    fm.decodePoiDirectory();
    EXPECT_EQ(fm.pois.poiCount, 3);
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "2020/01/01 12:00:00");
}

TEST_F(PoiRecordsTest, NoActiveEntryOrAnErasedFirstRecordGivesNoPois) {
    // With every byte 0xFF and only an inactive entry, there are no POIs and saving stays off. 64
    // erased bytes read as flat records also give none, because the first record is erased.
    std::fill(fm.process.DeviceBuffer.begin(), fm.process.DeviceBuffer.end(), 0xFF);
    writeDirectoryEntry(0, kPoiRegionAddress + 0x1000, 0);
    fm.decodePoiDirectory();
    EXPECT_EQ(fm.pois.poiCount, 0);
    EXPECT_FALSE(fm.btnSavePoi.enabled());
    fm.process.deviceDataLength = 64;
    fm.decodePoiRecords();
    EXPECT_EQ(fm.pois.poiCount, 0);
}

TEST_F(PoiRecordsTest, DirectoryImageLayout) {
    writeRecords(0, manyPois(2));
    fm.decodePoiRecords();
    // The directory image holds one active entry at 0 naming 0x321000, with the records at offset
    // 4096. The reported length is 32, the two 16-byte records.
    const auto result = fm.encodePoiDirectory();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.length, 32u);
    const auto& buffer = fm.process.DeviceBuffer;
    EXPECT_EQ(form::readLe<std::uint32_t>(buffer, 0), 0x321000u);
    EXPECT_EQ(form::readLe<std::uint32_t>(buffer, 4), 0xFFFFFFFFu);
    EXPECT_EQ(form::readLe<std::uint16_t>(buffer, 8), 1);
    EXPECT_EQ(recordChecksum(std::span(buffer).first(10)), form::readLe<std::uint16_t>(buffer, 10));
    // Byte 12 stays 0xFF, so only one entry is written. Byte 4096 is 2020 - 1900 = 120, byte 4096
    // + 22 is the second POI's type 1, and byte 4096 + 7 marks the flat form.
    EXPECT_EQ(buffer[12], 0xFF);
    EXPECT_EQ(buffer[4096], 120);
    EXPECT_EQ(buffer[4096 + 16 + 6], 1);
    EXPECT_EQ(buffer[4096 + 7], 0xFF);
    fm.decodePoiDirectory();
    EXPECT_EQ(fm.pois.poiCount, 2);
}

TEST_F(PoiRecordsTest, ATimeThatIsNotADateIsReported) {
    writeRecords(0, manyPois(1));
    fm.decodePoiRecords();
    // The error text contains the time cell that could not be read.
    fm.gridPoi.setCell(0, 1, "yesterday");
    const auto result = fm.encodePoiRecords();
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("yesterday"), std::string::npos);
}

}  // namespace
}  // namespace tramor::records
