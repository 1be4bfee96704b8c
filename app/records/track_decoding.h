#pragma once

#include <cstdint>
#include <optional>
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

struct TrackDecodeResult {
    // Whether the heart-rate chart applies: set by a decode that touched the
    // heart-rate check box, empty when it was left alone.
    std::optional<bool> heartRate;
};

// Decodes the track region image (index page and point pages) at the start of
// `deviceBuffer` into the store.
TrackDecodeResult decodeTrackImage(std::span<const std::uint8_t> deviceBuffer,
                                   const TrackDecodeOptions& options,
                                   tracks::TrackWorkspace& store);

// Decodes `length` bytes of a serial logger dump at the start of `deviceBuffer`.
TrackDecodeResult decodeLoggerDump(std::span<const std::uint8_t> deviceBuffer, std::uint32_t length,
                                   const TrackDecodeOptions& options,
                                   tracks::TrackWorkspace& store);

}  // namespace tramor::records
