/*
 * Real clock time: sleeping blocks the calling thread, and nowMs reads the steady clock, which
 * never goes back, so only differences between readings mean anything.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <thread>

namespace tramor::platform {

void SystemClock::sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tramor::platform
