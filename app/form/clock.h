#pragma once

#include <cstdint>

namespace tramor::form {

// Every pause of the program goes through this seam, so tests can run the
// timed sequences at full speed and check each pause.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual void sleep(int ms) = 0;
    virtual std::int64_t nowMs() const = 0;
};

}  // namespace tramor::form
