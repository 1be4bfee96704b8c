#pragma once

#include <chrono>
#include <string>

namespace tramor::stats {

// "1:02:05" for 3725 seconds: hours, then minutes and seconds that line up in a column.
std::string durationText(std::chrono::seconds span);

// "2024-03-05 07:00": the minute, shown `timeZoneHours` ahead of UTC.
std::string localMinuteText(std::chrono::sys_seconds time, int timeZoneHours);

}  // namespace tramor::stats
