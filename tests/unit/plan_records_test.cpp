/*
 * Checks the plan records: building the name character table, laying out and reading back a
 * single-plan image (V1) and a multi-plan list image (V2) in fm.process.DeviceBuffer, and adding
 * such images to the stored plan list. The helpers fill either the shown grid or the plan store.
 * Each test then encodes and either reads bytes at fixed offsets or decodes back into the grids
 * and checks cells, counts and button states. Several tests corrupt a header byte between encode
 * and decode to check that a failed checksum stops decoding at that header.
 */
#include <gtest/gtest.h>

#include "form/bytes.h"
#include "records/plan_image.h"
#include "records/record_checksum.h"
#include "testing/form_harness.h"

namespace tramor::records {
namespace {

class PlanRecordsTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    // Fills gridPlan with points (name, latitude, longitude) as the editor would.
    void setShownPlan(const std::vector<std::array<std::string, 3>>& points) {
        // Clearing first leaves no rows from an earlier plan. Rows start at 1 because decoding
        // puts the column header in row 0, as the round trip test shows.
        fm.plans.ClearPlanGrid();
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                fm.gridPlan.setCell(c, static_cast<int>(i) + 1,
                                    points[i][static_cast<std::size_t>(c)]);
            }
        }
        // The point count is kept beside the grid and is set here to match the rows just written.
        fm.plans.planPointCount = static_cast<int>(points.size());
    }

    // Puts a plan into the store as plan `k` of the list.
    void storePlan(int k, const std::string& title,
                   const std::vector<std::array<std::string, 3>>& points) {
        // The list grid row k + 1, the planInfos entry (title and point count) and store(k) (the
        // points) are all filled, so encoding sees one consistent plan.
        fm.gridPlanName.setCell(0, k + 1, title);
        fm.plans.planInfos[static_cast<std::size_t>(k)].setTitle(title);
        fm.plans.planInfos[static_cast<std::size_t>(k)].pointCount =
            static_cast<std::uint16_t>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                fm.plans.store(k).setCell(c, static_cast<int>(i) + 1,
                                          points[i][static_cast<std::size_t>(c)]);
            }
        }
        // planCount only grows, so overwriting plan 0 later, as AddingImagesAppendsTheirPlans
        // does, keeps the list length.
        fm.plans.planCount = std::max(fm.plans.planCount, k + 1);
    }

    std::span<std::uint8_t> buffer() { return fm.process.DeviceBuffer; }
    // These read little-endian values at a byte offset of the device buffer.
    std::uint16_t u16(std::size_t at) { return form::readLe<std::uint16_t>(buffer(), at); }
    std::uint32_t u32(std::size_t at) { return form::readLe<std::uint32_t>(buffer(), at); }
    std::int32_t i32(std::size_t at) { return form::readLe<std::int32_t>(buffer(), at); }
};

// Entry 0 is kept for the value 0, so the first new character gets index 1. A repeated character
// keeps its first index, and a character not in the table, like 'C', maps to 0.
TEST(CharTable, TakesEachCharacterOnceInOrderOfAppearance) {
    const NameCharTable table = buildCharTable(u"ABBA");
    EXPECT_EQ(table.entries, (std::vector<char16_t>{0, u'A', u'B'}));
    EXPECT_EQ(charIndexOf(table, u'B'), 2);
    EXPECT_EQ(charIndexOf(table, u'C'), 0);
    EXPECT_EQ(charIndexOf(table, 0), 0);
}

// 1100 distinct characters are offered, but the table stops at 1023 entries. A character that did
// not get in, such as the 1051st, maps to 0 like an unknown one.
TEST(CharTable, StopsAddingNewCharactersAt1023) {
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 1100; ++c) {
        text += c;
    }
    const NameCharTable table = buildCharTable(text);
    EXPECT_EQ(table.count(), 1023u);
    EXPECT_EQ(charIndexOf(table, static_cast<char16_t>(0x4E00 + 1050)), 0);
}

