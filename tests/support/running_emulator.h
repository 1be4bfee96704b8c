#pragma once

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "device/emulator.h"

namespace tramor::testing_support {

// The emulator serving on a thread of its own for one test.
class RunningEmulator {
  public:
    explicit RunningEmulator(sim::EmulatorOptions options) : device_(std::move(options)) {
        std::string error;
        // A device that cannot plug in leaves every use of it failing; say why.
        if (!device_.plugIn(error)) {
            std::cerr << "the emulator cannot plug in: " << error << "\n";
        }
        thread_ = std::thread([this] { device_.run(stop_); });
    }
    ~RunningEmulator() {
        stop_ = true;
        thread_.join();
    }
    sim::Emulator& device() { return device_; }

  private:
    sim::Emulator device_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tramor::testing_support
