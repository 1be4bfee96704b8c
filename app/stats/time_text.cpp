/*
 * Formats time spans and instants as text, rounding spans to whole seconds first.
 */
#include "stats/time_text.h"

#include <cstdio>

namespace tramor::stats {

std::int64_t roundedSeconds(std::chrono::milliseconds span) {
    // std::chrono::round goes to the nearest second and breaks ties toward the even one, so 1500
    // ms gives 2 and 2500 ms also gives 2.
    return std::chrono::round<std::chrono::seconds>(span).count();
}

std::string durationText(std::chrono::milliseconds span) {
    const long long total = roundedSeconds(span);
    // Hours do not wrap into days: 90000 seconds give 25:00:00.
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

std::string localMinuteText(std::chrono::sys_seconds time, int timeZoneHours) {
    using namespace std::chrono;
    const sys_seconds local = time + hours{timeZoneHours};
    // floor keeps an instant before 1970 on its own day. For example, 23:30 UTC with a zone of 2
    // shows 01:30 of the next day.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss clock{local - day};
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02u-%02u %02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()));
    return text;
}

}  // namespace tramor::stats
