#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "device/emulator.h"

namespace tramor::testing_support {

// The emulator serving on a thread of its own for one test.
class RunningEmulator {
  public:
    explicit RunningEmulator(sim::EmulatorOptions options) : device_(std::move(options)) {
        std::string error;
        plugged_ = device_.plugIn(error);
        EXPECT_TRUE(plugged_) << error;
        thread_ = std::thread([this] { device_.run(stop_); });
    }
    ~RunningEmulator() {
        stop_ = true;
        thread_.join();
    }
    sim::Emulator& device() { return device_; }

  private:
    sim::Emulator device_;
    bool plugged_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tramor::testing_support
