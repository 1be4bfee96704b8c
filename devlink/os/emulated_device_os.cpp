#include "os/emulated_device_os.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace tramor::devlink::os {

namespace {

namespace fs = std::filesystem;

constexpr int kCommandTimeoutMs = 40000;

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kCommandTimeoutMs) <= 0) {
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
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(deviceDir_) / "usb" / guise, error)) {
        if (entry.path().extension() == ".sock") {
            found.push_back(entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<Drive> EmulatedDeviceOs::listDrives() {
    std::vector<Drive> drives;
    for (const std::string& path : sockets("drive")) {
        drives.push_back({fs::path(path).stem().string(), DriveType::Removable, path});
    }
    return drives;
}

std::optional<std::string> EmulatedDeviceOs::interfacePath(InterfaceClass interfaceClass,
                                                           int index) {
    const auto found =
        sockets(interfaceClass == InterfaceClass::UpgradeMode ? "upgrade" : "normal");
    if (index < 0 || static_cast<std::size_t>(index) >= found.size()) {
        return std::nullopt;
    }
    return found[static_cast<std::size_t>(index)];
}

Handle EmulatedDeviceOs::open(const std::string& path) {
    sockaddr_un address{};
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
    if (!sendAll(fd, wrapper.data(), wrapper.size()) || (!in && !sendAll(fd, data, length))) {
        return false;
    }
    std::uint8_t status = 1;
    if (!receiveAll(fd, &status, 1) || status != 0) {
        return false;
    }
    return !in || receiveAll(fd, data, length);
}

std::optional<BulkPipes> EmulatedDeviceOs::openChannel(Handle handle, std::uint32_t) {
    if (handle == kInvalidHandle) {
        return std::nullopt;
    }
    return BulkPipes{0x81, 0x02};
}

}  // namespace tramor::devlink::os
