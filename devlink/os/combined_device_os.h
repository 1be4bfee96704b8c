#pragma once

#include <map>
#include <memory>
#include <vector>

#include "os/device_os.h"

namespace tramor::devlink::os {

// Several platforms seen as one: their drives and interfaces one after the
// other, each path and handle served by the platform it came from.
class CombinedDeviceOs : public DeviceOs {
  public:
    explicit CombinedDeviceOs(std::vector<std::unique_ptr<DeviceOs>> parts);

    std::vector<Drive> listDrives() override;
    std::optional<std::string> interfacePath(InterfaceClass interfaceClass, int index) override;
    Handle open(const std::string& path) override;
    void close(Handle handle) override;
    bool passThrough(Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) override;
    bool loadUsbLibrary() override;
    std::optional<BulkPipes> openChannel(Handle handle, std::uint32_t timeoutMs) override;
    void closeChannel(Handle handle) override;

  private:
    struct Owned {
        DeviceOs* part;
        Handle handle;
    };
    const Owned* owner(Handle handle) const;

    std::vector<std::unique_ptr<DeviceOs>> parts_;
    std::map<std::string, DeviceOs*> pathOwners_;
    std::map<Handle, Owned> handles_;
    Handle nextHandle_ = 1;
};

}  // namespace tramor::devlink::os
