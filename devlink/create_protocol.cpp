/*
 * Makes the protocol object that the bridge asks for: a USB protocol over the real Linux devices
 * and the emulated ones of the device folder, in that order, or null when allocation fails.
 */
#include <memory>
#include <new>

#include "device_dir.h"
#include "os/combined_device_os.h"
#include "os/emulated_device_os.h"
#include "os/linux_device_os.h"
#include "usb_comm.h"

extern "C" __attribute__((visibility("default"))) tramor::devlink::CProtocol* CreateProtocol() {
    using namespace tramor::devlink;
    std::vector<std::unique_ptr<os::DeviceOs>> parts;
    parts.push_back(std::make_unique<os::LinuxDeviceOs>(os::readUsbIdSettings()));
    parts.push_back(std::make_unique<os::EmulatedDeviceOs>(tramor::common::deviceDirectory()));
    return new (std::nothrow) CUsbComm(std::make_unique<os::CombinedDeviceOs>(std::move(parts)));
}
