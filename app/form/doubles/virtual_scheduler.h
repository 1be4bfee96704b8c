#pragma once

#include <cstdint>
#include <vector>

#include "form/controls.h"

namespace tramor::form {

// Drives timer models in tests: advancing the virtual time fires every enabled
// timer once per elapsed interval, in order of due time.
class VirtualScheduler {
  public:
    void add(Timer& timer);
    void advance(std::int64_t ms);
    std::int64_t now() const { return now_; }

  private:
    struct Entry {
        Timer* timer;
        std::int64_t due;
        bool wasEnabled;
    };
    void rearm(Entry& entry);

    std::vector<Entry> entries_;
    std::int64_t now_ = 0;
};

}  // namespace tramor::form
