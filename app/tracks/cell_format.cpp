/*
 * Converts between the texts of a point's time, position and altitude cells and the values they
 * stand for. Times are written by formatPointTime and read back by parsePointTime through
 * calendarTime, which checks every field. shiftPointTime chains the two to move a cell by whole
 * hours, keeping its count of blanks and leaving unreadable cells untouched.
 */
#include "tracks/cell_format.h"

#include <charconv>
#include <cmath>

#include "form/number_text.h"

namespace tramor::tracks {

std::string formatPointTime(int year, unsigned month, unsigned day, long hour, long minute,
                            long second) {
    char buffer[80];
    char* at = buffer;
    // Writes the number without leading zeros, then the text after it, and leaves at just past
    // both; put(5, "/") adds "5/".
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
    // floor, not a cast, so a time before 1970 still lands on its own day and the clock part stays
    // from 0 to under 24 hours.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return formatPointTime(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                           static_cast<unsigned>(date.day()), clock.hours().count(),
                           clock.minutes().count(), static_cast<long>(clock.seconds().count()));
}

std::optional<std::chrono::sys_seconds> calendarTime(int year, int month, int day, int hour,
                                                     int minute, double second) {
    using namespace std::chrono;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || !(second >= 0 && second < 61)) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Catches days the month lacks, such as February 30, which the range check above lets through.
    if (!date.ok()) {
        return std::nullopt;
    }
    // Seconds that round to 60 carry into the next minute.
    return sys_days(date) + hours(hour) + minutes(minute) +
           seconds(static_cast<long long>(std::llround(second)));
}

std::optional<std::chrono::sys_seconds> parsePointTime(std::string_view text) {
    using namespace std::chrono;
    const auto year = form::takeWholeNumber(text, '/');
    const auto month = form::takeWholeNumber(text, '/');
    const auto day = form::takeWholeNumber(text, ' ');
    const auto hour = form::takeWholeNumber(text, ':');
    const auto minute = form::takeWholeNumber(text, ':');
    const auto second = form::takeWholeNumber(text, '\0');
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    return calendarTime(*year, *month, *day, *hour, *minute, *second);
}

std::string shiftPointTime(std::string_view text, int hours) {
    const auto time = text == kNoPointTime ? std::nullopt : parsePointTime(text);
    if (!time) {
        return std::string(text);
    }
    // The new text always has two blanks after the date, which are replaced by as many as the old
    // text had; "2011/5/3 23:0:0" moved 2 hours gives "2011/5/4 1:0:0" with its single blank.
    std::string shifted = formatPointTime(*time + std::chrono::hours(hours));
    const std::size_t dateEnd = text.find(' ');
    const std::size_t blanks = text.find_first_not_of(' ', dateEnd) - dateEnd;
    const std::size_t shiftedEnd = shifted.find(' ');
    shifted.replace(shiftedEnd, 2, blanks, ' ');
    return shifted;
}

std::string formatDegrees(double degrees, std::string_view separator) {
    return form::formatFixed(degrees, 5, separator);
}

std::string formatAltitude(double metres, std::string_view separator) {
    return form::formatFixed(metres, 1, separator);
}

}  // namespace tramor::tracks
