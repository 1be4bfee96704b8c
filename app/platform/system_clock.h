#pragma once

#include "form/clock.h"

namespace tramor::platform {

// The real clock: sleeping blocks the calling thread.
class SystemClock : public form::Clock {
  public:
    void sleep(int ms) override;
    std::int64_t nowMs() const override;
};

}  // namespace tramor::platform
