// The bridge between the program and the device-access library: eight flat
// functions, each forwarding to one operation of the one protocol object.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "protocol.h"

namespace {

using tramor::devlink::CProtocol;

// Both stay null until CF_Load succeeds and become null again in CF_Release.
void* devlinkModule = nullptr;
CProtocol* protocol = nullptr;

// The device-access library lies beside this one, never in the working directory.
std::string devlinkPath() {
    // dladdr on this function's own address gives the file this library was loaded from; when that
    // fails the empty path makes CF_Load return 0.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&devlinkPath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string self = info.dli_fname;
    const std::size_t slash = self.rfind('/');
    // A library at /a/b/libbridge.so gives /a/b/libdevlink.so; a bare file name without a slash
    // gives ./libdevlink.so.
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
           "/libdevlink.so";
}

}  // namespace

#define TRAMOR_EXPORT extern "C" __attribute__((visibility("default")))

TRAMOR_EXPORT std::int32_t CF_Load() {
    const std::string path = devlinkPath();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
    // library's symbols out of the global namespace.
    devlinkModule = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (devlinkModule == nullptr) {
        return 0;
    }
    using Factory = CProtocol* (*)();
    const auto create = reinterpret_cast<Factory>(dlsym(devlinkModule, "CreateProtocol"));
    if (create == nullptr) {
        // The library stays loaded without an object, and CF_Release then unloads it and returns
        // 0.
        return 0;
    }
    protocol = create();
    return 1;
}

// Every forwarding export returns 0 while no protocol object exists, before CF_Load or after
// CF_Release.
TRAMOR_EXPORT std::int32_t CF_Reinitialize() {
    return protocol == nullptr ? 0 : protocol->Reinitialize();
}

TRAMOR_EXPORT std::int32_t CF_GetConnectCount() {
    return protocol == nullptr ? 0 : protocol->GetConnectCount();
}

TRAMOR_EXPORT std::int32_t CF_InitUsbHandle() {
    return protocol == nullptr ? 0 : protocol->InitUsbHandle();
}

TRAMOR_EXPORT std::int32_t CF_Erase(std::int32_t device, std::int32_t address) {
    // The address is reinterpreted as unsigned, so -1 reaches the device as 0xFFFFFFFF.
    return protocol == nullptr ? 0 : protocol->Erase(device, static_cast<std::uint32_t>(address));
}

TRAMOR_EXPORT std::int32_t CF_Write(std::int32_t device, std::int32_t address, std::uint8_t* buffer,
                                    std::int32_t length) {
    // The length is narrowed to 16 bits, so only lengths from 0 to 65535 pass through unchanged.
    return protocol == nullptr ? 0
                               : protocol->Write(device, static_cast<std::uint32_t>(address),
                                                 buffer, static_cast<std::uint16_t>(length));
}

TRAMOR_EXPORT std::int32_t CF_Read(std::int32_t device, std::int32_t address, std::uint8_t* buffer,
                                   std::int32_t length) {
    return protocol == nullptr ? 0
                               : protocol->Read(device, static_cast<std::uint32_t>(address), buffer,
                                                static_cast<std::uint16_t>(length));
}

TRAMOR_EXPORT std::int32_t CF_Release() {
    if (devlinkModule == nullptr) {
        return 0;
    }
    const bool hadObject = protocol != nullptr;
    if (hadObject) {
        // The object is released and the pointer cleared before dlclose, since the object's code
        // lives in the module that is unloaded next.
        protocol->Release();
        protocol = nullptr;
    }
    const bool unloaded = dlclose(devlinkModule) == 0;
    devlinkModule = nullptr;
    // The result is 1 only when an object existed and dlclose succeeded; the module handle is
    // cleared either way.
    return hadObject && unloaded ? 1 : 0;
}
