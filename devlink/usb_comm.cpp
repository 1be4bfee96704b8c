/*
 * Turns flash erase, write and read and device identification into command wrappers sent through
 * the inherited `SendPassThrough` to a slot's handle. Reads and writes share `transfer`, which
 * cuts the length into commands and moves the address and buffer on after each. Each method
 * returns 1 on success and 0 on a bad slot index, an empty buffer or a failed command. `Release`
 * destroys the object, so it must be the last call made on it.
 */
#include "usb_comm.h"

#include <algorithm>

namespace tramor::devlink {

namespace {

bool isSlotIndex(std::int32_t device) {
    return device >= 0 && device < kDeviceSlots;
}

}  // namespace

CUsbComm::CUsbComm(std::unique_ptr<os::DeviceOs> deviceOs) : CComm(std::move(deviceOs)) {}

std::int32_t CUsbComm::Erase(std::int32_t device, std::uint32_t address) {
    // Indices outside 0 to kDeviceSlots - 1 are refused before slot() is used.
    if (!isSlotIndex(device)) {
        return 0;
    }
    const CommandWrapper wrapper = flashCommand(FlashOperation::Erase, address, 0);
    return SendPassThrough(slot(device).handle, wrapper, nullptr) ? 1 : 0;
}

std::int32_t CUsbComm::Write(std::int32_t device, std::uint32_t address, const std::uint8_t* data,
                             std::uint16_t length) {
    // A write's data only leave the caller's buffer: they are copied into the request.
    return transfer(FlashOperation::Write, device, address, const_cast<std::uint8_t*>(data),
                    length);
}

std::int32_t CUsbComm::Read(std::int32_t device, std::uint32_t address, std::uint8_t* data,
                            std::uint16_t length) {
    return transfer(FlashOperation::Read, device, address, data, length);
}

std::int32_t CUsbComm::transfer(FlashOperation operation, std::int32_t device,
                                std::uint32_t address, std::uint8_t* data, std::uint16_t length) {
    if (!isSlotIndex(device) || data == nullptr || length == 0) {
        return 0;
    }
    const os::Handle handle = slot(device).handle;
    std::uint32_t remaining = length;
    while (remaining > 0) {
        // With the 16384-byte limit, a 40000-byte read goes out as 16384, 16384 and 7232 bytes, at
        // address, address + 16384 and address + 32768.
        const auto chunk = static_cast<std::uint16_t>(std::min(remaining, kMaxCommandBytes));
        // A failed command returns 0 at once; chunks sent before it are not undone.
        if (!SendPassThrough(handle, flashCommand(operation, address, chunk), data)) {
            return 0;
        }
        address += chunk;
        data += chunk;
        remaining -= chunk;
    }
    return 1;
}

void CUsbComm::Release() {
    delete this;
}

std::int32_t CUsbComm::IdentifyByPath(const char* path) {
    const os::Handle handle = deviceOs().open(path);
    if (handle == os::kInvalidHandle) {
        return 0;
    }
    // The reply buffer has exactly the expected reply's size and is then compared with it byte for
    // byte.
    std::uint8_t reply[kIdentificationReply.size()] = {};
    const bool sent = SendPassThrough(handle, identificationCommand(), reply);
    // The handle is closed whether or not the command went out.
    deviceOs().close(handle);
    return sent && std::equal(kIdentificationReply.begin(), kIdentificationReply.end(), reply) ? 1
                                                                                               : 0;
}

}  // namespace tramor::devlink
