#pragma once

#include <string>

#include "form/comm_port.h"
#include "platform/serial_lock_file.h"

namespace tramor::platform {

// A serial port through POSIX termios: raw, 8N1, no flow control. It opens
// only terminals, and holds the port for itself while it is open: a lock file
// where other serial programs look (`lockFolder`) and an exclusive flock.
class TermiosPort : public form::CommPort {
  public:
    explicit TermiosPort(std::string lockFolder = serialLockFolder());
    ~TermiosPort() override;
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    void setPortName(const std::string& name) override { name_ = name; }
    void setBaudRate(int baud) override;
    void setActive(bool active) override;
    bool active() const override { return fd_ >= 0; }
    bool heldByAnother() const override { return heldByAnother_; }
    std::size_t read(std::uint8_t* data, std::size_t max) override;
    void write(const std::uint8_t* data, std::size_t size) override;
    void discardInput() override;

  private:
    void open();
    void applySettings();

    std::string lockFolder_;
    std::string lockFile_;  // the lock file this port holds; empty when none
    bool heldByAnother_ = false;
    std::string name_;
    int baud_ = 9600;
    int fd_ = -1;
};

}  // namespace tramor::platform
