#pragma once

#include <cstdint>

namespace tramor::devlink {

// The device-access object as the bridge sees it: seven operations whose
// order is fixed, since the bridge calls them by their place in the table.
// No virtual destructor: `Release` destroys the object.
class CProtocol {
  public:
    virtual std::int32_t Reinitialize() = 0;
    virtual std::int32_t GetConnectCount() = 0;
    virtual std::int32_t InitUsbHandle() = 0;
    virtual std::int32_t Erase(std::int32_t device, std::uint32_t address) = 0;
    virtual std::int32_t Write(std::int32_t device, std::uint32_t address, const std::uint8_t* data,
                               std::uint16_t length) = 0;
    virtual std::int32_t Read(std::int32_t device, std::uint32_t address, std::uint8_t* data,
                              std::uint16_t length) = 0;
    virtual void Release() = 0;

  protected:
    CProtocol() = default;
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;
    ~CProtocol() = default;
};

}  // namespace tramor::devlink

extern "C" {
// The library's one export: a new protocol object, or null when memory runs out.
tramor::devlink::CProtocol* CreateProtocol();
}
