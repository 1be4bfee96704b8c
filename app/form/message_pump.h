#pragma once

namespace tramor::form {

// Lets a wait on the UI thread handle pending events (timers, page replies).
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual void processMessages() = 0;
};

}  // namespace tramor::form
