#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include "form/message_pump.h"

namespace tramor::qt {

// Handles pending events during a wait, sleeping briefly when there are none.
class EventPump : public form::MessagePump {
  public:
    void processMessages() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
};

}  // namespace tramor::qt
