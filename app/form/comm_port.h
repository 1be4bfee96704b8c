#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tramor::form {

// The serial port component: 8 data bits, no parity, one stop bit, no flow
// control, raw bytes.
class CommPort {
  public:
    virtual ~CommPort() = default;
    virtual void setPortName(const std::string& name) = 0;
    virtual void setBaudRate(int baud) = 0;
    // Opens or closes the port; a port that cannot be opened stays inactive.
    virtual void setActive(bool active) = 0;
    virtual bool active() const = 0;
    // True when the last open failed because another program holds the port.
    virtual bool heldByAnother() const = 0;
    // Takes what waits, at most `max` bytes, without waiting.
    virtual std::size_t read(std::uint8_t* data, std::size_t max) = 0;
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;
    // Drops the bytes received and not yet read.
    virtual void discardInput() = 0;
};

}  // namespace tramor::form
