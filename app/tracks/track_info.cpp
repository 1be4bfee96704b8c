/*
 * Converts a TrackInfo to and from its fixed 66-byte little-endian record, and a table of 64 such
 * records to and from one 4224-byte block. Names are kept as UTF-16 and converted to and from
 * UTF-8. Each field sits at a fixed offset, and the distance is stored as the raw 64-bit pattern
 * of the double. The table functions only place record t at byte t * 66 and hand each slice to the
 * single-record pair.
 */
#include "tracks/track_info.h"

#include <bit>
#include <cstring>

#include "form/bytes.h"
#include "form/utf.h"

namespace tramor::tracks {

namespace {

// The name field spans bytes 2 to 43, which is room for 21 UTF-16 units, one more than a name may
// hold, so a written name always ends in a zero unit.
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameBytes = 42;
constexpr std::size_t kDistanceOffset = 44;
constexpr std::size_t kPointCountOffset = 52;
constexpr std::size_t kColourOffset = 56;
constexpr std::size_t kFirstRowOffset = 60;
constexpr std::size_t kDurationOffset = 62;

}  // namespace

void TrackInfo::setName(const std::string& utf8Name) {
    name = form::truncatedUtf16(utf8Name, kMaxTrackNameLength);
}

std::string TrackInfo::nameUtf8() const {
    return form::utf16ToUtf8(name);
}

void TrackInfo::toBytes(std::span<std::uint8_t, kTrackInfoSize> out) const {
    // Zeroing first leaves every unused name unit at 0, and fromBytes stops reading the name
    // there.
    std::memset(out.data(), 0, out.size());
    using form::writeLe;
    out[0] = kind;
    out[1] = version;
    const std::size_t units = std::min(name.size(), kMaxTrackNameLength);
    for (std::size_t i = 0; i < units; ++i) {
        writeLe<std::uint16_t>(out, kNameOffset + 2 * i, name[i]);
    }
    writeLe<std::uint64_t>(out, kDistanceOffset, std::bit_cast<std::uint64_t>(distanceKm));
    writeLe<std::uint32_t>(out, kPointCountOffset, static_cast<std::uint32_t>(pointCount));
    writeLe<std::uint32_t>(out, kColourOffset, static_cast<std::uint32_t>(colour));
    writeLe<std::uint16_t>(out, kFirstRowOffset, firstRow);
    writeLe<std::uint32_t>(out, kDurationOffset, durationSeconds);
}

TrackInfo TrackInfo::fromBytes(std::span<const std::uint8_t, kTrackInfoSize> in) {
    using form::readLe;
    TrackInfo info;
    info.kind = in[0];
    info.version = in[1];
    for (std::size_t i = 0; i < kNameBytes / 2; ++i) {
        const auto unit = readLe<std::uint16_t>(in, kNameOffset + 2 * i);
        // A name ends at its first zero unit or after 20 units, whichever comes first, so a record
        // read from a file never yields a name longer than setName allows.
        if (unit == 0 || i == kMaxTrackNameLength) {
            break;
        }
        info.name += static_cast<char16_t>(unit);
    }
    info.distanceKm = std::bit_cast<double>(readLe<std::uint64_t>(in, kDistanceOffset));
    // Read back through uint32, a negative count or colour that toBytes wrote comes back
    // unchanged.
    info.pointCount = static_cast<std::int32_t>(readLe<std::uint32_t>(in, kPointCountOffset));
    info.colour = static_cast<std::int32_t>(readLe<std::uint32_t>(in, kColourOffset));
    info.firstRow = readLe<std::uint16_t>(in, kFirstRowOffset);
    info.durationSeconds = readLe<std::uint32_t>(in, kDurationOffset);
    return info;
}

std::array<std::uint8_t, kTrackInfoTableSize> toBytes(const TrackInfoTable& table) {
    std::array<std::uint8_t, kTrackInfoTableSize> bytes{};
    for (std::size_t t = 0; t < kMaxTracks; ++t) {
        table[t].toBytes(std::span<std::uint8_t, kTrackInfoSize>(bytes.data() + t * kTrackInfoSize,
                                                                 kTrackInfoSize));
    }
    return bytes;
}

TrackInfoTable trackInfoTableFromBytes(std::span<const std::uint8_t, kTrackInfoTableSize> in) {
    TrackInfoTable table;
    for (std::size_t t = 0; t < kMaxTracks; ++t) {
        // Record t starts at byte t * 66; for example, record 2 starts at byte 132.
        table[t] = TrackInfo::fromBytes(in.subspan(t * kTrackInfoSize).first<kTrackInfoSize>());
    }
    return table;
}

}  // namespace tramor::tracks
