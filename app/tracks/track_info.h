#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tramor::tracks {

inline constexpr std::size_t kTrackInfoSize = 66;
inline constexpr std::size_t kMaxTracks = 64;
inline constexpr std::size_t kTrackInfoTableSize = kTrackInfoSize * kMaxTracks;  // 4224
inline constexpr std::size_t kMaxTrackNameLength = 20;                           // UTF-16 units
inline constexpr std::int32_t kDefaultTrackColour = 255;                         // pure red
inline constexpr std::uint8_t kHeartRateTrackKind = 2;

// Track records keep a colour as 0x00BBGGRR, the library and the pages as
// 0xRRGGBB: the same swap turns one into the other both ways.
constexpr std::int32_t swapRedAndBlue(std::int32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Book-keeping of one track. Its 66-byte little-endian form (see toBytes) is
// the head of the native track file, so the layout never changes.
struct TrackInfo {
    std::uint8_t kind = 0;  // kHeartRateTrackKind: the track carries heart rate
    std::uint8_t version = 0;
    std::u16string name;  // at most kMaxTrackNameLength units
    double distanceKm = 0;
    std::int32_t pointCount = 0;
    std::int32_t colour = 0;  // 0x00BBGGRR
    std::uint16_t firstRow = 0;
    std::uint32_t durationSeconds = 0;

    // Keeps at most the first 20 characters of `utf8Name`.
    void setName(const std::string& utf8Name);
    std::string nameUtf8() const;

    void toBytes(std::span<std::uint8_t, kTrackInfoSize> out) const;
    static TrackInfo fromBytes(std::span<const std::uint8_t, kTrackInfoSize> in);

    bool operator==(const TrackInfo&) const = default;
};

using TrackInfoTable = std::array<TrackInfo, kMaxTracks>;

std::array<std::uint8_t, kTrackInfoTableSize> toBytes(const TrackInfoTable& table);
TrackInfoTable trackInfoTableFromBytes(std::span<const std::uint8_t, kTrackInfoTableSize> in);

}  // namespace tramor::tracks
