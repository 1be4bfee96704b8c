#pragma once

#include <cstdint>

#include "form/clock.h"
#include "form/controls.h"
#include "usb/bridge_entry_points.h"

namespace tramor::usb {

// The device's flash map.
inline constexpr std::uint32_t kDeviceInfoAddress = 0x301000;
inline constexpr std::uint32_t kLinkProbeAddress = 0x310000;
inline constexpr std::uint32_t kLinkProbeLength = 512;
inline constexpr std::uint32_t kPoiRegionAddress = 0x320000;
inline constexpr std::uint32_t kPoiRegionLength = 0x10000;
inline constexpr std::uint32_t kPlanRegionAddress = 0x340000;
inline constexpr std::uint32_t kTrackRegionAddress = 0x370000;
inline constexpr std::uint32_t kTrackRegionLength = 0x80000;

// The plan region is twice as long on a multi-plan (format 2) device.
inline std::uint32_t planRegionLength(int planFormatVersion) {
    return planFormatVersion == 2 ? 0x20000 : 0x10000;
}

// Pauses after every chunk, in milliseconds.
inline constexpr int kTrackDownloadPause = 50;
inline constexpr int kPlanPoiDownloadPause = 200;
inline constexpr int kPlanPoiUploadPause = 100;

// What a flash transfer works with.
struct FlashPort {
    const BridgeEntryPoints& bridge;
    form::Clock& clock;
    form::ProgressBar& progress;
    form::Timer& timerCheck;
};

// Reads `length` bytes of flash from `address` in chunks of 0x4000 bytes,
// pausing `pause` ms after each and moving the progress bar. The presence
// monitor is held off meanwhile; on failure it stays off for the caller's
// failure path, and what was read stays in `destination`.
bool readFlashRegion(const FlashPort& port, std::uint32_t address, std::uint8_t* destination,
                     int pause, std::uint32_t length);
// Writes likewise, erasing each 64 KiB block before its first chunk.
bool writeFlashRegion(const FlashPort& port, std::uint32_t address, const std::uint8_t* source,
                      int pause, std::uint32_t length);

}  // namespace tramor::usb
