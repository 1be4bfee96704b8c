// Plan images and POI records as files hold them: those the device and the
// program write pass whole, damaged ones are refused with what is wrong.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/device_content.h"
#include "form/bytes.h"
#include "records/plan_image.h"
#include "records/poi_records.h"
#include "records/record_checksum.h"
#include "support/random_bytes.h"
#include "testing/form_harness.h"

namespace tramor::records {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::randomBytes;

// Size of one plan header in a multi-plan image: 50 bytes and the checksum at 50, so plan 2's
// header starts at byte 52.
constexpr std::size_t kPlanHeader = 52;

// Writes the checksum of the `length` bytes at `at` after them, as a header carries it.
void resum(Bytes& image, std::size_t at, std::size_t length) {
    // The cases edit a header field and then resum, so that only the edited field's check can
    // fail. Without a resum, the checksum fault is reported first, as FlippedCountByte shows.
    form::writeLe(image, at + length, recordChecksum(std::span(image).subspan(at, length)));
}

// Generated content in format 2, with at least two plans, since a case below damages plan 2.
Bytes multiPlanImage() {
    return sim::encodeMultiPlanImage(sim::generateContent(5, 2).plans);
}

// The single-plan image of the first generated plan, with at least two points, since a case below
// damages point 2.
Bytes singlePlanImage() {
    return sim::encodeSinglePlanImage(sim::generateContent(5, 1).plans.at(0));
}

// POI records take 16 bytes each without altitude and 24 with it, as the cut cases below rely on.
Bytes poiRecords(bool withAltitude) {
    return sim::encodePoiRecords(sim::generateContent(5, 2).pois, withAltitude);
}

// The file offset of point `i` of plan 1 of a multi-plan image.
std::size_t firstPlanPoint(const Bytes& image, std::size_t i) {
    // The word at byte 12 holds a device address. Subtracting kPlanRegionAddress gives the file
    // offset, and points are 40 bytes apart, so point 1 starts 40 bytes after point 0.
    return form::readLe<std::uint32_t>(image, 12) - kPlanRegionAddress + 40 * i;
}

// The form's encoders write into DeviceBuffer and report a length. `encoded` copies that prefix
// for the checker.
class ProgramImages : public ::testing::Test, protected testing::FormHarness {
  protected:
    Bytes encoded(std::uint32_t length) {
        return Bytes(fm.process.DeviceBuffer.begin(), fm.process.DeviceBuffer.begin() + length);
    }
};

// Every image the program encodes must pass planImageFault: multi-plan, single-plan, and a
// multi-plan image with no plans.
TEST_F(ProgramImages, ImagesTheProgramWritesAreSound) {
    // A name cut to its 15 slots keeps half of a surrogate pair: still the program's own.
    fm.gridPlanName.setCell(0, 1, "Fourteen chars🏔");
    fm.plans.planInfos[0].pointCount = 2;
    // A non-ASCII name with the pole and date-line extremes in row 1, and an empty name with
    // longitude -180 in row 2.
    fm.plans.store(0).setCell(0, 1, "山小屋");
    fm.plans.store(0).setCell(1, 1, "-90.00000");
    fm.plans.store(0).setCell(2, 1, "180.00000");
    fm.plans.store(0).setCell(0, 2, "");
    fm.plans.store(0).setCell(1, 2, "0");
    fm.plans.store(0).setCell(2, 2, "-180");
    fm.plans.planCount = 1;
    const auto multi = fm.encodePlanImageV2();
    ASSERT_TRUE(multi.ok()) << multi.error;
    EXPECT_EQ(planImageFault(encoded(multi.length)), "");

    fm.gridPlan.setCell(0, 1, "Hut");
    fm.gridPlan.setCell(1, 1, "46.5");
    fm.gridPlan.setCell(2, 1, "7.5");
    fm.plans.planPointCount = 1;
    const auto single = fm.encodePlanImageV1();
    ASSERT_TRUE(single.ok()) << single.error;
    EXPECT_EQ(planImageFault(encoded(single.length)), "");

    // With no plans, the encoder still writes an image that the checker accepts.
    fm.plans.planCount = 0;
    const auto none = fm.encodePlanImageV2();
    EXPECT_EQ(planImageFault(encoded(none.length)), "");
}

// A typed latitude and longitude as text, and whether every encoder must accept them.
struct TypedPosition {
    const char* what;
    const char* latitude;
    const char* longitude;
    bool onTheGlobe;
};

// Puts one position everywhere it can be encoded: the shown plan, plan 1 of the list, and a POI.
class TypedPositions : public ProgramImages, public ::testing::WithParamInterface<TypedPosition> {
  protected:
    // One plan of one point "Edge" at the typed position, both as the shown
    // plan and as plan 1 of the list, and one POI there.
    void typeEverywhere() {
        const TypedPosition& c = GetParam();
        // Both grids get the same point, so the V1 and V2 encoders see the same position.
        for (form::StringGrid* grid : {&fm.gridPlan, &fm.plans.store(0)}) {
            grid->setCell(0, 1, "Edge");
            grid->setCell(1, 1, c.latitude);
            grid->setCell(2, 1, c.longitude);
        }
        fm.plans.planPointCount = 1;
        fm.gridPlanName.setCell(0, 1, "Walk");
        fm.plans.planInfos[0].setTitle("Walk");
        fm.plans.planInfos[0].pointCount = 1;
        fm.plans.planCount = 1;
        fm.gridPoi.setCell(0, 1, "2020/06/01 12:00:00");
        fm.gridPoi.setCell(1, 1, c.latitude);
        fm.gridPoi.setCell(2, 1, c.longitude);
        fm.gridPoi.setCell(3, 1, "3");
        fm.pois.poiCount = 1;
    }
};

// Nothing an encoder writes is refused by the checks of the files it goes to.
TEST_P(TypedPositions, AreEncodedOnlyWhereTheChecksTakeThem) {
    const TypedPosition& c = GetParam();
    typeEverywhere();
    // The common middle of every off-globe error, quoting the typed texts.
    const std::string offTheGlobe = "has a position off the globe: \"" + std::string(c.latitude) +
                                    "\", \"" + c.longitude + "\"";
    struct Encoder {
        std::string row;  // how its errors name the row
        std::function<EncodeResult()> encode;
        std::function<std::string(std::uint32_t length)> check;  // of what it wrote
    };
    // A view of `length` encoded bytes starting at `at` in DeviceBuffer.
    const auto held = [this](std::size_t at, std::uint32_t length) {
        return std::span<const std::uint8_t>(fm.process.DeviceBuffer).subspan(at, length);
    };
    const std::vector<Encoder> encoders = {
        {"Point 1 (\"Edge\") ", [this] { return fm.encodePlanImageV1(); },
         [&](std::uint32_t length) { return planImageFault(held(0, length)); }},
        {"Walk: Point 1 (\"Edge\") ", [this] { return fm.encodePlanImageV2(); },
         [&](std::uint32_t length) { return planImageFault(held(0, length)); }},
        {"POI 1 ", [this] { return fm.encodePoiRecords(); },
         [&](std::uint32_t length) { return poiRecordsFault(held(0, length)); }},
        // The directory's records start at 4096.
        {"POI 1 ", [this] { return fm.encodePoiDirectory(); },
         [&](std::uint32_t length) { return poiRecordsFault(held(4096, length)); }},
    };
    for (const Encoder& encoder : encoders) {
        const EncodeResult result = encoder.encode();
        // On the globe, each encoder must succeed and its output must pass its checker. Off it,
        // the error must start with the row prefix, the off-globe text and " (", and what follows
        // the parenthesis is not checked.
        if (c.onTheGlobe) {
            ASSERT_TRUE(result.ok()) << encoder.row << result.error;
            EXPECT_EQ(encoder.check(result.length), "") << encoder.row;
        } else {
            EXPECT_EQ(result.error.rfind(encoder.row + offTheGlobe + " (", 0), 0u) << result.error;
        }
    }
}

// The cases sit at five decimals. "-90.000004" rounds onto -90.00000 and is accepted, while
// "-90.00001" is one step beyond and refused. 50000 scaled by 100000 is 5000000000, past the
// largest int32 of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedPositions,
    ::testing::Values(TypedPosition{"TheCorners", "90", "-180", true},
                      TypedPosition{"JustBeyondTheCornersRoundedOntoThem", "-90.000004",
                                    "180.000004", true},
                      TypedPosition{"LatitudeBeyondThePole", "95", "8.2", false},
                      TypedPosition{"LatitudeOneStepBeyond", "-90.00001", "0", false},
                      TypedPosition{"LongitudeBeyondTheDateLine", "47", "180.00001", false},
                      TypedPosition{"TooLargeToStore", "50000", "8", false}),
    [](const auto& info) { return std::string(info.param.what); });

