#pragma once

#include <cstdint>

namespace tramor::usb {

// The eight functions of the bridge library, bound by name at start.
struct BridgeEntryPoints {
    using Call = std::int32_t (*)();
    using Erase = std::int32_t (*)(std::int32_t device, std::int32_t address);
    using Transfer = std::int32_t (*)(std::int32_t device, std::int32_t address,
                                      std::uint8_t* buffer, std::int32_t length);

    Call CF_Load = nullptr;
    Erase CF_Erase = nullptr;
    Call CF_GetConnectCount = nullptr;
    Call CF_InitUsbHandle = nullptr;
    Transfer CF_Read = nullptr;
    Call CF_Reinitialize = nullptr;
    Call CF_Release = nullptr;
    Transfer CF_Write = nullptr;
};

}  // namespace tramor::usb