TEST_F(PlanRecordsTest, SinglePlanImageLayout) {
    setShownPlan({{"AB", "47.5", "8.03"}, {"BA", "-33.123456", "151.2"}, {"A", "0", "0"}});
    const auto result = fm.encodePlanImageV1();
    ASSERT_TRUE(result.ok()) << result.error;
    // Three points give 308 bytes: a 20-byte header, three 72-byte point records from 20 to 236, a
    // table of three 2-byte entries from 236 to 242, and three 22-byte glyphs from 242 to 308.
    EXPECT_EQ(result.length, 308u);
    // The u16 at 2 is the point count, and the u32s at 4, 8 and 12 are the offsets of the table,
    // the glyphs and the end. The u16 at 18 is a checksum over bytes 0 to 17.
    EXPECT_EQ(u16(0), 1);
    EXPECT_EQ(u16(2), 3);
    EXPECT_EQ(u32(4), 236u);
    EXPECT_EQ(u32(8), 242u);
    EXPECT_EQ(u32(12), 308u);
    EXPECT_EQ(recordChecksum(buffer().first(18)), u16(18));
    // Names as indices closed by 0.
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u16(24), 0);
    // Point 1 starts 72 bytes later at 92, so "BA" reads as 2 then 1.
    EXPECT_EQ(u16(92), 2);
    EXPECT_EQ(u16(94), 1);
    // Rounded to the device's 1e-5 degrees: 8.03 is not 8.02999.
    EXPECT_EQ(i32(92 + 64), -3312346);
    // Within a record the name slot takes bytes 0 to 63, latitude sits at 64 and longitude at 68,
    // each scaled by 100000: 8.03 gives 803000.
    EXPECT_EQ(i32(20 + 68), 803000);
    // The table, then the glyphs: the first all zero.
    EXPECT_EQ(u16(236), 0);
    EXPECT_EQ(u16(238), u'A');
    EXPECT_EQ(u16(240), u'B');
    // The zero entry fills bytes 242 to 263, so the 'A' glyph begins at 242 + 22 = 264 and the 'B'
    // glyph at 264 + 22 = 286.
    EXPECT_EQ(buffer()[242], 0);
    EXPECT_EQ(buffer()[263], 0);
    EXPECT_EQ(buffer()[264], 'A');
    EXPECT_EQ(buffer()[286], 'B');
    EXPECT_EQ(buffer()[308], 0xFF);
    // Only characters used in names are rendered, not entry 0.
    EXPECT_EQ(glyphs.rendered, (std::vector<char16_t>{u'A', u'B'}));
}

TEST_F(PlanRecordsTest, SinglePlanRoundTripKeepsNamesAndPositions) {
    setShownPlan({{"北京 Start", "39.90420", "116.40740"}, {"Café", "-33.86882", "151.20929"}});
    ASSERT_TRUE(fm.encodePlanImageV1().ok());
    // The shown grid is emptied so the decoded values can only come from the buffer. Five-decimal
    // coordinates and non-ASCII names come back as written.
    setShownPlan({});
    fm.decodePlanImageV1();
    EXPECT_EQ(fm.plans.planPointCount, 2);
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "北京 Start");
    EXPECT_EQ(fm.gridPlan.cell(1, 1), "39.90420");
    EXPECT_EQ(fm.gridPlan.cell(2, 2), "151.20929");
    EXPECT_EQ(fm.gridPlan.cell(0, 2), "Café");
    // Decoding also writes the header row and enables saving and storing, since a plan is now
    // shown.
    EXPECT_EQ(fm.gridPlan.cell(0, 0), "Title");
    EXPECT_TRUE(fm.btnSavePlan.enabled());
    EXPECT_TRUE(fm.btnStorePlan.enabled());
}

TEST_F(PlanRecordsTest, NamesLongerThanTheirSlotsAreCut) {
    const std::string longName(40, 'x');
    setShownPlan({{longName, "1", "2"}});
    ASSERT_TRUE(fm.encodePlanImageV1().ok());
    fm.decodePlanImageV1();
    // The 64-byte name slot holds 32 indices, one of them the closing 0, so 40 characters come
    // back as 31.
    EXPECT_EQ(fm.gridPlan.cell(0, 1), std::string(31, 'x'));
}

