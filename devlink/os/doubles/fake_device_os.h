/*
 * Stands in for a platform in tests. The public fields script what it reports and how it fails,
 * and the fields after the destructor record what was asked of it. open hands out handles from a
 * counter and maps each one to its path. passThrough looks that path up to log the command, to
 * pick the identification reply and to refuse unknown handles. Channels only track which open
 * handles claimed one.
 */
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/device_os.h"

namespace tramor::devlink::os {

// A platform with scripted devices: drives and interfaces as the test lists
// them, identification replies by path, a log of every command sent and a
// failure at the n-th command.
class FakeDeviceOs : public DeviceOs {
  public:
    // One passThrough call on an open handle, logged even when it is made to fail; dataOut is
    // filled only for a command to the device.
    struct SentCommand {
        std::string path;
        CommandWrapper wrapper;
        std::vector<std::uint8_t> dataOut;
    };

    std::vector<Drive> drives;
    std::map<int, std::string> upgradeInterfaces;  // by index
    std::map<int, std::string> normalInterfaces;
    std::map<std::string, std::string> identification;  // reply by path; default a Tramor's
    std::set<std::string> unopenable;
    int failCommand = 0;  // 1-based; 0: none fails
    bool usbLibraryPresent = true;
    // Data a read returns: byte i of a read at `address` is reply(address + i).
    std::function<std::uint8_t(std::uint32_t)> reply = [](std::uint32_t at) {
        // For example reply(10) is 73, and reply(40) is 283 cut to a byte, which is 27.
        return static_cast<std::uint8_t>(at * 7 + 3);
    };

    // Called as the platform goes away, after its user has let go of everything.
    std::function<void(const FakeDeviceOs&)> onDestroy;

    // Runs before the members are destroyed, so the callback still sees the logs and whatever was
    // left open.
    ~FakeDeviceOs() override {
        if (onDestroy) {
            onDestroy(*this);
        }
    }

    std::vector<SentCommand> commands;
    std::vector<std::pair<InterfaceClass, int>> interfaceQueries;
    std::map<Handle, std::string> openHandles;
    std::set<Handle> openChannels;
    int libraryLoads = 0;

    std::vector<Drive> listDrives() override { return drives; }

    std::optional<std::string> interfacePath(InterfaceClass interfaceClass, int index) override {
        interfaceQueries.emplace_back(interfaceClass, index);
        const auto& table =
            interfaceClass == InterfaceClass::UpgradeMode ? upgradeInterfaces : normalInterfaces;
        const auto found = table.find(index);
        return found == table.end() ? std::nullopt : std::optional(found->second);
    }

    // An unopenable path is not recorded; any other path, even one already open, gets a fresh
    // handle.
    Handle open(const std::string& path) override {
        if (unopenable.contains(path)) {
            return kInvalidHandle;
        }
        openHandles[nextHandle_] = path;
        return nextHandle_++;
    }

    void close(Handle handle) override { openHandles.erase(handle); }

    // An unknown or closed handle fails before anything is logged.
    bool passThrough(Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) override {
        const auto open = openHandles.find(handle);
        if (open == openHandles.end()) {
            return false;
        }
        const std::uint32_t length = dataLength(wrapper);
        SentCommand sent{open->second, wrapper, {}};
        if (!toHost(wrapper)) {
            sent.dataOut.assign(data, data + length);
        }
        commands.push_back(sent);
        // The count is taken after logging, so failCommand 3 fails the third logged command, and
        // its data buffer is left as it was.
        if (static_cast<int>(commands.size()) == failCommand) {
            return false;
        }
        // A command whose first command byte is 0xCC gets the scripted reply for its path, cut to
        // the data length; a shorter reply leaves the rest of the buffer untouched.
        if (commandBytes(wrapper)[0] == 0xCC) {
            const auto scripted = identification.find(open->second);
            const std::string answer = scripted == identification.end()
                                           ? std::string(kIdentificationReply)
                                           : scripted->second;
            std::copy_n(answer.begin(), std::min<std::size_t>(answer.size(), length), data);
        } else if (toHost(wrapper)) {
            // Any other read takes its address little-endian from command bytes 2 to 5, so bytes
            // 10 00 00 00 give 16; any other write simply succeeds.
            const std::uint8_t* at = commandBytes(wrapper) + 2;
            const std::uint32_t address =
                at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
            for (std::uint32_t i = 0; i < length; ++i) {
                data[i] = reply(address + i);
            }
        }
        return true;
    }

    bool loadUsbLibrary() override {
        ++libraryLoads;
        return usbLibraryPresent;
    }

    // The timeout is ignored, and every open handle gets the same pipes.
    std::optional<BulkPipes> openChannel(Handle handle, std::uint32_t) override {
        if (!openHandles.contains(handle)) {
            return std::nullopt;
        }
        openChannels.insert(handle);
        return BulkPipes{0x81, 0x02};
    }

    void closeChannel(Handle handle) override { openChannels.erase(handle); }

  private:
    Handle nextHandle_ = 3;
};

}  // namespace tramor::devlink::os
