/*
 * Packs a track's points into a compact byte blob and unpacks them again. A blob is a format byte,
 * a varint point count, then for each point a flags byte and the zigzag varint difference of each
 * present value from the last value of its kind. encodePoints and decodePoints both carry a
 * Previous of running last values, advanced by DeltaWriter and by Reader::delta, so both sides
 * must visit the fields in the same order. Decoding refuses an unknown format, a count the blob is
 * too short for, a point cut short and trailing bytes. blobHash folds a blob's bytes into a 64-bit
 * number.
 */
#include "library/point_blob.h"

#include <algorithm>
#include <cmath>

namespace tramor::library {

namespace {

using namespace std::chrono;

// Times are kept in whole seconds, or in milliseconds when a point has parts
// of a second: most tracks keep the smaller form, and the blob of a track
// kept before milliseconds were is the same, so its copies are still found.
constexpr std::uint8_t kSecondsFormat = 1;
constexpr std::uint8_t kMillisecondsFormat = 2;

// Degrees are kept as millionths: 47.123456789 becomes llround(47123456.789) = 47123457, which
// decodes to 47.123457.
constexpr double kDegreeUnits = 1e6;
constexpr double kElevationUnits = 10;            // per metre
// A speed of 36 km/h is kept as 36 × 1e6 / 3600 = 10000 units, i.e. 10 metres per second.
constexpr double kSpeedUnitsPerKmh = 1e6 / 3600;  // millimetres per second
constexpr std::uint8_t kHasTime = 1;
constexpr std::uint8_t kHasElevation = 2;
constexpr std::uint8_t kHasSpeed = 4;
constexpr std::uint8_t kHasHeartRate = 8;
constexpr std::uint8_t kHasCadence = 16;
constexpr std::uint8_t kHasPower = 32;
constexpr std::uint8_t kHasTemperature = 64;
// The recording stopped before this point: it starts a segment.
constexpr std::uint8_t kStartsSegment = 128;
constexpr double kTemperatureUnits = 10;  // per degree

// Maps signed values to unsigned ones so that small magnitudes stay small: 0, -1, 1, -2 become 0,
// 1, 2, 3. The arithmetic shift by 63 gives all ones for a negative value and zero otherwise.
std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The inverse of zigzag: 3 gives 1 xor -1 = -2, and 2 gives 1.
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Sums and products in two's complement, so that a damaged blob cannot overflow.
std::int64_t wrapping(std::int64_t value, std::uint64_t add) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + add);
}

// Used to turn a stored time back into milliseconds without signed overflow on a damaged blob.
std::int64_t wrappingProduct(std::int64_t value, std::int64_t factor) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) *
                                     static_cast<std::uint64_t>(factor));
}

// Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300 is
// written as 0xAC 0x02.
void putVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Each value is coded against the last one of its kind.
class DeltaWriter {
  public:
    explicit DeltaWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::int64_t& previous, std::int64_t value) {
        // With previous 100 and value 97 the difference is -3, zigzag 5, one byte. The subtraction
        // wraps, so any pair of values can be written.
        putVarint(out_, zigzag(wrapping(value, -static_cast<std::uint64_t>(previous))));
        previous = value;
    }

  private:
    std::vector<std::uint8_t>& out_;
};

