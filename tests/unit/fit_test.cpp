// FIT activity files built here byte by byte from the protocol (header,
// definition and data messages, compressed timestamp headers, CRC), read by
// the FIT reader: values in both byte orders, invalid values left empty,
// pauses and laps as segments, chained files, and damaged and foreign files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/fit.h"
#include "support/collecting_sink.h"
#include "support/temp_dir.h"

namespace tramor::files {
namespace {

using namespace std::chrono;
using testing_support::CollectingSink;
using testing_support::TempDir;

using Bytes = std::vector<std::uint8_t>;

// Base types by their protocol numbers.
constexpr std::uint8_t kEnum = 0x00;
constexpr std::uint8_t kSint8 = 0x01;
constexpr std::uint8_t kUint8 = 0x02;
constexpr std::uint8_t kUint16 = 0x84;
constexpr std::uint8_t kSint32 = 0x85;
constexpr std::uint8_t kUint32 = 0x86;

// Global message numbers.
constexpr std::uint16_t kFileId = 0;
constexpr std::uint16_t kSession = 18;
constexpr std::uint16_t kLap = 19;
constexpr std::uint16_t kRecord = 20;
constexpr std::uint16_t kEvent = 21;
constexpr std::uint16_t kActivity = 34;

// The CRC-16 of the protocol, computed bit by bit (polynomial 0xA001, reflected).
std::uint16_t crcOf(const Bytes& bytes, std::size_t from, std::size_t to) {
    // The CRC starts at 0 and an empty range returns 0. Each byte is XORed into the low end and
    // then shifted out bit by bit, lowest bit first. For the single byte 0x01 the eight steps give
    // 0xA001, 0xF001, 0xD801, 0xCC01, 0xC601, 0xC301, 0xC181 and 0xC0C1.
    std::uint16_t crc = 0;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// Writes the low `size` bytes, lowest first, and drops higher bits: 0x1234 with size 2 gives 34
// 12.
void putLe(Bytes& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Big-endian starts from the top byte of the field, so 0x1234 with size 2 gives 12 34. Higher bits
// are cut off in both orders, which is how 0xFFFFFFFF or a negative value cast to a byte fit their
// fields.
void putInOrder(Bytes& out, std::uint64_t value, std::size_t size, bool bigEndian) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t byte = bigEndian ? size - 1 - i : i;
        out.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
    }
}

// One field of a definition message, written as the three bytes number, size and base type in that
// order.
struct Field {
    std::uint8_t number;
    std::uint8_t size;
    std::uint8_t baseType;
};

// Writes the messages of one FIT file; file() wraps them in a header and CRC.
class FitMaker {
  public:
    // The header byte sets 0x40 for a definition, adds 0x20 when developer fields follow, and
    // keeps the local number in the low bits; local 1 with developer fields gives 0x61. The layout
    // is remembered so that later data messages of this local type are written to match it.
    FitMaker& define(std::uint8_t local, std::uint16_t global, std::vector<Field> fields,
                     bool bigEndian = false, std::vector<std::uint8_t> developerSizes = {}) {
        const bool developer = !developerSizes.empty();
        data_.push_back(static_cast<std::uint8_t>(0x40 | (developer ? 0x20 : 0) | local));
        data_.push_back(0);
        // The architecture byte: 0 for little-endian, 1 for big-endian. In threePoints() this is
        // byte 16 (14 header bytes, then the record header and the reserved byte), which
        // ByteOrderUnknown overwrites.
        data_.push_back(bigEndian ? 1 : 0);
        putInOrder(data_, global, 2, bigEndian);
        data_.push_back(static_cast<std::uint8_t>(fields.size()));
        for (const Field& field : fields) {
            data_.insert(data_.end(), {field.number, field.size, field.baseType});
        }
        if (developer) {
            // Developer fields follow as a count and triples of field number i, size and developer
            // data index 0.
            data_.push_back(static_cast<std::uint8_t>(developerSizes.size()));
            for (std::size_t i = 0; i < developerSizes.size(); ++i) {
                data_.insert(data_.end(), {static_cast<std::uint8_t>(i), developerSizes[i], 0});
            }
        }
        // A second definition for the same local number replaces the layout, so later data
        // messages follow the newest one.
        layouts_[local] = {std::move(fields), bigEndian, std::move(developerSizes)};
        return *this;
    }

