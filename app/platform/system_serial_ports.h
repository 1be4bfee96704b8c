#pragma once

#include <string>

#include "form/serial_port_map.h"

namespace tramor::platform {

// The ports of USB-serial bridges of the device's make (ttys whose driver is
// cp210x), named "\Device\Silabser0", "\Device\Silabser1", ... in the order of
// their tty names, then the ports that emulated devices register in the
// device folder by emulators that still run, numbered on.
class SystemSerialPorts : public form::SerialPortMap {
  public:
    explicit SystemSerialPorts(std::string deviceDir, std::string ttyClass = "/sys/class/tty");
    std::optional<std::map<std::string, std::string>> read() override;

  private:
    std::string deviceDir_;
    std::string ttyClass_;
};

}  // namespace tramor::platform