// Images of both generated formats pass, including the single-plan image cut from a multi-plan
// one. An empty plan list and an empty byte span also pass, so empty input is no fault.
TEST(PlanImageCheck, ImagesTheDeviceWritesAreSound) {
    for (const int format : {1, 2}) {
        const auto content = sim::generateContent(11, format);
        EXPECT_EQ(planImageFault(sim::encodeMultiPlanImage(content.plans)), "") << format;
        EXPECT_EQ(planImageFault(sim::encodeSinglePlanImage(content.plans.at(0))), "") << format;
        EXPECT_EQ(planImageFault(
                      sim::singlePlanImageOfFirstPlan(sim::encodeMultiPlanImage(content.plans))),
                  "")
            << format;
    }
    EXPECT_EQ(planImageFault(sim::encodeMultiPlanImage({})), "");
    EXPECT_EQ(planImageFault({}), "");
}

// An empty `fault` accepts any fault, because every string starts with "".
struct DamageCase {
    const char* what;
    std::function<Bytes()> image;
    const char* fault;  // the start of the fault, or "" for any fault
};

class DamagedPlanImage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPlanImage, IsRefusedSayingWhy) {
    const std::string fault = planImageFault(GetParam().image());
    ASSERT_NE(fault, "");
    // Checks that the reported fault starts with the expected text.
    EXPECT_EQ(fault.rfind(GetParam().fault, 0), 0u) << fault;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPlanImage,
    ::testing::Values(DamageCase{"CutTo100Bytes",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     image.resize(100);
                                     return image;
                                 },
                                 "it ends at byte 100, before the points of plan 1"},
                      DamageCase{"CutInsideTheGlyphs",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // Cuts 30 bytes past the offset held in the word at byte 8,
                                     // which the case name places inside the glyphs.
                                     image.resize(form::readLe<std::uint32_t>(image, 8) + 30);
                                     return image;
                                 },
                                 "it ends at byte "},
                      DamageCase{"FlippedChecksumByte",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // Byte 102 lies in plan 2's checksum, which is 50 bytes into
                                     // its header at 52.
                                     image[kPlanHeader + 50] ^= 0x01;
                                     return image;
                                 },
                                 "plan 2 fails its header checksum"},
                      DamageCase{"FlippedCountByte",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // Byte 2 holds plan 1's point count. Without a resum, the
                                     // checksum fault is what is reported.
                                     image[2] ^= 0x02;
                                     return image;
                                 },
                                 "plan 1 fails its header checksum"},
                      DamageCase{"CountBeyondFifty",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // Writes a count of 51, and the resum lets the count check
                                     // itself report it.
                                     form::writeLe<std::uint16_t>(image, 2, 51);
                                     resum(image, 0, 50);
                                     return image;
                                 },
                                 "plan 1 gives 51 points where a plan holds at most 50"},
                      DamageCase{"NameBeyondTheTable",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // A point's first word indexes the character table, and 1000
                                     // lies past its end.
                                     form::writeLe<std::uint16_t>(image, firstPlanPoint(image, 0),
                                                                  1000);
                                     return image;
                                 },
                                 "point 1 of plan 1 has a name with character 1000 of a table of "},
                      DamageCase{"LatitudeBeyondThePole",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // Latitude sits 32 bytes into a point and is stored in units
                                     // of 0.00001 degree, so 9100000 reads as 91.00000.
                                     form::writeLe<std::int32_t>(
                                         image, firstPlanPoint(image, 1) + 32, 9100000);
                                     return image;
                                 },
                                 "point 2 of plan 1 lies off the globe (91.00000, "},
                      DamageCase{"PointsBeforeThePointArea",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // Points plan 1 only 8 bytes past the region start, before
                                     // where its points may begin.
                                     form::writeLe<std::uint32_t>(image, 12,
                                                                  kPlanRegionAddress + 8);
                                     resum(image, 0, 50);
                                     return image;
                                 },
                                 "the points of plan 1 start before the point area"},
                      DamageCase{"NoPlanFormat",
                                 [] {
                                     Bytes image = multiPlanImage();
                                     // The word at byte 0 marks the format, and 0x1234 is none of
                                     // them.
                                     form::writeLe<std::uint16_t>(image, 0, 0x1234);
                                     return image;
                                 },
                                 "it is not a plan image (its first word is 0x1234)"},
                      DamageCase{"RandomBytes", [] { return randomBytes<Bytes>(0x20000, 7); }, ""},
                      DamageCase{"SinglePlanCut",
                                 [] {
                                     Bytes image = singlePlanImage();
                                     // Dropping the last 5 bytes cuts into the final point.
                                     image.resize(image.size() - 5);
                                     return image;
                                 },
                                 "it ends at byte "},
                      DamageCase{"SinglePlanShorterThanItsHeader",
                                 [] {
                                     Bytes image = singlePlanImage();
                                     image.resize(10);
                                     return image;
                                 },
                                 "it is shorter than a plan header (10 bytes)"},
                      DamageCase{"SinglePlanFlippedChecksumByte",
                                 [] {
                                     Bytes image = singlePlanImage();
                                     // Byte 19 is part of the single-plan checksum, which sits at
                                     // byte 18 after 18 header bytes.
                                     image[19] ^= 0x80;
                                     return image;
                                 },
                                 "its header fails its checksum"},
                      DamageCase{"SinglePlanLongitudeBeyondTheDateLine",
                                 [] {
                                     Bytes image = singlePlanImage();
                                     // Offset 20 + 72 + 68 lands on point 2's longitude. -18000001
                                     // reads as -180.00001, one step past the date line.
                                     form::writeLe<std::int32_t>(image, 20 + 72 + 68, -18000001);
                                     return image;
                                 },
                                 "point 2 lies off the globe"},
                      DamageCase{"SinglePlanTableAmongItsPoints",
                                 [] {
                                     Bytes image = singlePlanImage();
                                     // The word at byte 4 gives the character table's offset. 30
                                     // lies among the points, which start at 20, and the resum
                                     // keeps the header checksum valid.
                                     form::writeLe<std::uint32_t>(image, 4, 30);
                                     resum(image, 0, 18);
                                     return image;
                                 },
                                 "its character table lies among its points"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PlanImageCheck, AnErasedCharacterInANameIsNamed) {
    Bytes image = multiPlanImage();
    // Table entries are 2 bytes each, so character `used` sits at table + 2 * used.
    const std::size_t table = form::readLe<std::uint32_t>(image, 4);
    const auto used = form::readLe<std::uint16_t>(image, 16);  // plan 1's first character
    form::writeLe<std::uint16_t>(image, table + 2 * used, 0xFFFF);
    EXPECT_EQ(planImageFault(image),
              "plan 1 has a name with a character no name can hold (U+FFFF)");
}

