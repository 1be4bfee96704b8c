#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_wrapper.h"

namespace tramor::devlink::os {

// An open device; all bits set when none is open.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

enum class DriveType { Removable, Fixed, Remote, Floppy };

struct Drive {
    std::string name;  // as the system lists it ("sdb")
    DriveType type = DriveType::Fixed;
    std::string path;  // what it is opened by for commands
};

enum class InterfaceClass { UpgradeMode, NormalMode };

struct BulkPipes {
    std::uint8_t in = 0;   // endpoint with bit 7 set
    std::uint8_t out = 0;  // endpoint with bit 7 clear
};

// The platform calls the device-access library needs: drives, device
// interfaces of the two USB classes, open handles, SCSI pass-through and the
// USB channel of a device found in its normal mode.
class DeviceOs {
  public:
    virtual ~DeviceOs() = default;

    // The drives of the system in the order it lists them.
    virtual std::vector<Drive> listDrives() = 0;
    // The path of interface `index` of the class; empty when there is none.
    virtual std::optional<std::string> interfacePath(InterfaceClass interfaceClass, int index) = 0;
    // Opens a device for commands; kInvalidHandle when it cannot.
    virtual Handle open(const std::string& path) = 0;
    virtual void close(Handle handle) = 0;
    // Sends one command with its data phase: `data` holds the wrapper's data
    // length in bytes (read into for a command to the host). False when the
    // request could not be carried out.
    virtual bool passThrough(Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) = 0;

    // Loads the USB library a channel needs; false when it is not there.
    virtual bool loadUsbLibrary() = 0;
    // Claims the device's interface and finds its two bulk pipes, with
    // `timeoutMs` for their transfers; empty when that fails.
    virtual std::optional<BulkPipes> openChannel(Handle handle, std::uint32_t timeoutMs) = 0;
    virtual void closeChannel(Handle handle) = 0;
};

}  // namespace tramor::devlink::os
