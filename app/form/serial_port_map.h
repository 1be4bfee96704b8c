#pragma once

#include <map>
#include <optional>
#include <string>

namespace tramor::form {

// The system's map of serial ports: device names ("\Device\Silabser0") to the
// names the ports are opened by.
class SerialPortMap {
  public:
    virtual ~SerialPortMap() = default;
    // Nothing when the map cannot be read.
    virtual std::optional<std::map<std::string, std::string>> read() = 0;
};

}  // namespace tramor::form
