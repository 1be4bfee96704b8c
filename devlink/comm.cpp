/*
 * Keeps a table of up to 16 device slots and moves commands to them. ScanDevices rebuilds the
 * table: removable drives that answer the identification first, then upgrade-mode interfaces, then
 * normal-mode ones, each filling the slot at `count`. InitUsbHandle then opens every slot not yet
 * opened and gives normal-mode interfaces a bulk channel. SendPassThrough carries one command on a
 * handle through the one shared data area. Slots not found again by a scan are released, and the
 * destructor releases all of them.
 */
#include "comm.h"

#include <algorithm>
#include <cstring>

namespace tramor::devlink {

namespace {

// Each interface class is probed at 32 indexes at most, a run of 8 misses ends the probe early,
// and interface paths are cut to 259 characters.
constexpr int kInterfaceIndexes = 32;
constexpr int kMissesInARow = 8;
constexpr std::size_t kInterfacePathMax = 259;

}  // namespace

CComm::CComm(std::unique_ptr<os::DeviceOs> deviceOs) : os_(std::move(deviceOs)) {}

CComm::~CComm() {
    for (DeviceSlot& slot : slots) {
        releaseSlot(slot);
    }
}

std::int32_t CComm::Reinitialize() {
    return ScanDevices() >= 1 ? 1 : 0;
}

std::int32_t CComm::ScanDevices() {
    // Every slot is unmarked first, so that after the scan only the slots filled again carry 1 and
    // the others can be released below.
    count = 0;
    for (DeviceSlot& slot : slots) {
        slot.present = 0;
    }
    // A full table stops the scan and skips the release pass; with all 16 slots just filled, none
    // would be unmarked anyway.
    if (!scanDrives() || !scanInterfaces(1) || !scanInterfaces(0)) {
        return count;
    }
    for (DeviceSlot& slot : slots) {
        if (slot.present == 0) {
            releaseSlot(slot);
            // Resetting to a default slot empties its path and clears its flags, so a gone device
            // leaves no trace in the table.
            slot = DeviceSlot{};
        }
    }
    return count;
}

bool CComm::scanDrives() {
    for (const os::Drive& drive : os_->listDrives()) {
        // Floppies, fixed and network disks are never sent a command.
        if (drive.type != os::DriveType::Removable) {
            continue;
        }
        if (IdentifyByPath(drive.path.c_str()) == 1 && !registerFound(drive.path, 0, 0)) {
            return false;
        }
    }
    return true;
}

bool CComm::scanInterfaces(int mode) {
    int misses = 0;
    for (int index = 0; index < kInterfaceIndexes; ++index) {
        const auto path = GetDevHandle(index, mode);
        if (!path) {
            // Small gaps are stepped over: with indexes 0 to 2 present and 3 onward missing, the
            // eighth miss comes at index 10 and ends the loop.
            if (++misses == kMissesInARow) {
                break;
            }
            continue;
        }
        misses = 0;
        if (!registerFound(*path, 1, mode == 1 ? 1 : 0)) {
            return false;
        }
    }
    return true;
}

bool CComm::registerFound(const std::string& path, std::int32_t isInterface,
                          std::int32_t upgradeMode) {
    if (RegisterDevice(path.c_str(), isInterface, upgradeMode) == 1) {
        ++count;
    }
    // RegisterDevice returns 1 here, so every found path adds one to `count`; false at 16 stops
    // the callers before a slot past the end would be written.
    return count < kDeviceSlots;
}

std::int32_t CComm::RegisterDevice(const char* path, std::int32_t isInterface,
                                   std::int32_t upgradeMode) {
    DeviceSlot& slot = slots[static_cast<std::size_t>(count)];
    // The slot may still hold a handle or channel from an earlier scan, which is closed before it
    // is reused.
    releaseSlot(slot);
    slot.path.fill('\0');
    // The path is zero-filled and at most 355 characters are copied, so the last byte stays NUL
    // even for a longer path.
    std::strncpy(slot.path.data(), path, kPathSize - 1);
    slot.isInterface = isInterface;
    slot.upgradeMode = upgradeMode;
    slot.opened = 0;
    slot.present = 1;
    return 1;
}

std::optional<std::string> CComm::GetDevHandle(int index, int mode) {
    auto path = os_->interfacePath(
        mode == 1 ? os::InterfaceClass::UpgradeMode : os::InterfaceClass::NormalMode, index);
    if (path && path->size() > kInterfacePathMax) {
        path->resize(kInterfacePathMax);
    }
    return path;
}

os::Handle CComm::GetHandleFromName(const char* path) {
    return os_->open(path);
}

std::int32_t CComm::InitUsbHandle() {
    for (int i = 0; i < count; ++i) {
        DeviceSlot& slot = slots[static_cast<std::size_t>(i)];
        if (slot.opened != 0) {
            continue;
        }
        slot.handle = slot.isInterface == 0 ? os_->open(slot.path.data())
                                            : GetHandleFromName(slot.path.data());
        // Only normal-mode interfaces get a channel; upgrade-mode ones and drives carry commands
        // through the handle alone.
        if (slot.isInterface == 1 && slot.upgradeMode == 0) {
            openChannel(slot);
        }
        // A failed open keeps the invalid handle: commands fail until a rescan.
        slot.opened = 1;
    }
    return 1;
}

void CComm::openChannel(DeviceSlot& slot) {
    // The old channel is dropped before the new one opens on the same handle; a failed Open leaves
    // the slot without a channel.
    slot.usbChannel.reset();
    auto channel = std::make_unique<CUsbChannel>(*os_);
    if (channel->Open(slot.handle, pipeTimeout) == 1) {
        slot.usbChannel = std::move(channel);
    }
}

void CComm::releaseSlot(DeviceSlot& slot) {
    slot.usbChannel.reset();
    if (slot.handle != os::kInvalidHandle) {
        os_->close(slot.handle);
        slot.handle = os::kInvalidHandle;
    }
    slot.opened = 0;
}

bool CComm::SendPassThrough(os::Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) {
    // The length is capped at the size of the data area, 16384 bytes; bytes a wrapper claims
    // beyond that are never copied.
    const std::uint32_t length = std::min(dataLength(wrapper), kMaxCommandBytes);
    if (handle == os::kInvalidHandle || (length > 0 && data == nullptr)) {
        return false;
    }
    const bool in = toHost(wrapper);
    // An outgoing command copies the caller's data in before the transfer; an incoming one copies
    // back only after a successful transfer, so on failure the caller's buffer is untouched.
    if (!in && length > 0) {
        std::memcpy(dataArea_.data(), data, length);
    }
    if (!os_->passThrough(handle, wrapper, dataArea_.data())) {
        return false;
    }
    if (in && length > 0) {
        std::memcpy(data, dataArea_.data(), length);
    }
    return true;
}

}  // namespace tramor::devlink
