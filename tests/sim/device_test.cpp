/*
 * Checks the emulated NOR flash, the vendor command wrappers that drive it, and the content the
 * emulator programs into it. The flash tests fix its rules: a write can only clear bits, an erase
 * sets a whole block to 0xFF, and an access that reaches past the chip fails. The parameterised
 * content test copies each flash region into the form's device buffer and runs the program's own
 * decoders over it. It runs once for each plan format.
 */
#include <gtest/gtest.h>

#include "device/nor_flash.h"
#include "device/vendor_commands.h"
#include "files/native_files.h"
#include "fixtures/device_content.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor::sim {
namespace {

// A write ANDs into what is already stored. Writing 0x3C over 0xF0 gives 0x30, and writing 0xFF
// over 0x0F leaves 0x0F.
TEST(NorFlash, EraseSetsTheWholeBlockAndWritesOnlyClearBits) {
    NorFlash flash;
    const std::vector<std::uint8_t> first{0xF0, 0x0F};
    ASSERT_TRUE(flash.write(0x340010, first));
    const std::vector<std::uint8_t> second{0x3C, 0xFF};
    ASSERT_TRUE(flash.write(0x340010, second));
    std::vector<std::uint8_t> read(2);
    ASSERT_TRUE(flash.read(0x340010, read));
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0x30, 0x0F}));  // written without an erase

    // Any address inside a block erases all of it, and 0x34ABCD lies in the same block as
    // 0x340010.
    ASSERT_TRUE(flash.erase(0x34ABCD));
    ASSERT_TRUE(flash.read(0x340010, read));
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    // program() is called here without checking its result. Erasing 0x34FFFF, the last byte of
    // that block, must leave 0x350000 in the next block unaltered.
    flash.program(0x350000, std::vector<std::uint8_t>{0x00});
    flash.erase(0x34FFFF);
    std::vector<std::uint8_t> next(1);
    flash.read(0x350000, next);
    EXPECT_EQ(next[0], 0x00);  // the next block is untouched
}

TEST(NorFlash, AccessesOutsideTheChipFail) {
    NorFlash flash;
    std::vector<std::uint8_t> bytes(16);
    // The 16-byte read starts 8 bytes before the end, so it runs past the chip; it must fail as a
    // whole rather than be cut short.
    EXPECT_FALSE(flash.read(NorFlash::kSize - 8, bytes));
    EXPECT_FALSE(flash.write(NorFlash::kSize, bytes));
    EXPECT_FALSE(flash.erase(NorFlash::kSize));
}

TEST(NorFlash, KeepsItsContentInAFile) {
    testing_support::TempDir dir;
    NorFlash flash;
    flash.program(0x320000, std::vector<std::uint8_t>{1, 2, 3});
    ASSERT_TRUE(flash.save(dir.file("flash.bin")));
    // A fresh flash is loaded from the saved file, so the byte at 0x320002 can only have come from
    // that file.
    NorFlash again;
    ASSERT_TRUE(again.load(dir.file("flash.bin")));
    EXPECT_EQ(again.bytes()[0x320002], 3);
}

TEST(VendorCommands, WrappersAreCheckedBeforeAnythingRuns) {
    NorFlash flash;
    std::vector<std::uint8_t> in;
    auto read = makeWrapper(Operation::Read, 0x370000, 16384);
    EXPECT_EQ(read[15], 0xF2);
    EXPECT_EQ(read[19], 0x37);
    EXPECT_EQ(read[23], 0x40);
    const auto command = parseWrapper(read);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->address, 0x370000u);
    EXPECT_TRUE(executeCommand(flash, *command, {}, in));
    // A parsed Read must run and return exactly the 16384 bytes it asked for.
    EXPECT_EQ(in.size(), 16384u);

    // Each copy below spoils one thing in an otherwise valid wrapper: the first byte, the length,
    // a direction byte, or the byte at index 15. parseWrapper alone must refuse each of them.
    auto badSignature = read;
    badSignature[0] = 'X';
    EXPECT_FALSE(parseWrapper(badSignature));
    auto tooLong = makeWrapper(Operation::Write, 0x340000, 16384);
    tooLong[9] = 0x80;  // 0x8000 + 16384 bytes
    EXPECT_FALSE(parseWrapper(tooLong));
    auto wrongDirection = makeWrapper(Operation::Write, 0x340000, 10);
    wrongDirection[12] = 0x80;
    EXPECT_FALSE(parseWrapper(wrongDirection));
    auto unknown = makeWrapper(Operation::Erase, 0x340000, 0);
    unknown[15] = 0xF7;
    EXPECT_FALSE(parseWrapper(unknown));
}