// Walks a blob from its start. Each read advances the offset and returns nothing once the bytes
// run out.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Reads at most ten bytes, for shifts 0 to 63. The blob ending mid-number, or a tenth byte
    // that still has its high bit set, gives nullopt. Bits past 64 in that tenth byte are lost to
    // the shift.
    std::optional<std::uint64_t> varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= bytes_.size()) {
                return std::nullopt;
            }
            const std::uint8_t byte = bytes_[at_++];
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }
    std::optional<std::uint8_t> byte() {
        return at_ < bytes_.size() ? std::optional<std::uint8_t>(bytes_[at_++]) : std::nullopt;
    }
    // The next value of a kind, from the last one; false when the blob ends.
    bool delta(std::int64_t& previous) {
        const auto value = varint();
        if (!value) {
            return false;
        }
        // Adds the decoded signed difference with wrapping, which undoes DeltaWriter::put exactly.
        previous = wrapping(previous, static_cast<std::uint64_t>(unzigzag(*value)));
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t offset() const { return at_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// All fields start at zero, so the first point's values are written as their full size. A field
// that a point lacks keeps its last value, so the next point that has it is coded against the last
// point that did.
struct Previous {
    std::int64_t time = 0;
    std::int64_t latitude = 0;
    std::int64_t longitude = 0;
    std::int64_t elevation = 0;
    std::int64_t speed = 0;
    std::int64_t heartRate = 0;
    std::int64_t cadence = 0;
    std::int64_t power = 0;
    std::int64_t temperature = 0;
};

// The flags byte tells the decoder which optional values follow. Latitude and longitude always
// follow.
std::uint8_t flagsOf(const tracks::TrackPoint& point) {
    return static_cast<std::uint8_t>(
        (point.time ? kHasTime : 0) | (point.elevation ? kHasElevation : 0) |
        (point.speedKmh ? kHasSpeed : 0) | (point.heartRate ? kHasHeartRate : 0) |
        (point.cadence ? kHasCadence : 0) | (point.power ? kHasPower : 0) |
        (point.temperature ? kHasTemperature : 0) | (point.startsSegment ? kStartsSegment : 0));
}

// Also true for no points or for points without times; those blobs get the seconds format.
bool inWholeSeconds(std::span<const tracks::TrackPoint> points) {
    return std::ranges::all_of(points, [](const tracks::TrackPoint& point) {
        return !point.time || point.time->time_since_epoch() % seconds{1} == milliseconds{0};
    });
}

// The milliseconds of one unit of time of a blob of the format.
std::int64_t timeUnitOf(std::uint8_t format) {
    return format == kSecondsFormat ? 1000 : 1;
}

void encodePoint(const tracks::TrackPoint& point, std::int64_t timeUnit, Previous& previous,
                 DeltaWriter& writer, std::vector<std::uint8_t>& out) {
    const std::uint8_t flags = flagsOf(point);
    out.push_back(flags);
    if (point.time) {
        // In the seconds format the count is divided by 1000, which inWholeSeconds makes exact.
        // The writes must stay in decodePoint's order of reads: time, latitude, longitude,
        // elevation, speed, heart rate, cadence, power, temperature.
        writer.put(previous.time, point.time->time_since_epoch().count() / timeUnit);
    }
    writer.put(previous.latitude, std::llround(point.latitude * kDegreeUnits));
    writer.put(previous.longitude, std::llround(point.longitude * kDegreeUnits));
    if (point.elevation) {
        writer.put(previous.elevation, std::llround(*point.elevation * kElevationUnits));
    }
    if (point.speedKmh) {
        writer.put(previous.speed, std::llround(*point.speedKmh * kSpeedUnitsPerKmh));
    }
    if (point.heartRate) {
        writer.put(previous.heartRate, std::llround(*point.heartRate));
    }
    if (point.cadence) {
        writer.put(previous.cadence, std::llround(*point.cadence));
    }
    if (point.power) {
        writer.put(previous.power, std::llround(*point.power));
    }
    if (point.temperature) {
        writer.put(previous.temperature, std::llround(*point.temperature * kTemperatureUnits));
    }
}

// Reads one point; false when the blob ends inside it.
bool decodePoint(Reader& reader, std::int64_t timeUnit, Previous& previous,
                 tracks::TrackPoint& point) {
    const auto flags = reader.byte();
    if (!flags) {
        return false;
    }
    point.startsSegment = (*flags & kStartsSegment) != 0;
    if ((*flags & kHasTime) != 0) {
        if (!reader.delta(previous.time)) {
            return false;
        }
        // previous.time is in units of the format; in the seconds format 1700000000 becomes
        // 1700000000000 milliseconds.
        point.time = tracks::PointTime{milliseconds{wrappingProduct(previous.time, timeUnit)}};
    }
    if (!reader.delta(previous.latitude) || !reader.delta(previous.longitude)) {
        return false;
    }
    point.latitude = static_cast<double>(previous.latitude) / kDegreeUnits;
    point.longitude = static_cast<double>(previous.longitude) / kDegreeUnits;
    // Leaves the value empty when its flag is clear. Otherwise it reads the next difference and
    // scales it, so elevation units of 1234 become 123.4 metres.
    const auto optionalValue = [&reader](std::uint8_t flag, std::uint8_t has, std::int64_t& last,
                                         double units, std::optional<double>& value) {
        if ((flag & has) == 0) {
            return true;
        }
        if (!reader.delta(last)) {
            return false;
        }
        value = static_cast<double>(last) / units;
        return true;
    };
    return optionalValue(*flags, kHasElevation, previous.elevation, kElevationUnits,
                         point.elevation) &&
           optionalValue(*flags, kHasSpeed, previous.speed, kSpeedUnitsPerKmh, point.speedKmh) &&
           optionalValue(*flags, kHasHeartRate, previous.heartRate, 1, point.heartRate) &&
           optionalValue(*flags, kHasCadence, previous.cadence, 1, point.cadence) &&
           optionalValue(*flags, kHasPower, previous.power, 1, point.power) &&
           optionalValue(*flags, kHasTemperature, previous.temperature, kTemperatureUnits,
                         point.temperature);
}

}  // namespace

std::vector<std::uint8_t> encodePoints(std::span<const tracks::TrackPoint> points) {
    std::vector<std::uint8_t> out;
    // Only a capacity guess of ten bytes per point plus the header; the vector grows past it when
    // needed.
    out.reserve(points.size() * 10 + 16);
    const std::uint8_t format = inWholeSeconds(points) ? kSecondsFormat : kMillisecondsFormat;
    out.push_back(format);
    putVarint(out, points.size());
    Previous previous;
    DeltaWriter writer(out);
    for (const tracks::TrackPoint& point : points) {
        encodePoint(point, timeUnitOf(format), previous, writer, out);
    }
    return out;
}

std::optional<std::vector<tracks::TrackPoint>> decodePoints(std::span<const std::uint8_t> blob,
                                                            std::string& error) {
    Reader reader(blob);
    const auto format = reader.byte();
    if (format != kSecondsFormat && format != kMillisecondsFormat) {
        error = "the points are kept in an unknown form";
        return std::nullopt;
    }
    const auto count = reader.varint();
    // Every point takes at least three bytes, which bounds a damaged count.
    if (!count || *count > blob.size() / 3) {
        error = "the point count is damaged";
        return std::nullopt;
    }
    std::vector<tracks::TrackPoint> points(*count);
    Previous previous;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The message numbers points from 1 and gives the offset where reading stopped.
        if (!decodePoint(reader, timeUnitOf(*format), previous, points[i])) {
            error = "point " + std::to_string(i + 1) + " is damaged (byte " +
                    std::to_string(reader.offset()) + ")";
            return std::nullopt;
        }
    }
    // A blob with bytes left after the counted points is refused rather than cut short.
    if (!reader.atEnd()) {
        error = "the points are followed by " + std::to_string(blob.size() - reader.offset()) +
                " unknown bytes";
        return std::nullopt;
    }
    return points;
}

std::uint64_t blobHash(std::span<const std::uint8_t> blob) {
    // Each byte is xored in and then multiplied, with unsigned wrapping. An empty blob returns the
    // starting value.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : blob) {
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace tramor::library
