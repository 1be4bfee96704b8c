/*
 * Holds one device's USB channel: the constructor tries once to load the USB library and records
 * the result in `loaded`, `Open` asks the device OS for the channel on a handle and keeps that
 * handle and its pipes, and `Close` gives the handle back and clears `ready`, also from the
 * destructor.
 */
#include "usb_channel.h"

#include <cstdio>

namespace tramor::devlink {

namespace {

constexpr std::uint32_t kDefaultTimeoutMs = 60000;

}  // namespace

CUsbChannel::CUsbChannel(os::DeviceOs& deviceOs) : os_(deviceOs) {
    loaded = os_.loadUsbLibrary() ? 1 : 0;
    if (loaded == 0) {
        // The library shows no window; the device stays registered without its channel.
        std::fputs("devlink: Failed to load libusb-1.0.so.0\n", stderr);
    }
}

CUsbChannel::~CUsbChannel() {
    Close();
}

std::int32_t CUsbChannel::Open(os::Handle handle, std::uint32_t timeoutMs) {
    // Without the library nothing is attempted and the channel state is left as it was.
    if (loaded == 0) {
        return 0;
    }
    // Reopening first gives back the handle already held, so at most one interface stays claimed.
    if (ready == 1) {
        Close();
    }
    const auto found = os_.openChannel(handle, timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs);
    if (!found) {
        return 0;
    }
    interfaceHandle = handle;
    pipes = *found;
    ready = 1;
    return 1;
}

void CUsbChannel::Close() {
    if (interfaceHandle != os::kInvalidHandle) {
        os_.closeChannel(interfaceHandle);
        interfaceHandle = os::kInvalidHandle;
    }
    ready = 0;
}

}  // namespace tramor::devlink
