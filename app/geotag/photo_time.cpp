/*
 * Turns the date and time, UTC offset and sub-second texts a camera writes into chrono values,
 * refusing any text that does not keep its fixed pattern. The two parsers first check the length
 * and the fixed separators, then read each field with digitsAt, so a field holding a sign, a blank
 * or a letter makes the whole text nullopt. subSecondOf instead falls back to zero on anything it
 * cannot read.
 */
#include "geotag/photo_time.h"

#include <charconv>

namespace tramor::geotag {

namespace {

// The digits at `at`, `count` of them; nullopt when any is no digit.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    // Callers keep at + count within the text; each parser checks the length before reading a
    // field.
    int value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + count, value);
    // from_chars takes a leading minus for an int, so "-5" would pass as a two-digit field; a sign
    // in the first place is refused here. Requiring end to reach first + count refuses a field
    // that stops early, such as "1 " for a month.
    if (error != std::errc() || end != first + count || *first == '+' || *first == '-') {
        return std::nullopt;
    }
    return value;
}

// A '#' in the pattern matches any character, because the digits are checked later by digitsAt.
// text[i] is read for every index of the pattern, so text must be at least as long;
// parseExifDateTime checks that first.
bool separatorsAre(std::string_view text, std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '#' && text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::chrono::local_seconds> parseExifDateTime(std::string_view text) {
    constexpr std::string_view kPattern = "####:##:## ##:##:##";
    // The length check comes first so that separatorsAre never reads past the text.
    if (text.size() != kPattern.size() || !separatorsAre(text, kPattern)) {
        return std::nullopt;
    }
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    // A leap second of 60 is refused along with any hour above 23 or minute above 59.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // This is where month 0, day 0, the 30th of February and the all-zero dates of cameras without
    // a set clock are refused, since only the time fields were range-checked above.
    if (!date.ok()) {
        return std::nullopt;
    }
    // local_days carries no zone: the result is the camera's wall-clock reading.
    return std::chrono::local_days(date) + std::chrono::hours(*hour) +
           std::chrono::minutes(*minute) + std::chrono::seconds(*second);
}

std::optional<std::chrono::seconds> parseExifOffset(std::string_view text) {
    // Exactly six characters: "+02:00" gives 7200 s.
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
        return std::nullopt;
    }
    const auto hours = digitsAt(text, 1, 2);
    const auto minutes = digitsAt(text, 4, 2);
    // Hours above 14, the same bound as kMostZoneHours, are refused.
    if (!hours || !minutes || *hours > 14 || *minutes > 59) {
        return std::nullopt;
    }
    const std::chrono::seconds offset = std::chrono::hours(*hours) + std::chrono::minutes(*minutes);
    // The sign applies to the whole sum, so "-05:30" is -19800 s rather than -5 h plus 30 min.
    return text[0] == '-' ? -offset : offset;
}

std::chrono::milliseconds subSecondOf(std::string_view digits) {
    // Trailing blanks are taken off first, so a field padded with spaces still reads as its
    // digits.
    while (!digits.empty() && digits.back() == ' ') {
        digits.remove_suffix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::chrono::milliseconds(0);
    }
    int milliseconds = 0;
    // Only the first three digits count, and missing ones count as zeros: "25" gives 250 ms, "5"
    // gives 500 ms and "123456" gives 123 ms, cut rather than rounded.
    for (std::size_t i = 0; i < 3; ++i) {
        milliseconds = milliseconds * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    }
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace tramor::geotag
