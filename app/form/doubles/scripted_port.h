/*
 * Simulates a serial port for tests: bytes given to feed() wait in `incoming` until read() takes
 * them, and each write() is stored with the baud rate in effect and passed to onWrite, which can
 * feed a reply. Opening can be refused through refuseOpen, and opens and discards are counted.
 * ListedSerialPorts returns its map from read() on every call.
 */
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "form/comm_port.h"
#include "form/serial_port_map.h"

namespace tramor::form {

// A serial port whose incoming bytes the test feeds, recording what is
// written and at which speed; `onWrite` lets a scripted device answer.
class ScriptedPort : public CommPort {
  public:
    struct Written {
        int baud;
        std::vector<std::uint8_t> bytes;
    };

    void setPortName(const std::string& name) override { portName = name; }
    void setBaudRate(int rate) override { baud = rate; }
    void setActive(bool value) override {
        // A refused open leaves the port inactive and uncounted; closing always succeeds.
        isActive = value && !refuseOpen;
        opens += isActive ? 1 : 0;
    }
    bool active() const override { return isActive; }
    bool heldByAnother() const override { return false; }
    std::size_t read(std::uint8_t* data, std::size_t max) override {
        // Never waits: with 3 bytes waiting and max 10, it returns 3 and empties the queue; with
        // none waiting, it returns 0.
        const std::size_t count = std::min(max, incoming.size());
        std::copy_n(incoming.begin(), count, data);
        incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(count));
        return count;
    }
    void write(const std::uint8_t* data, std::size_t size) override {
        // Stamped with the baud current at write time, so a test can check a speed change between
        // writes.
        written.push_back({baud, std::vector<std::uint8_t>(data, data + size)});
        if (onWrite) {
            // Called after recording, so a reply fed from onWrite is readable on the next read.
            onWrite(written.back().bytes);
        }
    }
    void discardInput() override {
        incoming.clear();
        ++discards;
    }

    void feed(const std::vector<std::uint8_t>& bytes) {
        incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    }
    void feed(const std::string& text) {
        incoming.insert(incoming.end(), text.begin(), text.end());
    }
    // Everything written, in one run.
    std::vector<std::uint8_t> allWritten() const {
        std::vector<std::uint8_t> all;
        for (const Written& w : written) {
            all.insert(all.end(), w.bytes.begin(), w.bytes.end());
        }
        return all;
    }

    std::string portName;
    int baud = 9600;
    bool isActive = false;
    bool refuseOpen = false;
    int opens = 0;
    int discards = 0;
    std::deque<std::uint8_t> incoming;
    std::vector<Written> written;
    std::function<void(const std::vector<std::uint8_t>&)> onWrite;
};

// A serial-port map as the test lists it.
class ListedSerialPorts : public SerialPortMap {
  public:
    std::optional<std::map<std::string, std::string>> read() override { return ports; }
    std::map<std::string, std::string> ports;
};

}  // namespace tramor::form
