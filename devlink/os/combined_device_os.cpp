/*
 * Presents several device platforms as one. Drives from all parts are joined into one list, and
 * interface indexes run on from one part to the next. Every path handed out is remembered with its
 * part, so a path is opened only after listDrives or interfacePath has returned it. Open gives out
 * handles of its own, each mapped to its part and that part's handle, and close, passThrough and
 * the channel calls look the handle up and forward to that part.
 */
#include "os/combined_device_os.h"

namespace tramor::devlink::os {

namespace {

// Each platform numbers its interfaces of a class from 0 without gaps.
constexpr int kMostInterfaces = 32;

}  // namespace

CombinedDeviceOs::CombinedDeviceOs(std::vector<std::unique_ptr<DeviceOs>> parts)
    : parts_(std::move(parts)) {}

std::vector<Drive> CombinedDeviceOs::listDrives() {
    std::vector<Drive> all;
    for (const auto& part : parts_) {
        for (Drive& drive : part->listDrives()) {
            // The part is remembered so that open can send this path back to the platform that
            // listed it.
            pathOwners_[drive.path] = part.get();
            all.push_back(std::move(drive));
        }
    }
    return all;
}

std::optional<std::string> CombinedDeviceOs::interfacePath(InterfaceClass interfaceClass,
                                                           int index) {
    for (const auto& part : parts_) {
        // `index` counts down across parts: with 3 interfaces in the first part and 2 in the
        // second, index 4 ends as the second part's interface 1.
        for (int own = 0; own < kMostInterfaces; ++own, --index) {
            const auto path = part->interfacePath(interfaceClass, own);
            if (!path) {
                break;
            }
            if (index == 0) {
                pathOwners_[*path] = part.get();
                return path;
            }
        }
    }
    return std::nullopt;
}

Handle CombinedDeviceOs::open(const std::string& path) {
    const auto found = pathOwners_.find(path);
    // A path that no listing returned cannot be opened.
    if (found == pathOwners_.end()) {
        return kInvalidHandle;
    }
    const Handle inner = found->second->open(path);
    if (inner == kInvalidHandle) {
        return kInvalidHandle;
    }
    // The part's own handle is kept behind this one, so callers only ever pass handles of this
    // object.
    handles_[nextHandle_] = {found->second, inner};
    return nextHandle_++;
}

const CombinedDeviceOs::Owned* CombinedDeviceOs::owner(Handle handle) const {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

void CombinedDeviceOs::close(Handle handle) {
    if (const Owned* owned = owner(handle)) {
        owned->part->close(owned->handle);
        handles_.erase(handle);
    }
}

bool CombinedDeviceOs::passThrough(Handle handle, const CommandWrapper& wrapper,
                                   std::uint8_t* data) {
    const Owned* owned = owner(handle);
    return owned != nullptr && owned->part->passThrough(owned->handle, wrapper, data);
}

bool CombinedDeviceOs::loadUsbLibrary() {
    bool loaded = true;
    for (const auto& part : parts_) {
        // The part's load runs before the `&&`, so every part gets its load even after one fails,
        // and the result is true only when all succeeded.
        loaded = part->loadUsbLibrary() && loaded;
    }
    return loaded;
}

std::optional<BulkPipes> CombinedDeviceOs::openChannel(Handle handle, std::uint32_t timeoutMs) {
    const Owned* owned = owner(handle);
    return owned == nullptr ? std::nullopt : owned->part->openChannel(owned->handle, timeoutMs);
}

void CombinedDeviceOs::closeChannel(Handle handle) {
    if (const Owned* owned = owner(handle)) {
        owned->part->closeChannel(owned->handle);
    }
}

}  // namespace tramor::devlink::os