    // A data message with a value for each field of its definition, in its
    // order; developer fields are filled with 0xAB.
    FitMaker& data(std::uint8_t local, const std::vector<std::uint64_t>& values) {
        // A normal data header is the local number alone, so its flag bits 0x80 and 0x40 stay
        // clear only for small locals.
        data_.push_back(local);
        return content(local, values);
    }

    // A data message whose header carries the last five bits of its time.
    FitMaker& compressed(std::uint8_t local, std::uint8_t timeOffset,
                         const std::vector<std::uint64_t>& values) {
        // 0x80 marks a compressed header, bits 5–6 hold the local type (so only locals 0 to 3
        // fit), and the low five bits hold the time; local 0 with offset 31 gives 0x9F.
        data_.push_back(static_cast<std::uint8_t>(0x80 | (local << 5) | (timeOffset & 0x1F)));
        return content(local, values);
    }

    // Appends bytes as given, with no layout to check them against.
    FitMaker& raw(const Bytes& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Writes the header size, a protocol byte, a 2-byte number, the data size and the ".FIT"
    // signature. Only a 14-byte header gets its own CRC over its first 12 bytes. An empty maker
    // with a 12-byte header gives 14 bytes: the header and the file CRC.
    Bytes file(std::size_t headerSize = 14) const {
        Bytes out;
        out.push_back(static_cast<std::uint8_t>(headerSize));
        out.push_back(0x20);
        putLe(out, 2132, 2);
        // The size counts only the messages, neither header nor CRC; SizeLeftZero zeros these four
        // bytes (4 to 7).
        putLe(out, data_.size(), 4);
        out.insert(out.end(), {'.', 'F', 'I', 'T'});
        if (headerSize == 14) {
            putLe(out, crcOf(out, 0, 12), 2);
        }
        out.insert(out.end(), data_.begin(), data_.end());
        // The file CRC covers the whole header, its own CRC included, and all messages.
        putLe(out, crcOf(out, 0, out.size()), 2);
        return out;
    }

  private:
    struct Layout {
        std::vector<Field> fields;
        bool bigEndian = false;
        std::vector<std::uint8_t> developerSizes;
    };

    FitMaker& content(std::uint8_t local, const std::vector<std::uint64_t>& values) {
        // at() throws for a local type never defined, so the UndefinedLocalType case patches a
        // header byte instead of calling data().
        const Layout& layout = layouts_.at(local);
        EXPECT_EQ(values.size(), layout.fields.size());
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            // Each value goes out in its layout's byte order, cut to its field's size.
            putInOrder(data_, values[i], layout.fields[i].size, layout.bigEndian);
        }
        for (const std::uint8_t size : layout.developerSizes) {
            // Developer fields are always 0xAB bytes; only their sizes let a reader step over
            // them.
            data_.insert(data_.end(), size, 0xAB);
        }
        return *this;
    }

