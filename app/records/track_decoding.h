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

// How far a position of the serial logger dump may lie from the same point of
// the track image, in metres: the dump keeps earth-centred coordinates in
// whole metres (up to 0.87 m off the place measured), the image keeps the place
// to 1e-5 degrees (up to 0.8 m off), and the dump's position is shown to 1e-5
// degrees once more (up to 0.8 m). The dump carries no heart rate either.
inline constexpr double kLoggerDumpPositionErrorM = 2.5;

// Decodes `length` bytes of a serial logger dump at the start of `deviceBuffer`;
// tracks that do not fit are counted in the store's leftOut.
void decodeLoggerDump(std::span<const std::uint8_t> deviceBuffer, std::uint32_t length,
                      const TrackDecodeOptions& options, tracks::TrackWorkspace& store);

}  // namespace tramor::records
