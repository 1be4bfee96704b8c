#pragma once

#include "comm.h"

namespace tramor::devlink {

// The object `CreateProtocol` makes: the flash commands and the identification.
class CUsbComm final : public CComm {
  public:
    explicit CUsbComm(std::unique_ptr<os::DeviceOs> deviceOs);

    std::int32_t Erase(std::int32_t device, std::uint32_t address) override;
    std::int32_t Write(std::int32_t device, std::uint32_t address, const std::uint8_t* data,
                       std::uint16_t length) override;
    std::int32_t Read(std::int32_t device, std::uint32_t address, std::uint8_t* data,
                      std::uint16_t length) override;
    void Release() override;

    std::int32_t IdentifyByPath(const char* path) override;

  private:
    // Splits a transfer into commands of at most 16384 bytes.
    std::int32_t transfer(FlashOperation operation, std::int32_t device, std::uint32_t address,
                          std::uint8_t* data, std::uint16_t length);
};

}  // namespace tramor::devlink
