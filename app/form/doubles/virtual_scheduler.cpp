/*
 * Fires timer models against a virtual clock: add records each timer with a first due time, and
 * advance repeatedly refreshes every entry, fires the earliest enabled one within the span, then
 * sets the time to the span's end.
 */
#include "form/doubles/virtual_scheduler.h"

#include <algorithm>
#include <limits>

namespace tramor::form {

void VirtualScheduler::add(Timer& timer) {
    // An interval of zero or less counts as 1 ms, so a due time lies ahead of now.
    entries_.push_back({&timer, now_ + std::max(timer.interval(), 1), timer.enabled()});
}

void VirtualScheduler::rearm(Entry& entry) {
    // A timer that was switched on counts its interval from that moment.
    const bool enabled = entry.timer->enabled();
    if (enabled && !entry.wasEnabled) {
        entry.due = now_ + std::max(entry.timer->interval(), 1);
    }
    entry.wasEnabled = enabled;
}

void VirtualScheduler::advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    for (;;) {
        // Handlers may switch timers on or off, so every entry is refreshed before each pick.
        for (Entry& entry : entries_) {
            rearm(entry);
        }
        auto next =
            std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                const auto dueA = a.wasEnabled ? a.due : std::numeric_limits<std::int64_t>::max();
                const auto dueB = b.wasEnabled ? b.due : std::numeric_limits<std::int64_t>::max();
                return dueA < dueB;
            });
        if (next == entries_.end() || !next->wasEnabled || next->due > end) {
            break;
        }
        // Example: interval 100, advance(250) from 0 fires at 100 and 200, then ends at 250 with
        // 300 due.
        now_ = next->due;
        next->due = now_ + std::max(next->timer->interval(), 1);
        next->timer->fire();
    }
    now_ = end;
    for (Entry& entry : entries_) {
        rearm(entry);
    }
}

}  // namespace tramor::form
