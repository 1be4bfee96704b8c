#include "files/xml_time.h"

#include <charconv>

#include "files/xml_text.h"
#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

std::optional<int> digits(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The offset from UTC of a zone designator: "Z", "", "+02:00", "-0530" or "+02".
std::optional<minutes> zoneOffset(std::string_view zone) {
    if (zone.empty() || zone == "Z") {
        return minutes(0);
    }
    const int sign = zone.front() == '+' ? 1 : zone.front() == '-' ? -1 : 0;
    zone.remove_prefix(1);
    std::string compact(zone);
    std::erase(compact, ':');
    if (sign == 0 || (compact.size() != 2 && compact.size() != 4)) {
        return std::nullopt;
    }
    const auto hoursPart = digits(std::string_view(compact).substr(0, 2));
    const auto minutesPart =
        compact.size() == 4 ? digits(std::string_view(compact).substr(2)) : std::optional<int>(0);
    if (!hoursPart || !minutesPart || *hoursPart > 14 || *minutesPart > 59) {
        return std::nullopt;
    }
    return minutes(sign * (*hoursPart * 60 + *minutesPart));
}

void appendPadded(std::string& text, long long value, int width) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    static_cast<void>(error);
    text.append(static_cast<std::size_t>(std::max<long>(width - (end - buffer), 0)), '0');
    text.append(buffer, end);
}

}  // namespace

std::optional<sys_seconds> xmlDateTime(std::string_view text) {
    text = trimmedText(text);
    const auto year = form::takeWholeNumber(text, '-');
    const auto month = form::takeWholeNumber(text, '-');
    const auto day = form::takeWholeNumber(text, 'T');
    const auto hour = form::takeWholeNumber(text, ':');
    const auto minute = form::takeWholeNumber(text, ':');
    const std::size_t zoneStart = std::min(text.find_first_of("Z+-"), text.size());
    const auto second = form::parseCellNumber(text.substr(0, zoneStart), ".");
    const auto offset = zoneOffset(text.substr(zoneStart));
    if (!year || !month || !day || !hour || !minute || !second || !offset || *year < 1 ||
        *year > 9999 ||
        text.substr(0, zoneStart).find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto local = tracks::calendarTime(*year, *month, *day, *hour, *minute, *second);
    if (!local) {
        return std::nullopt;
    }
    return *local - *offset;
}

std::string xmlDateTimeText(sys_seconds time) {
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    std::string text;
    text.reserve(20);
    appendPadded(text, static_cast<int>(date.year()), 4);
    text += '-';
    appendPadded(text, static_cast<unsigned>(date.month()), 2);
    text += '-';
    appendPadded(text, static_cast<unsigned>(date.day()), 2);
    text += 'T';
    appendPadded(text, clock.hours().count(), 2);
    text += ':';
    appendPadded(text, clock.minutes().count(), 2);
    text += ':';
    appendPadded(text, clock.seconds().count(), 2);
    text += 'Z';
    return text;
}

bool xmlWritableYear(sys_seconds time) {
    const int year = static_cast<int>(year_month_day{floor<days>(time)}.year());
    return year >= 1 && year <= 9999;
}

}  // namespace tramor::files