    Bytes data_;
    std::map<std::uint8_t, Layout> layouts_;
};

// Added to FIT seconds in fitTime to give the seconds of a PointTime.
constexpr std::int64_t kFitEpoch = 631065600;

// 2019-02-17 06:26:44 UTC in FIT seconds.
constexpr std::uint32_t kStart = 1550384804 - kFitEpoch;

// 2^31 semicircles make 180 degrees: 1 degree is llround(11930464.71) = 11930465. A negative value
// goes through int32 so that it is stored as its two's complement.
std::uint64_t semicircles(double degrees) {
    return static_cast<std::uint32_t>(
        static_cast<std::int32_t>(std::llround(degrees * 2147483648.0 / 180.0)));
}

tracks::PointTime fitTime(std::uint32_t seconds) {
    return tracks::PointTime(std::chrono::seconds(seconds + kFitEpoch));
}

// An activity's file id message, and the plain record layout used below:
// timestamp, latitude, longitude, heart rate.
FitMaker activity() {
    // File type 4 marks the activity. The tests rely on the local numbers set here: 0 file id, 1
    // records, 2 events of timestamp, event and event type, and 3 laps with only a timestamp.
    FitMaker maker;
    maker.define(0, kFileId, {{0, 1, kEnum}, {4, 4, kUint32}}).data(0, {4, kStart});
    maker.define(1, kRecord, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {3, 1, kUint8}});
    maker.define(2, kEvent, {{253, 4, kUint32}, {0, 1, kEnum}, {1, 1, kEnum}});
    maker.define(3, kLap, {{253, 4, kUint32}});
    return maker;
}

// Every record added here has a heart rate of 120.
FitMaker& addRecord(FitMaker& maker, std::uint32_t time, double latitude, double longitude) {
    return maker.data(1, {time, semicircles(latitude), semicircles(longitude), 120});
}

// Written as the event and event type fields of local type 2.
constexpr std::uint64_t kTimer = 0;
constexpr std::uint64_t kStartType = 0;
constexpr std::uint64_t kStopAll = 4;

struct Read {
    ReadStatus status;
    CollectingSink sink;
};

Read readBytes(const Bytes& bytes) {
    Read read;
    // The name "ride.fit" is the one every expected message below begins with.
    read.status = readTrackFitBytes("ride.fit", bytes, read.sink);
    return read;
}

// The checks use EXPECT so the test goes on, and an empty result stands in for a missing track, so
// callers' size assertions fail instead of indexing past the end.
std::vector<tracks::TrackPoint> onlyTrack(const Read& read) {
    EXPECT_TRUE(read.status.ok()) << read.status.detail;
    EXPECT_EQ(read.sink.tracks.size(), 1u);
    return read.sink.tracks.empty() ? std::vector<tracks::TrackPoint>{}
                                    : read.sink.tracks[0].points;
}

class FitByteOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(FitByteOrderTest, RecordValuesAreScaledAndDeveloperFieldsSkipped) {
    // The parameter sets the byte order of every definition, and so of every value.
    const bool bigEndian = GetParam();
    FitMaker maker;
    maker.define(0, kFileId, {{0, 1, kEnum}}, bigEndian).data(0, {4});
    // Enhanced altitude and speed, a fractional cadence, a developer field of 3 bytes.
    maker.define(1, kRecord,
                 {{253, 4, kUint32},
                  {0, 4, kSint32},
                  {1, 4, kSint32},
                  {78, 4, kUint32},
                  {73, 4, kUint32},
                  {3, 1, kUint8},
                  {4, 1, kUint8},
                  {53, 1, kUint8},
                  {7, 2, kUint16},
                  {13, 1, kSint8}},
                 bigEndian, {3});
    // Enhanced altitude (12 + 500) * 5 = 2560 must come back as 12 m, and speed 8333 as 8.333 m/s,
    // times 3.6 in km/h. Field 53 with 64 adds half to cadence 88, giving 88.5. Temperature -5 is
    // cut to one byte.
    maker.data(1, {kStart, semicircles(-33.8567844), semicircles(151.2152967), (12 + 500) * 5, 8333,
                   151, 88, 64, 245, static_cast<std::uint8_t>(-5)});
    // The plain altitude and speed of older devices.
    maker.define(
        2, kRecord,
        {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}, {6, 2, kUint16}},
        bigEndian);
    // Plain altitude 2400 gives 2400 / 5 - 500 = -20 m, and speed 5000 gives 5 m/s = 18 km/h. This
    // layout has no heart rate field, so none is expected.
    maker.data(2, {kStart + 1, semicircles(-33.8568), semicircles(151.2153), 2400, 5000});

