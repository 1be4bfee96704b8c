#pragma once

#include <cstdint>

#include "os/device_os.h"

namespace tramor::devlink {

// The USB channel of a device found in its normal vendor mode: its claimed
// interface and bulk pipes with their transfer time-out. The flash commands
// never use it; it holds the device's interface for as long as the slot does.
class CUsbChannel {
  public:
    explicit CUsbChannel(os::DeviceOs& deviceOs);
    virtual ~CUsbChannel();
    CUsbChannel(const CUsbChannel&) = delete;
    CUsbChannel& operator=(const CUsbChannel&) = delete;

    // 1 when the channel is open on `handle`; a time-out of 0 means 60000 ms.
    std::int32_t Open(os::Handle handle, std::uint32_t timeoutMs);
    void Close();

    os::Handle interfaceHandle = os::kInvalidHandle;
    os::BulkPipes pipes;
    std::int32_t ready = 0;
    std::int32_t loaded = 0;

  private:
    os::DeviceOs& os_;
};

}  // namespace tramor::devlink
