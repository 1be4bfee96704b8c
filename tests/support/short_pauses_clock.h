#pragma once

#include "platform/system_clock.h"

namespace tramor::testing_support {

// The real clock with the program's pauses a tenth as long. The pauses give a
// real device time to settle after a command; the emulator settles at once, so
// a link test keeps each pause in its place without waiting out its length.
// The unit tests hold the pauses' exact lengths on the virtual clock.
class ShortPausesClock : public form::Clock {
  public:
    void sleep(int ms) override { real_.sleep(ms / 10); }
    std::int64_t nowMs() const override { return real_.nowMs(); }

  private:
    platform::SystemClock real_;
};

}  // namespace tramor::testing_support