    // The second record only lines up if the reader skips the first record's 3 developer bytes.
    const std::vector<tracks::TrackPoint> points = onlyTrack(readBytes(maker.file()));
    ASSERT_EQ(points.size(), 2u);
    const tracks::TrackPoint& first = points[0];
    EXPECT_NEAR(first.latitude, -33.8567844, 1e-7);
    EXPECT_NEAR(first.longitude, 151.2152967, 1e-7);
    EXPECT_EQ(first.time, fitTime(kStart));
    EXPECT_DOUBLE_EQ(*first.elevation, 12);
    EXPECT_NEAR(*first.speedKmh, 8.333 * 3.6, 1e-9);
    EXPECT_EQ(first.heartRate, 151);
    EXPECT_DOUBLE_EQ(*first.cadence, 88.5);
    EXPECT_EQ(first.power, 245);
    EXPECT_EQ(first.temperature, -5);
    EXPECT_FALSE(first.startsSegment);
    const tracks::TrackPoint& second = points[1];
    EXPECT_EQ(second.time, fitTime(kStart + 1));
    EXPECT_DOUBLE_EQ(*second.elevation, -20);
    EXPECT_DOUBLE_EQ(*second.speedKmh, 18);
    EXPECT_FALSE(second.heartRate);
}

// Names the two instances by byte order instead of by index.
INSTANTIATE_TEST_SUITE_P(Fit, FitByteOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

// Each base type has its own invalid value: all ones for unsigned types, 0x7F for sint8 and
// 0x7FFFFFFF for sint32.
TEST(FitTest, InvalidValuesAreAbsentNeverZero) {
    FitMaker maker;
    maker.define(0, kRecord,
                 {{253, 4, kUint32},
                  {0, 4, kSint32},
                  {1, 4, kSint32},
                  {78, 4, kUint32},
                  {2, 2, kUint16},
                  {73, 4, kUint32},
                  {6, 2, kUint16},
                  {3, 1, kUint8},
                  {4, 1, kUint8},
                  {7, 2, kUint16},
                  {13, 1, kSint8}});
    // Every value here is invalid, yet the point is kept for its position.
    maker.data(0, {kStart, semicircles(47.5), semicircles(8.25), 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF,
                   0xFFFF, 0xFF, 0xFF, 0xFFFF, 0x7F});
    // An enhanced altitude of 858 993 km is no place either.
    maker.data(0, {kStart, semicircles(47.5), semicircles(8.25), 0xFFFFFFFE, 2600, 0xFFFFFFFF,
                   0xFFFF, 0xFF, 0xFF, 0xFFFF, 0x7F});
    // An invalid enhanced altitude leaves the plain one.
    maker.data(0, {kStart + 1, semicircles(47.5), semicircles(8.25), 0xFFFFFFFF, 2600, 0xFFFFFFFF,
                   0, 0, 0, 0, 0});
    // Records without a position: a latitude of 0x7FFFFFFF, and none at all.
    maker.data(0, {kStart + 2, 0x7FFFFFFF, semicircles(8.25), 0, 0, 0, 0, 0, 0, 0, 0});
    // This record and the one before, with the unsigned longitude below, are the three points
    // dropped. The first is the fourth record message, which gives the "record 4" of the warning.
    maker.data(0, {kStart + 3, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0});
    // A longitude typed unsigned, 337.5 degrees east, is no place.
    maker.define(1, kRecord, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kUint32}});
    maker.data(1, {kStart + 4, semicircles(47.5), 0xF0000000});

    const Read read = readBytes(maker.file());
    const std::vector<tracks::TrackPoint> points = onlyTrack(read);
    // The points kept are the three records with a position, in file order.
    ASSERT_EQ(points.size(), 3u);
    const tracks::TrackPoint& none = points[0];
    EXPECT_FALSE(none.elevation);
    EXPECT_FALSE(none.speedKmh);
    EXPECT_FALSE(none.heartRate);
    EXPECT_FALSE(none.cadence);
    EXPECT_FALSE(none.power);
    EXPECT_FALSE(none.temperature);
    // The out-of-range enhanced altitude leaves no elevation at all; its plain altitude of 2600 is
    // not used in its place.
    EXPECT_FALSE(points[1].elevation);
    // Zeros that are values stay values.
    const tracks::TrackPoint& zeros = points[2];
    // The plain altitude 2600 gives 2600 / 5 - 500 = 20 m.
    EXPECT_DOUBLE_EQ(*zeros.elevation, 20);
    EXPECT_EQ(zeros.speedKmh, 0);
    EXPECT_EQ(zeros.heartRate, 0);
    EXPECT_EQ(zeros.power, 0);
    EXPECT_EQ(zeros.temperature, 0);
    EXPECT_EQ(read.status.warning,
              "ride.fit, record 4: 3 points without a position were left out, the first here.");
}

