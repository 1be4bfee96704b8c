#pragma once

#include <ctime>

namespace tramor::common {

namespace detail {

inline std::tm localNow() {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

inline int daylightIn(const std::tm& local) {
    return local.tm_isdst > 0 ? 1 : 0;
}

}  // namespace detail

// 1 when daylight saving time is in effect now, else 0.
inline int queryDaylightInEffect() {
    return detail::daylightIn(detail::localNow());
}

// The system's offset from UTC in whole hours: the standard offset truncated
// toward zero (+5:30 gives 5, -3:30 gives -3), plus the daylight shift in whole
// hours when daylight saving is in effect. The program shows device times in
// this zone by default, and the emulator's device keeps its clock in it.
inline int systemTimeZoneHours() {
    const std::tm local = detail::localNow();
    // `timezone` is the standard offset in seconds west of UTC.
    const long standardEast = -timezone;
    int hours = static_cast<int>(standardEast / 3600);
    if (detail::daylightIn(local) == 1) {
        hours += static_cast<int>((local.tm_gmtoff - standardEast) / 3600);
    }
    return hours;
}

}  // namespace tramor::common
