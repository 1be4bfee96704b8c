#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tramor::stats {

// "1:02:05" for 3725 seconds (to the nearest second): hours, then minutes and seconds that line up
// in a column.
std::string durationText(std::chrono::milliseconds span);

// The span in whole seconds, rounded: what the library's columns and the
// command line's figures hold.
std::int64_t roundedSeconds(std::chrono::milliseconds span);

// "2024-03-05 07:00": the minute, shown `timeZoneHours` ahead of UTC.
std::string localMinuteText(std::chrono::sys_seconds time, int timeZoneHours);

}  // namespace tramor::stats