TEST(FitTest, CompressedTimestampsCountFromTheLastFullOneAndRollOver) {
    FitMaker maker;
    maker.define(0, kRecord, {{0, 4, kSint32}, {1, 4, kSint32}});
    maker.define(1, kRecord, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}});
    // Clearing the low five bits and adding 30 makes the reference time end in 30 of 32.
    const std::uint32_t full = (kStart & ~0x1Fu) + 30;  // ends in 30 of 32
    maker.data(1, {full, semicircles(1), semicircles(1)});
    // Traced: offset 31 follows 30, so full + 1. Offset 2 is below 31, so the time rolls over:
    // full + 1 - 31 + 32 + 2 = full + 4. Offset 2 again stays at full + 4. Offset 1 rolls over
    // once more: full + 4 - 2 + 32 + 1 = full + 35.
    for (const std::uint8_t offset : {31, 2, 2, 1}) {
        maker.compressed(0, offset, {semicircles(1), semicircles(1)});
    }
    // A full timestamp sets the reference again.
    maker.data(1, {full + 100, semicircles(1), semicircles(1)});
    // full + 100 ends in 2 of 32 and full + 103 in 5, so offset 5 needs no rollover and gives full
    // + 103.
    maker.compressed(0, static_cast<std::uint8_t>((full + 103) & 0x1F),
                     {semicircles(1), semicircles(1)});

    const std::vector<tracks::TrackPoint> points = onlyTrack(readBytes(maker.file()));
    std::vector<std::optional<tracks::PointTime>> times;
    for (const tracks::TrackPoint& point : points) {
        times.push_back(point.time);
    }
    EXPECT_EQ(times, (std::vector<std::optional<tracks::PointTime>>{
                         fitTime(full), fitTime(full + 1), fitTime(full + 4), fitTime(full + 4),
                         fitTime(full + 35), fitTime(full + 100), fitTime(full + 103)}));
}

// Traced: the first start follows no stop, so point 1 starts nothing. The lap puts a start on
// point 2. The point written at the stop stays in its segment. The start after the stop puts a
// start on point 5, and the second start with no stop leaves point 6 as it is.
TEST(FitTest, APauseOrANewLapStartsASegment) {
    FitMaker maker = activity();
    maker.data(2, {kStart, kTimer, kStartType});
    addRecord(maker, kStart + 1, 46.1, 7.1);
    maker.data(3, {kStart + 1});  // a lap before the track's second point
    addRecord(maker, kStart + 2, 46.2, 7.2);
    addRecord(maker, kStart + 3, 46.3, 7.3);
    maker.data(2, {kStart + 4, kTimer, kStopAll});
    addRecord(maker, kStart + 4, 46.4, 7.4);  // written as the timer stopped
    // The timer starts again after a stop, so the next point starts a segment.
    maker.data(2, {kStart + 60, kTimer, kStartType});
    addRecord(maker, kStart + 61, 46.5, 7.5);
    // A start that follows no stop, and a lap at the end, start nothing.
    maker.data(2, {kStart + 62, kTimer, kStartType});
    addRecord(maker, kStart + 63, 46.6, 7.6);
    maker.data(3, {kStart + 63});

    const std::vector<tracks::TrackPoint> points = onlyTrack(readBytes(maker.file()));
    std::vector<bool> starts;
    for (const tracks::TrackPoint& point : points) {
        starts.push_back(point.startsSegment);
    }
    EXPECT_EQ(starts, (std::vector<bool>{false, true, false, false, true, false}));
}