TEST_F(PlanRecordsTest, APositionThatIsNotANumberIsReportedNotEncoded) {
    setShownPlan({{"Home", "47.1", "8.2"}, {"Bad", "north", "8.2"}});
    const auto result = fm.encodePlanImageV1();
    EXPECT_FALSE(result.ok());
    // The error gives the 1-based point number and the text that is not a number.
    EXPECT_NE(result.error.find("Point 2"), std::string::npos);
    EXPECT_NE(result.error.find("north"), std::string::npos);
}

TEST_F(PlanRecordsTest, ASinglePlanImageWithABadHeaderShowsNothing) {
    setShownPlan({{"A", "1", "2"}});
    ASSERT_TRUE(fm.encodePlanImageV1().ok());
    // Byte 18 is the low byte of the header checksum, so one flipped bit makes it disagree with
    // bytes 0 to 17.
    buffer()[18] ^= 1;
    fm.decodePlanImageV1();
    EXPECT_EQ(fm.plans.planPointCount, 0);
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "");
    EXPECT_FALSE(fm.btnSavePlan.enabled());
}

TEST_F(PlanRecordsTest, MultiPlanImagePlacesPlansOneAfterAnother) {
    storePlan(0, "Ridge", {{"a", "46.1", "7.1"}, {"b", "46.2", "7.2"}, {"c", "46.3", "7.3"}});
    storePlan(
        1, "Lake",
        {{"d", "45.1", "6.1"}, {"e", "45.2", "6.2"}, {"f", "45.3", "6.3"}, {"g", "45.4", "6.4"}});
    const auto result = fm.encodePlanImageV2();
    ASSERT_TRUE(result.ok()) << result.error;
    // The list image has a fixed length of 0x20000 bytes. Its 52-byte headers follow one another
    // from offset 0.
    EXPECT_EQ(result.length, 0x20000u);
    EXPECT_EQ(u16(0), 2);
    // A header holds its point count at 2 and the device address of its first point at 12. Plan 1
    // starts 0x78 = 120 bytes after plan 0, which is three points of 40 bytes.
    EXPECT_EQ(u32(12), 0x341000u);
    EXPECT_EQ(u32(52 + 12), 0x341078u);
    EXPECT_EQ(u16(52 + 2), 4);
    // Each header carries, at its offset 50, a checksum over its first 50 bytes; this line checks
    // the header at 52.
    EXPECT_EQ(recordChecksum(buffer().subspan(52, 50)), u16(52 + 50));
    // In header 0 the u32 at 4 is 4376: 4096 plus the 7 points of both plans at 40 bytes each.
    EXPECT_EQ(u32(4), 4096u + 7 * 40);
    // Encoding also writes each plan's first-point address back into planInfos.
    EXPECT_EQ(fm.plans.planInfos[1].firstPointAddress, 0x341078u);
    EXPECT_EQ(u16(104), 0xFFFF);  // no third header
}

TEST_F(PlanRecordsTest, MultiPlanRoundTripRestoresTheList) {
    // Five-decimal coordinates are used so the decoded text compares equal to what was stored.
    storePlan(0, "Ridge", {{"a", "46.10000", "7.10000"}});
    storePlan(1, "湖", {{"d", "45.10000", "6.10000"}, {"e", "45.20000", "-6.20000"}});
    ASSERT_TRUE(fm.encodePlanImageV2().ok());
    fm.decodePlanImageV2();
    EXPECT_EQ(fm.plans.planCount, 2);
    EXPECT_EQ(fm.gridPlanName.cell(0, 1), "Ridge");
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "湖");
    EXPECT_EQ(fm.plans.store(1).cell(0, 2), "e");
    EXPECT_EQ(fm.plans.store(1).cell(2, 2), "-6.20000");
    // Plan 0 is shown.
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "a");
    EXPECT_EQ(fm.plans.planPointCount, 1);
}

TEST_F(PlanRecordsTest, PlansBeforeTheFirstBadHeaderRemain) {
    storePlan(0, "One", {{"a", "1", "1"}});
    storePlan(1, "Two", {{"b", "2", "2"}});
    ASSERT_TRUE(fm.encodePlanImageV2().ok());
    // Byte 72 lies inside header 1 (52 + 20) and breaks its checksum. Decoding keeps plan 0, stops
    // there, and leaves list row 2 empty.
    buffer()[52 + 20] ^= 1;
    fm.decodePlanImageV2();
    EXPECT_EQ(fm.plans.planCount, 1);
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "");
}

