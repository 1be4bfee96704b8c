#pragma once

#include <cstdint>
#include <vector>

#include "form/clock.h"

namespace tramor::form {

// A clock for tests: sleeping returns at once, advances the time and is recorded.
class VirtualClock : public Clock {
  public:
    void sleep(int ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    std::int64_t nowMs() const override { return now; }

    std::int64_t now = 0;
    std::vector<int> sleeps;
};

}  // namespace tramor::form