// Three files are chained: an activity with a 14-byte header, a settings file whose file type is
// not the activity's 4, and a second activity. The settings file's record gives no track and
// raises no warning.
TEST(FitTest, ChainedFilesGiveATrackForEachActivity) {
    FitMaker first = activity();
    addRecord(first, kStart, 46.1, 7.1);
    addRecord(first, kStart + 1, 46.2, 7.2);
    // The local time, an hour ahead of UTC, names the track.
    first.define(4, kActivity, {{253, 4, kUint32}, {5, 4, kUint32}});
    // The second field runs an hour ahead of the timestamp, and the track's name follows it.
    first.data(4, {kStart + 2, kStart + 2 + 3600});
    FitMaker settings;
    settings.define(0, kFileId, {{0, 1, kEnum}}).data(0, {2});
    settings.define(1, kRecord, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}});
    settings.data(1, {kStart, semicircles(10), semicircles(10)});
    FitMaker second = activity();
    // The second activity has no activity message, so its name comes from its first point's time,
    // one day after kStart.
    addRecord(second, kStart + 86400, 47.1, 8.1);

    Bytes bytes = first.file(14);
    for (const Bytes& next : {settings.file(12), second.file(12)}) {
        bytes.insert(bytes.end(), next.begin(), next.end());
    }
    const Read read = readBytes(bytes);
    ASSERT_TRUE(read.status.ok()) << read.status.detail;
    EXPECT_EQ(read.status.warning, "");
    ASSERT_EQ(read.sink.tracks.size(), 2u);
    // Each track taken from the chain is ended once.
    EXPECT_EQ(read.sink.ended, 2);
    EXPECT_EQ(read.sink.tracks[0].name, "2019-02-17 07:26");
    EXPECT_EQ(read.sink.tracks[0].points.size(), 2u);
    EXPECT_EQ(read.sink.tracks[1].name, "2019-02-18 06:26");
    ASSERT_EQ(read.sink.tracks[1].points.size(), 1u);
    EXPECT_NEAR(read.sink.tracks[1].points[0].latitude, 47.1, 1e-7);
}

// No layout here has a timestamp, so the name comes from the session's sport, field 5 with value
// 2.
TEST(FitTest, AnActivityWithoutTimesIsNamedAfterItsSport) {
    FitMaker maker;
    maker.define(0, kFileId, {{0, 1, kEnum}}).data(0, {4});
    maker.define(1, kRecord, {{0, 4, kSint32}, {1, 4, kSint32}});
    maker.data(1, {semicircles(46), semicircles(7)});
    maker.define(2, kSession, {{5, 1, kEnum}}).data(2, {2});

    const Read read = readBytes(maker.file());
    ASSERT_EQ(onlyTrack(read).size(), 1u);
    EXPECT_EQ(read.sink.tracks[0].name, "Cycling");
    EXPECT_FALSE(read.sink.tracks[0].points[0].time);
}

