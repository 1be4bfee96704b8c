/*
 * Reads the current local time, after tzset reloads the zone, to report whether daylight saving is
 * in effect and the whole-hour offset east of UTC.
 */
#include "platform/system_time_zone.h"

#include <ctime>

namespace tramor::platform {

namespace {

std::tm localNow() {
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int daylightIn(const std::tm& local) {
    return local.tm_isdst > 0 ? 1 : 0;
}

}  // namespace

int queryDaylightInEffect() {
    return daylightIn(localNow());
}

int systemTimeZoneHours() {
    const std::tm local = localNow();
    // `timezone` is the standard offset in seconds west of UTC.
    const long standardEast = -timezone;
    int hours = static_cast<int>(standardEast / 3600);
    if (daylightIn(local) == 1) {
        // Adds the daylight shift: a standard offset of +1 h with tm_gmtoff 7200 gives 1 + 1 = 2.
        // Division truncates, so +5:30 gives 5.
        hours += static_cast<int>((local.tm_gmtoff - standardEast) / 3600);
    }
    return hours;
}

}  // namespace tramor::platform
