#pragma once

#include <string>

#include "os/device_os.h"

namespace tramor::devlink::os {

// Devices that the emulator registers in the device folder: a Unix socket
// under usb/drive/ is a removable drive, one under usb/upgrade/ or
// usb/normal/ an interface of that class. A command travels as the wrapper
// and the data of a write; the answer is one status byte (0: done) and the
// data of a read.
class EmulatedDeviceOs : public DeviceOs {
  public:
    explicit EmulatedDeviceOs(std::string deviceDir);

    std::vector<Drive> listDrives() override;
    std::optional<std::string> interfacePath(InterfaceClass interfaceClass, int index) override;
    Handle open(const std::string& path) override;
    void close(Handle handle) override;
    bool passThrough(Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) override;
    bool loadUsbLibrary() override { return true; }
    std::optional<BulkPipes> openChannel(Handle handle, std::uint32_t timeoutMs) override;
    void closeChannel(Handle) override {}

  private:
    std::vector<std::string> sockets(const char* guise) const;

    std::string deviceDir_;
};

}  // namespace tramor::devlink::os