TEST(PoiRecordsCheck, RecordsTheDeviceAndTheProgramWriteAreSound) {
    EXPECT_EQ(poiRecordsFault(poiRecords(false)), "");
    EXPECT_EQ(poiRecordsFault(poiRecords(true)), "");
    // The records end at an erased one; what follows it is not read.
    Bytes ended = poiRecords(false);
    // Appends one erased 16-byte record of 0xFF, then a stray byte that must never be read.
    ended.resize(ended.size() + 16, 0xFF);
    ended.push_back(0x42);
    EXPECT_EQ(poiRecordsFault(ended), "");
    EXPECT_EQ(poiRecordsFault({}), "");
}

class DamagedPoiRecords : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPoiRecords, AreRefusedSayingWhy) {
    const std::string fault = poiRecordsFault(GetParam().image());
    ASSERT_NE(fault, "");
    EXPECT_EQ(fault.rfind(GetParam().fault, 0), 0u) << fault;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPoiRecords,
    ::testing::Values(DamageCase{"Cut",
                                 [] {
                                     Bytes records = poiRecords(false);
                                     // 45 bytes: two whole 16-byte records and 13 bytes of the
                                     // third.
                                     records.resize(16 * 2 + 13);
                                     return records;
                                 },
                                 "it ends inside POI 3 (13 of its 16 bytes)"},
                      DamageCase{"CutWithAltitudes",
                                 [] {
                                     Bytes records = poiRecords(true);
                                     // 44 bytes: one whole 24-byte record and 20 bytes of the
                                     // second.
                                     records.resize(24 + 20);
                                     return records;
                                 },
                                 "it ends inside POI 2 (20 of its 24 bytes)"},
                      DamageCase{"MonthThirteen",
                                 [] {
                                     Bytes records = poiRecords(false);
                                     // Byte 1 of POI 2 is its month, and 13 is no calendar month.
                                     records[16 + 1] = 13;
                                     return records;
                                 },
                                 "POI 2 has no calendar time ("},
                      DamageCase{"LatitudeBeyondThePole",
                                 [] {
                                     Bytes records = poiRecords(false);
                                     // POI 1's latitude sits at byte 8. -9000001 reads as
                                     // -90.00001, one step past the pole.
                                     form::writeLe<std::int32_t>(records, 8, -9000001);
                                     return records;
                                 },
                                 "POI 1 lies off the globe (-90.00001, "},
                      DamageCase{"AltitudeMarkMissing",
                                 [] {
                                     Bytes records = poiRecords(true);
                                     // Byte 7 of the second 24-byte record holds the altitude mark
                                     // that the first record also has.
                                     records[24 + 7] = 0xFF;
                                     return records;
                                 },
                                 "POI 2 lacks the altitude mark of the records before it"},
                      DamageCase{"RandomBytes",
                                 [] {
                                     Bytes records = randomBytes<Bytes>(800, 9);
                                     records[0] = 100;  // not an erased first record
                                     return records;
                                 },
                                 ""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tramor::records
