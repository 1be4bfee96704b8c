#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/device_os.h"

namespace tramor::devlink::os {

// A USB device by vendor and product id.
struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// The USB ids of the two interface classes, from the settings.
struct UsbIdSettings {
    std::vector<UsbId> upgradeMode;
    std::vector<UsbId> normalMode;
};

// Reads "UsbUpgradeModeIds" and "UsbNormalModeIds" ("vvvv:pppp" lists) from
// the settings file; empty lists when it has none.
UsbIdSettings readUsbIdSettings();

class LibUsb;

// The devices of this machine: removable SCSI disks reached through their
// SCSI generic node with SG_IO, and USB devices of the two classes (listed by
// id in the settings) through libusb, loaded when first needed, carrying a
// command as the bulk-only transport does on their bulk pipes.
class LinuxDeviceOs : public DeviceOs {
  public:
    explicit LinuxDeviceOs(UsbIdSettings ids, std::string sysBlock = "/sys/block");
    ~LinuxDeviceOs() override;

    std::vector<Drive> listDrives() override;
    std::optional<std::string> interfacePath(InterfaceClass interfaceClass, int index) override;
    Handle open(const std::string& path) override;
    void close(Handle handle) override;
    bool passThrough(Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) override;
    bool loadUsbLibrary() override;
    std::optional<BulkPipes> openChannel(Handle handle, std::uint32_t timeoutMs) override;
    void closeChannel(Handle handle) override;

  private:
    struct UsbDevice;

    Handle openUsb(const std::string& path);
    UsbDevice* usbDevice(Handle handle);

    UsbIdSettings ids_;
    std::string sysBlock_;
    std::unique_ptr<LibUsb> libusb_;
    std::map<Handle, std::unique_ptr<UsbDevice>> usbDevices_;
    Handle nextUsbHandle_ = Handle{1} << 40;
};

}  // namespace tramor::devlink::os
