#pragma once

#include <functional>

#include "form/message_pump.h"

namespace tramor::form {

// A message pump for tests: counts the passes and runs `onPass` for each,
// which stands for whatever events would arrive meanwhile.
class CountingPump : public MessagePump {
  public:
    void processMessages() override {
        ++passes;
        if (onPass) {
            onPass();
        }
    }

    int passes = 0;
    std::function<void()> onPass;
};

}  // namespace tramor::form
