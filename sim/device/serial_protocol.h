#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tramor::sim {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kStartRequest = 'C';
inline constexpr std::size_t kBlockData = 1024;

// CRC-16 of XMODEM's "C" mode (CCITT polynomial 0x1021, start 0).
std::uint16_t crc16Xmodem(std::span<const std::uint8_t> data);

// The 1029-byte block the device sends: STX, number, complement, 1024 data
// bytes (padded with 0x1A), CRC-16 high byte first.
std::vector<std::uint8_t> deviceBlock(std::uint8_t number, std::span<const std::uint8_t> data);

// What a "$POEM" sentence asks of the device.
enum class SentenceKind {
    DownloadTracks,  // $POEM12,14
    DownloadPlan,    // $POEM12,12
    DownloadPois,    // $POEM12,2
    UploadPlan,      // $POEM12,11
    UploadPois,      // $POEM12,4
    Settings,        // $POEM14,0
    Logger,          // $POEM06
    Data,            // $POEM12,1
};

std::optional<SentenceKind> parseSentence(const std::string& sentence);

// The device's reply line, exactly as long as the program expects.
std::string replyTo(SentenceKind kind);

}  // namespace tramor::sim
