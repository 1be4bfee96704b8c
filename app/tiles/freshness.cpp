/*
 * Works out how long a fetched tile stays fresh from its HTTP caching headers. freshUntil tries
 * the Cache-Control max-age first, then Expires measured against the answer's Date, and lifts
 * whatever it gets to the freshness floor. parseHttpDate reads the fixed-width date form, and
 * daysFromCivil turns its calendar date into a day count.
 */
#include "tiles/freshness.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "form/ascii_case.h"

namespace tramor::tiles {

namespace {

std::string_view trimmed(std::string_view text) {
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values,
    // which it does not accept.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "60s" or " 60" gives nothing, as from_chars takes no
    // leading spaces or plus sign.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The max-age directive of a Cache-Control value, in seconds.
std::optional<UnixSeconds> maxAge(std::string_view cacheControl) {
    const std::string lower = form::asciiLowerCase(cacheControl);
    std::string_view rest = lower;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view directive = trimmed(rest.substr(0, comma));
        // With no comma left, the directive is the last one. The first max-age directive decides
        // even when its value is not a number, and a spaced form such as "max-age = 60" is not
        // recognised.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        constexpr std::string_view kName = "max-age=";
        if (directive.starts_with(kName)) {
            std::string_view value = directive.substr(kName.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return number(value);
        }
    }
    return std::nullopt;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Months count from March, so a leap day falls at the end of the year, and January and
    // February count with the year before. 1970-01-01 traces to era 4, yearOfEra 369, dayOfYear
    // 306 and dayOfEra 135080, giving 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::optional<UnixSeconds> parseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": the form every server sends today.
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string lower = form::asciiLowerCase(trimmed(text));
    const std::size_t comma = lower.find(',');
    // After the comma come a space, the 20-character date and " gmt", so the length is fixed:
    // "Sun, 06 Nov 1994 08:49:37 GMT" has its comma at 3 and is 29 characters long. A one-digit
    // day fails here.
    if (comma == std::string::npos || lower.size() != comma + 26 ||
        !std::string_view(lower).ends_with(" gmt")) {
        return std::nullopt;
    }
    const std::string_view date = std::string_view(lower).substr(comma + 2, 20);
    const auto day = number(date.substr(0, 2));
    const auto found = std::find(kMonths.begin(), kMonths.end(), date.substr(3, 3));
    const auto year = number(date.substr(7, 4));
    const auto hour = number(date.substr(12, 2));
    const auto minute = number(date.substr(15, 2));
    const auto second = number(date.substr(18, 2));
    if (!day || found == kMonths.end() || !year || !hour || !minute || !second || date[2] != ' ' ||
        date[6] != ' ' || date[11] != ' ' || date[14] != ':' || date[17] != ':' || *day < 1 ||
        *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    const auto month = static_cast<unsigned>(found - kMonths.begin() + 1);
    return daysFromCivil(*year, month, static_cast<unsigned>(*day)) * 86400 + *hour * 3600 +
           *minute * 60 + *second;
}

UnixSeconds freshUntil(UnixSeconds now, const CachingHeaders& headers) {
    UnixSeconds lifetime = 0;
    if (const auto age = maxAge(headers.cacheControl)) {
        lifetime = *age;
    } else if (const auto expires = parseHttpDate(headers.expires)) {
        lifetime = *expires - parseHttpDate(headers.date).value_or(now);
    }
    // Example: max-age=3600 gives now plus the floor of a week, while an Expires 30 days after
    // Date gives now plus 30 days.
    return now + std::max(lifetime, kFreshnessFloor);
}

}  // namespace tramor::tiles