// Three records of 14 bytes, the last messages before the CRC (the last starts at byte 102).
Bytes threePoints() {
    // The messages take 14 header bytes, then 12 and 6 for the file id, 18 for the record
    // definition, 15 for the event and 9 for the lap. That puts the records at 74, 88 and 102, the
    // CRC at 116 and the end at 118.
    FitMaker maker = activity();
    for (std::uint32_t i = 0; i < 3; ++i) {
        addRecord(maker, kStart + i, 46 + i * 0.01, 7);
    }
    return maker.file();
}

// A case where nothing was read (points 0) compares its text with the whole detail; any other case
// looks for it inside the warning.
struct DamagedCase {
    const char* name;
    // Spoils the file of threePoints().
    void (*spoil)(Bytes&);
    // The expected kind: Ok for files that still gave points, Damaged for those that gave none.
    ReadStatus::Kind kind;
    // How many points the damaged file must still give.
    std::size_t points;
    const char* said;  // in the warning, or the detail when nothing was read
};

// Lets the test framework print a case by its name instead of its bytes.
void PrintTo(const DamagedCase& damaged, std::ostream* out) {
    *out << damaged.name;
}

// Removing the CRC and 5 bytes leaves 9 of the last record's 14. The byte just before the CRC is
// the last record's heart rate, and byte 1 lies in the header that its own CRC covers. Byte 102 is
// the last record's header. Cutting at 40 ends the file inside the record definition (32 to 50),
// and byte 16 is the file id definition's architecture.
const DamagedCase kDamagedCases[] = {
    {"CutInTheLastRecord", [](Bytes& b) { b.resize(b.size() - 2 - 5); }, ReadStatus::Kind::Ok, 2,
     "ride.fit is cut short: the points before the cut were read."},
    {"CutBeforeTheChecksum", [](Bytes& b) { b.resize(b.size() - 2); }, ReadStatus::Kind::Ok, 3,
     "ride.fit is cut short"},
    // A writer that stopped before it could tell the size of its data.
    {"SizeLeftZero", [](Bytes& b) { b[4] = b[5] = b[6] = b[7] = 0; }, ReadStatus::Kind::Ok, 3,
     "ride.fit is cut short"},
    {"ValueChanged", [](Bytes& b) { b[b.size() - 3] ^= 0x10; }, ReadStatus::Kind::Ok, 3,
     "ride.fit fails its checksum: its points were read as they are, but some of them may be "
     "wrong."},
    {"HeaderChanged", [](Bytes& b) { b[1] ^= 0x01; }, ReadStatus::Kind::Ok, 3,
     "ride.fit fails its checksum"},
    // The last record's header names a local type nothing defined.
    {"UndefinedLocalType", [](Bytes& b) { b[b.size() - 2 - 14] = 0x09; }, ReadStatus::Kind::Ok, 2,
     "ride.fit is damaged at byte 102: a data message of local type 9 comes before any "
     "definition of that type: the points before it were read."},
    {"CutBeforeAnyRecord", [](Bytes& b) { b.resize(40); }, ReadStatus::Kind::Damaged, 0,
     "ride.fit is cut short before the first point with a position."},
    {"ByteOrderUnknown", [](Bytes& b) { b[16] = 7; }, ReadStatus::Kind::Damaged, 0,
     "ride.fit is damaged at byte 14: a definition message gives the byte order 7, neither 0 "
     "(little-endian) nor 1 (big-endian)."},
};

class FitDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

// The spoiled threePoints() file must still end in the expected status, points and message.
TEST_P(FitDamagedTest, KeepsThePointsReadWholeAndTellsWhy) {
    const DamagedCase& damaged = GetParam();
    Bytes bytes = threePoints();
    damaged.spoil(bytes);
    const Read read = readBytes(bytes);
    EXPECT_EQ(read.status.kind, damaged.kind) << read.status.detail;
    // With no points, the message is the whole detail and no track may be opened.
    if (damaged.points == 0) {
        EXPECT_EQ(read.status.detail, damaged.said);
        EXPECT_TRUE(read.sink.tracks.empty());
        return;
    }
    EXPECT_NE(read.status.warning.find(damaged.said), std::string::npos) << read.status.warning;
    ASSERT_EQ(read.sink.tracks.size(), 1u);
    // A damaged file still ends its one track.
    EXPECT_EQ(read.sink.ended, 1);
    EXPECT_EQ(read.sink.tracks[0].points.size(), damaged.points);
}

