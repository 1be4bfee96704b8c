/*
 * Decodes, builds and carries out the vendor commands held in the 31-byte command block wrapper,
 * whose command bytes start at offset 15. parseWrapper and makeWrapper use the same layout: the
 * signature at 0, a little-endian data length at 8 and the direction at 12, and within the command
 * bytes the operation at 0, a little-endian 32-bit address at 2 and a 16-bit count at 7.
 * executeCommand applies a parsed command to a NorFlash, and describe formats one as text.
 */
#include "device/vendor_commands.h"

#include <cstdio>
#include <cstring>

namespace tramor::sim {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    // Little-endian: bytes 01 02 03 04 read as 0x04030201. The top byte is cast first, so the
    // shift into bit 31 is done unsigned.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putLe32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::optional<VendorCommand> parseWrapper(std::span<const std::uint8_t, kWrapperSize> w) {
    if (std::memcmp(w.data(), "USBC", 4) != 0) {
        return std::nullopt;
    }
    const std::uint8_t* cb = w.data() + 15;
    // Any byte is taken as an Operation here; one that matches none of the four falls through the
    // switch to the empty result at the end.
    VendorCommand command{static_cast<Operation>(cb[0])};
    command.dataLength = le32(w.data() + 8);
    command.toHost = w[12] == kDirectionIn;
    // Only the direction values 0 and 0x80 pass, and lengths above 16384 are refused before any
    // per-operation check.
    if (command.dataLength > kMaxCommandData || (w[12] != 0 && w[12] != kDirectionIn)) {
        return std::nullopt;
    }
    // The count is a 16-bit little-endian field, so at most 65535.
    const std::uint32_t count = cb[7] | (cb[8] << 8);
    switch (command.operation) {
        case Operation::Identify:
            // Identify must ask for exactly 11 bytes toward the host, both in the length field and
            // in the count.
            if (!command.toHost || command.dataLength != 11 || count != 11) {
                return std::nullopt;
            }
            return command;
        case Operation::Erase:
            command.address = le32(cb + 2);
            if (command.toHost || command.dataLength != 0) {
                return std::nullopt;
            }
            return command;
        case Operation::Write:
        case Operation::Read:
            command.address = le32(cb + 2);
            // The direction must match the operation: read data goes to the host and write data
            // comes from it. A zero count is refused.
            if (count == 0 || count != command.dataLength ||
                command.toHost != (command.operation == Operation::Read)) {
                return std::nullopt;
            }
            return command;
    }
    return std::nullopt;
}

std::array<std::uint8_t, kWrapperSize> makeWrapper(Operation operation, std::uint32_t address,
                                                   std::uint32_t count) {
    std::array<std::uint8_t, kWrapperSize> w{};
    std::memcpy(w.data(), "USBC", 4);
    const bool identify = operation == Operation::Identify;
    // Example: makeWrapper(Read, 0x10000, 512) sets length 512, direction 0x80, byte 14 to 16,
    // address bytes 00 00 01 00 at cb+2 and count bytes 00 02 at cb+7.
    const std::uint32_t length = operation == Operation::Erase ? 0 : (identify ? 11 : count);
    putLe32(w.data() + 8, length);
    w[12] = (identify || operation == Operation::Read) ? kDirectionIn : 0;
    w[14] = identify ? 12 : 16;
    std::uint8_t* cb = w.data() + 15;
    cb[0] = static_cast<std::uint8_t>(operation);
    if (!identify) {
        putLe32(cb + 2, address);
    }
    const std::uint32_t shown = identify ? 11 : (operation == Operation::Erase ? 0 : count);
    cb[7] = static_cast<std::uint8_t>(shown);
    cb[8] = static_cast<std::uint8_t>(shown >> 8);
    return w;
}

bool executeCommand(NorFlash& flash, const VendorCommand& command,
                    std::span<const std::uint8_t> dataOut, std::vector<std::uint8_t>& dataIn,
                    bool identifyWrongly) {
    dataIn.clear();
    switch (command.operation) {
        case Operation::Identify:
            // These are the 11 characters of the string without its terminator. With
            // identifyWrongly the first one is replaced, so the answer no longer matches
            // kIdentification.
            dataIn.assign(kIdentification, kIdentification + 11);
            if (identifyWrongly) {
                dataIn[0] = 'z';
            }
            return true;
        case Operation::Erase:
            return flash.erase(command.address);
        case Operation::Write:
            // If the data delivered differs in length from the length announced, the write fails
            // and the flash is not touched.
            return dataOut.size() == command.dataLength && flash.write(command.address, dataOut);
        case Operation::Read:
            // dataIn is sized to the requested length before the read fills it. It keeps that size
            // when the read fails.
            dataIn.resize(command.dataLength);
            return flash.read(command.address, dataIn);
    }
    return false;
}

std::string describe(const VendorCommand& command) {
    char text[96];
    // Any operation that is not one of the first three is named "read".
    const char* name = command.operation == Operation::Identify ? "identify"
                       : command.operation == Operation::Erase  ? "erase"
                       : command.operation == Operation::Write  ? "write"
                                                                : "read";
    std::snprintf(text, sizeof text, "%s 0x%06x %u bytes", name, command.address,
                  command.dataLength);
    return text;
}

}  // namespace tramor::sim
