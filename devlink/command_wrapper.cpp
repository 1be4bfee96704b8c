/*
 * Builds and reads the 31-byte command wrappers sent to the device: the "USBC" signature, a 4-byte
 * little-endian data length at offset 8, the direction at 12, the command length at 14 and the
 * command bytes from 15. identificationCommand and flashCommand fill a wrapper; dataLength and
 * toHost read back what a transfer needs, and commandDeadline gives its time limit.
 */
#include "command_wrapper.h"

namespace tramor::devlink {

namespace {

constexpr std::size_t kDataLength = 8;
constexpr std::size_t kDirection = 12;
constexpr std::size_t kCommandLength = 14;
constexpr std::size_t kCommand = 15;
constexpr auto kShortCommandDeadline = std::chrono::milliseconds(5000);
constexpr std::uint32_t kSlowBytesPerMs = 64;

// The low byte comes first: 0x1234 in 2 bytes gives 0x34, then 0x12.
void putLe(CommandWrapper& wrapper, std::size_t offset, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        wrapper[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

CommandWrapper emptyWrapper() {
    CommandWrapper wrapper{};
    wrapper[0] = 'U';
    wrapper[1] = 'S';
    wrapper[2] = 'B';
    wrapper[3] = 'C';
    return wrapper;
}

}  // namespace

CommandWrapper identificationCommand() {
    CommandWrapper wrapper = emptyWrapper();
    const auto length = static_cast<std::uint32_t>(kIdentificationReply.size());
    putLe(wrapper, kDataLength, length, 4);
    wrapper[kDirection] = kDirectionToHost;
    wrapper[kCommandLength] = 12;
    wrapper[kCommand] = 0xCC;
    // The reply length, 11 bytes, appears twice: as the wrapper's data length and as a 2-byte
    // field at offset 22 in the command bytes.
    putLe(wrapper, kCommand + 7, length, 2);
    return wrapper;
}

CommandWrapper flashCommand(FlashOperation operation, std::uint32_t address, std::uint16_t count) {
    CommandWrapper wrapper = emptyWrapper();
    putLe(wrapper, kDataLength, count, 4);
    // Only a read moves data to the host; an erase and a write use direction 0x00.
    wrapper[kDirection] = operation == FlashOperation::Read ? kDirectionToHost : 0x00;
    wrapper[kCommandLength] = 16;
    wrapper[kCommand] = static_cast<std::uint8_t>(operation);
    // The address takes offsets 17 to 20 and the count 22 to 23; an erase passes count 0, so its
    // data length is 0 as well.
    putLe(wrapper, kCommand + 2, address, 4);
    putLe(wrapper, kCommand + 7, count, 2);
    return wrapper;
}

std::uint32_t dataLength(const CommandWrapper& wrapper) {
    std::uint32_t value = 0;
    // The walk starts from the most significant byte at offset 11, shifting each earlier byte in
    // below it.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | wrapper[kDataLength + static_cast<std::size_t>(i)];
    }
    return value;
}

std::chrono::milliseconds commandDeadline(std::uint32_t bytes) {
    // For 16384 bytes or fewer the limit is 5000 ms; 81920 bytes go 65536 beyond the cap, adding
    // 1024 ms for 6024 ms in all.
    const std::uint32_t beyond = bytes > kMaxCommandBytes ? bytes - kMaxCommandBytes : 0;
    return kShortCommandDeadline + std::chrono::milliseconds(beyond / kSlowBytesPerMs);
}

bool toHost(const CommandWrapper& wrapper) {
    return wrapper[kDirection] == kDirectionToHost;
}

}  // namespace tramor::devlink
