#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tracks/track_workspace.h"

namespace tramor::records {

inline constexpr std::uint32_t kTrackRegionAddress = 0x370000;
inline constexpr std::uint32_t kTrackRegionSize = 0x80000;
inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::size_t kSlotsPerPage = 204;
inline constexpr std::size_t kRecordSize = 20;

struct TrackDecodeOptions {
    int timeZoneHours = 0;
    std::string_view decimalSeparator = ".";
};

// Decodes the track region image (index page and point pages) at the start of
// `deviceBuffer` into the store; tracks that do not fit are counted in its leftOut.
void decodeTrackImage(std::span<const std::uint8_t> deviceBuffer, const TrackDecodeOptions& options,
                      tracks::TrackWorkspace& store);

// Decodes `length` bytes of a serial logger dump at the start of `deviceBuffer`;
// tracks that do not fit are counted in the store's leftOut.
void decodeLoggerDump(std::span<const std::uint8_t> deviceBuffer, std::uint32_t length,
                      const TrackDecodeOptions& options, tracks::TrackWorkspace& store);

}  // namespace tramor::records
