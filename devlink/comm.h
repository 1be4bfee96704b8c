#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command_wrapper.h"
#include "os/device_os.h"
#include "protocol.h"
#include "usb_channel.h"

namespace tramor::devlink {

inline constexpr int kDeviceSlots = 16;
inline constexpr std::size_t kPathSize = 356;

// One entry of the device table.
struct DeviceSlot {
    std::array<char, kPathSize> path{};  // NUL-terminated; empty for an empty slot
    std::int32_t isInterface = 0;
    os::Handle handle = os::kInvalidHandle;
    std::int32_t opened = 0;
    std::unique_ptr<CUsbChannel> usbChannel;
    std::int32_t upgradeMode = 0;
    std::int32_t present = 0;
};

// Owns the device table and the platform resources: the scan, the opening of
// the devices and the transport of a command.
class CComm : public CProtocol {
  public:
    explicit CComm(std::unique_ptr<os::DeviceOs> deviceOs);
    virtual ~CComm();

    std::int32_t Reinitialize() override;
    std::int32_t GetConnectCount() override { return count; }
    std::int32_t InitUsbHandle() override;

    // 1 when the drive at `path` answers the identification as a Tramor device.
    virtual std::int32_t IdentifyByPath(const char* path) = 0;

    // Rebuilds the device table; returns `count`.
    std::int32_t ScanDevices();
    // Fills the slot at `count`; the caller advances `count` on 1.
    std::int32_t RegisterDevice(const char* path, std::int32_t isInterface,
                                std::int32_t upgradeMode);
    // The path of interface `index` of the upgrade-mode (1) or normal-mode (0) class.
    std::optional<std::string> GetDevHandle(int index, int mode);
    os::Handle GetHandleFromName(const char* path);
    // Sends one command on `handle`; `data` holds the wrapper's data length.
    bool SendPassThrough(os::Handle handle, const CommandWrapper& wrapper, std::uint8_t* data);

    const DeviceSlot& slot(int index) const { return slots[static_cast<std::size_t>(index)]; }

  protected:
    os::DeviceOs& deviceOs() { return *os_; }

    std::array<DeviceSlot, kDeviceSlots> slots;
    std::int32_t count = 0;
    std::uint32_t pipeTimeout = 60000;

  private:
    // Adds the identified removable drives; false once the table is full.
    bool scanDrives();
    // Adds the interfaces of one class until the eighth miss in a row; false once full.
    bool scanInterfaces(int mode);
    bool registerFound(const std::string& path, std::int32_t isInterface, std::int32_t upgradeMode);
    // Gives up the slot's channel and handle.
    void releaseSlot(DeviceSlot& slot);
    void openChannel(DeviceSlot& slot);

    std::unique_ptr<os::DeviceOs> os_;
    // The data area of a request: a command allocates nothing.
    std::array<std::uint8_t, kMaxCommandBytes> dataArea_{};
};

}  // namespace tramor::devlink
