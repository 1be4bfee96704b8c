#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tramor::form {

inline constexpr std::size_t kDeviceBufferSize = 1048576;

// The parts of ProcessState::linkState.
inline constexpr std::uint8_t kConnected = 0x80;
inline constexpr std::uint8_t kLinkKind = 0x0F;
inline constexpr std::uint8_t kSerialLink = 0x01;
inline constexpr std::uint8_t kFlashLink = 0x02;
inline constexpr std::uint8_t kDriveLink = 0x03;
inline constexpr std::size_t kDeviceInfoSize = 122;

// State shared by the whole program for the length of a run.
struct ProcessState {
    std::string programVersion = "1.8.4";
    std::string serialPortName;
    // Bit 7: a device is connected and usable. Low nibble: 1 serial port,
    // 2 USB flash through the bridge, 3 removable drive.
    std::uint8_t linkState = 0x01;
    std::int32_t internetOnline = 1;
    std::int32_t worldMapSite = 1;
    std::int32_t calibrationAvailable = 0;
    std::int32_t timeZoneHours = 0;
    std::string decimalSeparator = ".";
    std::string startDirectory;
    std::int32_t monitorTicks = 0;
    // Every device image passes through this one buffer.
    std::vector<std::uint8_t> DeviceBuffer = std::vector<std::uint8_t>(kDeviceBufferSize, 0);
    std::uint32_t deviceDataLength = 0;
    // The device information block; its first little-endian word is the plan format.
    std::array<std::uint8_t, kDeviceInfoSize> deviceInfo{};
    std::string driveRoot;
    std::string trackPageHtml;
    std::string planPageHtml;
    std::string poiPageHtml;
};

}  // namespace tramor::form
