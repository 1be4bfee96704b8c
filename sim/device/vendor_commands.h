#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/nor_flash.h"

namespace tramor::sim {

inline constexpr std::size_t kWrapperSize = 31;
inline constexpr std::uint32_t kMaxCommandData = 16384;
inline constexpr std::uint8_t kDirectionIn = 0x80;  // device to host
inline constexpr char kIdentification[] = "ZEPHIRAUSBD";

enum class Operation : std::uint8_t {
    Identify = 0xCC,
    Erase = 0xF0,
    Write = 0xF1,
    Read = 0xF2,
};

// A vendor command as carried in the 31-byte command block wrapper.
struct VendorCommand {
    Operation operation;
    std::uint32_t address = 0;
    std::uint32_t dataLength = 0;
    bool toHost = false;
};

// Checks the wrapper (signature, data length, direction, command bytes)
// and returns the command; empty for anything the device does not accept.
std::optional<VendorCommand> parseWrapper(std::span<const std::uint8_t, kWrapperSize> wrapper);

// Builds the wrapper of a command, as a host does.
std::array<std::uint8_t, kWrapperSize> makeWrapper(Operation operation, std::uint32_t address,
                                                   std::uint32_t count);

// Carries out a command: `dataOut` holds the host's data of a write; the
// data for the host is returned in `dataIn`. False when the command fails.
bool executeCommand(NorFlash& flash, const VendorCommand& command,
                    std::span<const std::uint8_t> dataOut, std::vector<std::uint8_t>& dataIn,
                    bool identifyWrongly = false);

std::string describe(const VendorCommand& command);

}  // namespace tramor::sim