TEST_F(PlanRecordsTest, AddingImagesAppendsTheirPlans) {
    storePlan(0, "Held", {{"h", "1", "1"}});
    setShownPlan({{"s1", "3", "3"}, {"s2", "4", "4"}});
    ASSERT_TRUE(fm.encodePlanImageV1().ok());
    // A single-plan image added to a list of one becomes plan 1 titled "Plan1", and the list
    // selection moves to its row.
    fm.addPlanImage();
    EXPECT_EQ(fm.plans.planCount, 2);
    EXPECT_EQ(fm.gridPlanName.cell(0, 2), "Plan1");
    EXPECT_EQ(fm.plans.store(1).cell(0, 2), "s2");
    EXPECT_EQ(fm.gridPlanName.row(), 2);

    // Plan 0 is overwritten and planCount stays 2. The V2 image of those 2 plans is then appended,
    // doubling the list to 4 with "Multi" first among the added rows.
    storePlan(0, "Multi", {{"m", "5", "5"}});
    const int before = fm.plans.planCount;
    ASSERT_TRUE(fm.encodePlanImageV2().ok());
    fm.addPlanImage();
    EXPECT_EQ(fm.plans.planCount, 2 * before);
    EXPECT_EQ(fm.gridPlanName.cell(0, before + 1), "Multi");
}

// With every kMaxPlans slot taken, a one-plan image is refused, and one message reports the single
// plan left out.
TEST_F(PlanRecordsTest, AFullListTakesNoMorePlans) {
    for (int k = 0; k < kMaxPlans; ++k) {
        storePlan(k, "P" + std::to_string(k), {{"x", "1", "1"}});
    }
    setShownPlan({{"s", "3", "3"}});
    ASSERT_TRUE(fm.encodePlanImageV1().ok());
    fm.addPlanImage();
    EXPECT_EQ(fm.plans.planCount, kMaxPlans);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The program holds at most 50 plans, so the plan file did not fit whole. Left out: "
              "1 plan(s).");
}

TEST_F(PlanRecordsTest, AListImageThatDoesNotFitWholeSaysHowManyPlansWereLeftOut) {
    for (int k = 0; k < 4; ++k) {
        storePlan(k, "M" + std::to_string(k), {{"x", "1", "1"}});
    }
    ASSERT_TRUE(fm.encodePlanImageV2().ok());
    // Four plans go into the image, then the list is filled to kMaxPlans - 2. Adding the image
    // fits only M0 and M1, so the last row holds M1 and the message counts 2 left out.
    for (int k = 4; k < kMaxPlans - 2; ++k) {
        storePlan(k, "P" + std::to_string(k), {{"x", "1", "1"}});
    }
    fm.addPlanImage();
    EXPECT_EQ(fm.plans.planCount, kMaxPlans);
    EXPECT_EQ(fm.gridPlanName.cell(0, kMaxPlans), "M1");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("Left out: 2 plan(s)."), std::string::npos);
}

TEST_F(PlanRecordsTest, AddressesOutsideTheImageAreNotRead) {
    storePlan(0, "Far", {{"a", "1", "1"}});
    ASSERT_TRUE(fm.encodePlanImageV2().ok());
    // Header 0 gets a first-point address and an offset far beyond the 0x20000-byte image, plus a
    // matching checksum. The header is accepted and the plan listed, but none of its points is
    // read.
    form::writeLe<std::uint32_t>(buffer(), 12, 0x7FFFFFF0);
    form::writeLe<std::uint32_t>(buffer(), 4, 0xFFFFFF00);
    form::writeLe<std::uint16_t>(buffer(), 50, 0);
    form::writeLe(buffer(), 50, recordChecksum(buffer().first(50)));
    fm.decodePlanImageV2();
    EXPECT_EQ(fm.plans.planCount, 1);
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), "");
}

}  // namespace
}  // namespace tramor::records
