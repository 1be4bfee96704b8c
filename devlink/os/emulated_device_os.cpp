/*
 * Reaches emulated devices over Unix stream sockets that the emulator leaves in a device folder.
 * sockets lists the live sockets of one subfolder in sorted order, and that order gives both the
 * drive list and the index of each interface. A handle is the connected socket's file descriptor.
 * Each command is sent and answered under one deadline shared by all its steps, with non-blocking
 * sends and poll so that no step waits past it. Channels need no setup here.
 */
#include "os/emulated_device_os.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "device_dir.h"
#include "device_owner.h"

namespace tramor::devlink::os {

namespace {

namespace fs = std::filesystem;

using Deadline = std::chrono::steady_clock::time_point;

// A command's deadline: the device's own, or that of every command when
// TRAMOR_SIM_COMMAND_DEADLINE_MS sets one, so that tests of a hanging emulator
// need not wait out the real one.
std::chrono::milliseconds deadlineOf(std::uint32_t length) {
    // Only a whole positive decimal counts: "250" gives 250 ms, while "250ms", "0" or an empty
    // value fall back to the device's own deadline.
    const char* set = std::getenv("TRAMOR_SIM_COMMAND_DEADLINE_MS");
    if (set != nullptr && *set != '\0') {
        char* end = nullptr;
        const long ms = std::strtol(set, &end, 10);
        if (*end == '\0' && ms > 0) {
            return std::chrono::milliseconds(ms);
        }
    }
    return commandDeadline(length);
}

// Milliseconds left until `deadline`; 0 once it has passed.
int msLeft(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Returns false without polling once no time is left, and also on a poll timeout or error; returns
// true once the socket is ready for `events`.
bool waitFor(int fd, short events, Deadline deadline) {
    pollfd ready{fd, events, 0};
    const int left = msLeft(deadline);
    return left > 0 && ::poll(&ready, 1, left) > 0;
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size, Deadline deadline) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error rather than a SIGPIPE. MSG_DONTWAIT keeps
        // a full buffer from blocking, so the wait goes through poll and stays within the
        // deadline.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        // A full buffer or an interrupted send is retried while time remains; any other error, a
        // full buffer after the deadline, or a send of nothing fails.
        if (sent < 0 && (errno == EAGAIN || errno == EINTR) && waitFor(fd, POLLOUT, deadline)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* data, std::size_t size, Deadline deadline) {
    while (size > 0) {
        // Polling first keeps recv from blocking past the deadline; a recv of 0 means the emulator
        // closed the connection.
        if (!waitFor(fd, POLLIN, deadline)) {
            return false;
        }
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

EmulatedDeviceOs::EmulatedDeviceOs(std::string deviceDir) : deviceDir_(std::move(deviceDir)) {}

std::vector<std::string> EmulatedDeviceOs::sockets(const char* guise) const {
    std::vector<std::string> found;
    // The folder is listed only when common::trustDeviceFolder returns true; otherwise no device
    // is offered.
    if (!common::trustDeviceFolder(deviceDir_)) {
        return found;
    }
    std::error_code error;
    // A socket that a killed emulator left refuses connections; it is not
    // offered as a device, and neither is one that no emulator made.
    const std::string folder = std::string("usb/") + guise + "/";
    // With the error code, a missing folder yields no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(fs::path(deviceDir_) / "usb" / guise, error)) {
        if (entry.path().extension() == ".sock" &&
            common::liveEmulatorEntry(deviceDir_, folder + entry.path().filename().string())) {
            found.push_back(entry.path().string());
        }
    }
    // Sorting makes the same sockets give the same order, and so the same interface index, on each
    // call.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<Drive> EmulatedDeviceOs::listDrives() {
    std::vector<Drive> drives;
    for (const std::string& path : sockets("drive")) {
        // The drive's name is the socket's name without its extension, so usb/drive/sdb.sock
        // becomes "sdb".
        drives.push_back({fs::path(path).stem().string(), DriveType::Removable, path});
    }
    return drives;
}

std::optional<std::string> EmulatedDeviceOs::interfacePath(InterfaceClass interfaceClass,
                                                           int index) {
    const auto found =
        sockets(interfaceClass == InterfaceClass::UpgradeMode ? "upgrade" : "normal");
    // The folder is listed again on each call; a negative index or one past the end gives none.
    if (index < 0 || static_cast<std::size_t>(index) >= found.size()) {
        return std::nullopt;
    }
    return found[static_cast<std::size_t>(index)];
}

Handle EmulatedDeviceOs::open(const std::string& path) {
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof address.sun_path) {
        return kInvalidHandle;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return kInvalidHandle;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return kInvalidHandle;
    }
    return fd;
}

void EmulatedDeviceOs::close(Handle handle) {
    ::close(static_cast<int>(handle));
}

bool EmulatedDeviceOs::passThrough(Handle handle, const CommandWrapper& wrapper,
                                   std::uint8_t* data) {
    const int fd = static_cast<int>(handle);
    const std::uint32_t length = dataLength(wrapper);
    const bool in = toHost(wrapper);
    const Deadline deadline = std::chrono::steady_clock::now() + deadlineOf(length);
    std::uint8_t status = 1;
    // The steps run in order: the wrapper, the data of a write, the status byte, then the data of
    // a read only when the status is 0. Each step must finish before the one deadline.
    if (!sendAll(fd, wrapper.data(), wrapper.size(), deadline) ||
        (!in && !sendAll(fd, data, length, deadline)) || !receiveAll(fd, &status, 1, deadline) ||
        (status == 0 && in && !receiveAll(fd, data, length, deadline))) {
        // The link is out of step: a late answer must never pass for the
        // answer to a later command, so this connection carries no more.
        ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    // A non-zero status is a refusal the device answered in step, so it fails the command but
    // leaves the connection open.
    return status == 0;
}

std::optional<BulkPipes> EmulatedDeviceOs::openChannel(Handle handle, std::uint32_t) {
    if (handle == kInvalidHandle) {
        return std::nullopt;
    }
    // The timeout is not used; every valid handle gets the same fixed pipes.
    return BulkPipes{0x81, 0x02};
}

}  // namespace tramor::devlink::os
