#pragma once

#include <functional>

#include "platform/system_clock.h"

namespace tramor::qt {

// The pauses of the device sequences run on the window's thread. A pause keeps
// the window painting instead of blocking it: it runs the event loop for its
// length, shows the busy cursor, refuses the user's input and holds the form's
// timers, so the device sees the same bytes and pauses and nothing else starts
// on it before the sequence is through.
class PaintingClock : public platform::SystemClock {
  public:
    void sleep(int ms) override;

    // True while work is shown in progress: a pause then refuses all input.
    // Otherwise (the serial link's idle reset) it refuses only the controls
    // that start device work, and the user goes on with the rest.
    void setWorkShown(std::function<bool()> workShown) { workShown_ = std::move(workShown); }

    // True while a pause runs; the form's timers skip their ticks then.
    static bool pausing();

  private:
    std::function<bool()> workShown_;
};

}  // namespace tramor::qt
