#pragma once

#include <string>

#include "form/comm_port.h"

namespace tramor::platform {

// A serial port through POSIX termios: raw, 8N1, no flow control.
class TermiosPort : public form::CommPort {
  public:
    TermiosPort() = default;
    ~TermiosPort() override;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    void setPortName(const std::string& name) override { name_ = name; }
    void setBaudRate(int baud) override;
    void setActive(bool active) override;
    bool active() const override { return fd_ >= 0; }
    std::size_t read(std::uint8_t* data, std::size_t max) override;
    void write(const std::uint8_t* data, std::size_t size) override;
    void discardInput() override;

  private:
    void applySettings();

    std::string name_;
    int baud_ = 9600;
    int fd_ = -1;
};

}  // namespace tramor::platform