INSTANTIATE_TEST_SUITE_P(Fit, FitDamagedTest, ::testing::ValuesIn(kDamagedCases),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FitTest, FilesThatAreNoActivityWithPositionsAreUnusable) {
    FitMaker course;
    // File type 6 must be refused as a course file even though its record has a position.
    course.define(0, kFileId, {{0, 1, kEnum}}).data(0, {6});
    course.define(1, kRecord, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}});
    course.data(1, {kStart, semicircles(46), semicircles(7)});
    FitMaker indoor;
    indoor.define(0, kFileId, {{0, 1, kEnum}}).data(0, {4});
    // This activity's record has a timestamp and field 7 but no position.
    indoor.define(1, kRecord, {{253, 4, kUint32}, {7, 2, kUint16}}).data(1, {kStart, 200});
    const std::string gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\"></gpx>";
    Bytes headerOnly = indoor.file(12);
    // Byte 8 is the first byte of the ".FIT" signature.
    headerOnly[8] = 'x';

    const std::pair<Bytes, std::string> cases[] = {
        {course.file(),
         "ride.fit is a FIT course file, not an activity: only activities are read "
         "as tracks."},
        {indoor.file(), "ride.fit holds no track with positions (an indoor activity?)."},
        {Bytes(gpx.begin(), gpx.end()), "ride.fit is not a FIT file."},
        {headerOnly, "ride.fit is not a FIT file."},
        {Bytes{}, "ride.fit is not a FIT file."},
    };
    for (const auto& [bytes, detail] : cases) {
        const Read read = readBytes(bytes);
        EXPECT_EQ(read.status.kind, ReadStatus::Kind::Unusable);
        EXPECT_EQ(read.status.detail, detail);
        EXPECT_TRUE(read.sink.tracks.empty());
    }
}

// The answer comes from the bytes alone: a full file and a bare 12-byte header pass, while 11
// bytes or a header size of 13 do not.
TEST(FitTest, LooksLikeFitByItsHeaderWhateverItsName) {
    Bytes fit = threePoints();
    EXPECT_TRUE(looksLikeFit(fit));
    EXPECT_TRUE(looksLikeFit(FitMaker().file(12)));
    EXPECT_FALSE(looksLikeFit(Bytes(fit.begin(), fit.begin() + 11)));
    fit[0] = 13;
    EXPECT_FALSE(looksLikeFit(fit));
}

TEST(FitTest, ReadsAFileOrTellsItIsMissing) {
    TempDir dir;
    const Bytes bytes = threePoints();
    // A name with spaces and a capital extension is still read as FIT.
    const std::string path = dir.write("Morning Ride.FIT", std::string(bytes.begin(), bytes.end()));
    CollectingSink sink;
    const ReadStatus status = readTrackFit(path, sink);
    ASSERT_TRUE(status.ok()) << status.detail;
    ASSERT_EQ(sink.tracks.size(), 1u);
    // threePoints() has no activity message, so the name follows the first point's time.
    EXPECT_EQ(sink.tracks[0].name, "2019-02-17 06:26");
    EXPECT_EQ(sink.tracks[0].points.size(), 3u);

    // A path with no file behind it gives Missing, and its detail names that path.
    const ReadStatus missing = readTrackFit(dir.file("none.fit"), sink);
    EXPECT_EQ(missing.kind, ReadStatus::Kind::Missing);
    EXPECT_EQ(missing.detail, dir.file("none.fit") + " does not exist.");
}

}  // namespace
}  // namespace tramor::files
