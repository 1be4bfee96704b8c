#include "tracks/cell_format.h"

#include <charconv>

#include "form/number_text.h"

namespace tramor::tracks {

std::string formatPointTime(int year, unsigned month, unsigned day, long hour, long minute,
                            long second) {
    char buffer[80];
    char* at = buffer;
    auto put = [&at, &buffer](long number, const char* after) {
        at = std::to_chars(at, buffer + sizeof buffer, number).ptr;
        while (*after != '\0') {
            *at++ = *after++;
        }
    };
    put(year, "/");
    put(month, "/");
    put(day, "  ");
    put(hour, ":");
    put(minute, ":");
    put(second, "");
    return std::string(buffer, at);
}

std::string formatPointTime(std::chrono::sys_seconds time) {
    using namespace std::chrono;
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return formatPointTime(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                           static_cast<unsigned>(date.day()), clock.hours().count(),
                           clock.minutes().count(), static_cast<long>(clock.seconds().count()));
}

std::string formatDegrees(double degrees, std::string_view separator) {
    return form::formatFixed(degrees, 5, separator);
}

std::string formatAltitude(double metres, std::string_view separator) {
    return form::formatFixed(metres, 1, separator);
}

}  // namespace tramor::tracks
