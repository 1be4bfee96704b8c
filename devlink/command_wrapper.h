#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace tramor::devlink {

inline constexpr std::size_t kWrapperSize = 31;
inline constexpr std::uint32_t kMaxCommandBytes = 16384;
inline constexpr std::uint8_t kDirectionToHost = 0x80;
inline constexpr std::string_view kIdentificationReply = "ZEPHIRAUSBD";

// A command in the 31-byte command block wrapper of the bulk-only transport;
// the 16 command bytes start at offset 15.
using CommandWrapper = std::array<std::uint8_t, kWrapperSize>;

enum class FlashOperation : std::uint8_t { Erase = 0xF0, Write = 0xF1, Read = 0xF2 };

CommandWrapper identificationCommand();
// `count` is the byte count of this one command, 0 for an erase.
CommandWrapper flashCommand(FlashOperation operation, std::uint32_t address, std::uint16_t count);

std::uint32_t dataLength(const CommandWrapper& wrapper);

// How long one command may take from its request to its last byte: a few
// seconds for a command that moves up to 16 KiB (the erase of a 64 KiB block
// included); a larger one adds the time its data take at a slow 64 KiB/s. A
// device that trickles its answer does not stretch it.
std::chrono::milliseconds commandDeadline(std::uint32_t bytes);
bool toHost(const CommandWrapper& wrapper);
inline const std::uint8_t* commandBytes(const CommandWrapper& wrapper) {
    return wrapper.data() + 15;
}

}  // namespace tramor::devlink