TEST(VendorCommands, IdentificationAnswersTheDevicesName) {
    NorFlash flash;
    std::vector<std::uint8_t> in;
    const auto command = parseWrapper(makeWrapper(Operation::Identify, 0, 0));
    ASSERT_TRUE(command);
    ASSERT_TRUE(executeCommand(flash, *command, {}, in));
    EXPECT_EQ(std::string(in.begin(), in.end()), "ZEPHIRAUSBD");
    // The extra true argument makes the same Identify command answer something other than the
    // name.
    ASSERT_TRUE(executeCommand(flash, *command, {}, in, true));
    EXPECT_NE(std::string(in.begin(), in.end()), "ZEPHIRAUSBD");
}

// The content the emulator serves, read back by the program's own decoders.
class DeviceContentTest : public ::testing::TestWithParam<int>, protected testing::FormHarness {};

TEST_P(DeviceContentTest, TheProgramReadsEveryRegion) {
    const int format = GetParam();
    // generateContent(5, format) gives four tracks whose rows add up to 1500 + 2100 + 2600 + 700 =
    // 6900. That total is checked again below through the .trk file.
    const DeviceContent content = generateContent(5, format);
    NorFlash flash;
    programFlash(flash, content);
    auto& buffer = fm.process.DeviceBuffer;

    std::copy_n(flash.bytes().begin() + kTrackAddress, 0x80000, buffer.begin());
    fm.decodeTrackImage();
    EXPECT_EQ(fm.trackWorkspace.trackCount, 4);
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 1500 + 2100 + 2600 + 700);

    std::copy_n(flash.bytes().begin() + kPoiAddress, 0x10000, buffer.begin());
    fm.decodePoiDirectory();
    EXPECT_EQ(fm.pois.poiCount, 18);
    EXPECT_EQ(fm.gridPoi.cell(3, 18), "17");

    const auto plans = planImageOf(flash, format);
    // The buffer is set to 0xFF first, so bytes past the plan image read as erased flash and not
    // as what the POI region left there.
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    std::copy(plans.begin(), plans.end(), buffer.begin());
    if (format == 2) {
        fm.decodePlanImageV2();
        EXPECT_EQ(fm.plans.planCount, 4);
        EXPECT_EQ(fm.gridPlanName.cell(0, 2), "长城徒步");
        EXPECT_EQ(fm.plans.store(3).cell(0, 1), "Summit");
    } else {
        fm.decodePlanImageV1();
        EXPECT_EQ(fm.plans.planPointCount, 6);
        EXPECT_EQ(fm.gridPlan.cell(0, 5), "山顶");
    }
    // The expected count is 18 × 16 = 288 entries.
    EXPECT_EQ(poiRecordsOf(flash).size(), 18u * 16);

    const auto trk = files::parseTrackFile("TRK0000.trk", trackFileOf(content.tracks, 0));
    ASSERT_TRUE(trk.status.ok());
    EXPECT_EQ(trk.tracks.rows.size(), 6900u);
    EXPECT_EQ(trk.tracks.infos[1].kind, 2);
}

INSTANTIATE_TEST_SUITE_P(PlanFormats, DeviceContentTest, ::testing::Values(1, 2),
                         [](const auto& info) {
                             // Names the instances PlanFormat1 and PlanFormat2.
                             return "PlanFormat" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace tramor::sim
