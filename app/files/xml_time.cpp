/*
 * Reads and writes the xsd:dateTime text of GPX and KML times as tracks::PointTime. Reading first
 * tries a quick check of the fixed UTC form. It then falls back to a general reader that splits
 * fields at their separators, accepts a fractional second and a zone offset, and subtracts that
 * offset to reach UTC. Whether a date exists is left to tracks::calendarTime; when it gives no
 * time, the text is unreadable. Writing fills a fixed template's digits in place and adds
 * milliseconds only when there are any.
 */
#include "files/xml_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "files/xml_text.h"
#include "form/number_text.h"
#include "tracks/cell_format.h"

namespace tramor::files {

namespace {

using namespace std::chrono;

std::optional<int> digits(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number; empty text or trailing characters give nullopt.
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
    // A designator without a leading sign is refused. The sign is removed before the colons:
    // "+02:00" becomes "0200", which is 120 minutes, and "-0530" is -330.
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
    // Zeros pad the number to `width`; a wider number is appended unchanged, so year 812 becomes
    // "0812".
    text.append(static_cast<std::size_t>(std::max<long>(width - (end - buffer), 0)), '0');
    text.append(buffer, end);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number of the digits at `text[at]`, `count` of them; -1 when one is not a digit.
int fixedDigits(std::string_view text, std::size_t at, std::size_t count) {
    // The caller must have checked that `text` holds `at + count` characters; canonicalUtcTime's
    // shape check does.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The milliseconds of the digits of a fraction of a second ("25" of ".25"),
// rounded to the nearest.
milliseconds fractionMilliseconds(std::string_view digitsText) {
    long long value = 0;
    // Exactly four digits are taken, padded with zeros, then rounded to milliseconds: "25" is
    // 2500, and (2500 + 5) / 10 gives 250 ms. For "12345", 1234 gives 123 ms, and later digits are
    // ignored.
    for (std::size_t i = 0; i < 4; ++i) {
        value = value * 10 + (i < digitsText.size() ? digitsText[i] - '0' : 0);
    }
    return milliseconds((value + 5) / 10);
}

// The form nearly every file writes, "2024-05-01T10:20:30Z" with or without
// a fraction of a second, read without the general parser; nullopt for
// any other form, which the general parser then reads.
std::optional<std::optional<tracks::PointTime>> canonicalUtcTime(std::string_view text) {
    // The nested optional tells three cases apart: an empty outer value means another form, an
    // empty inner value means this form but no date, and otherwise it holds the time.
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() < kShape.size() + 1 || text.back() != 'Z') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] != 'd' && text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    // Between the seconds and the "Z" there is nothing, or a point followed by at least one digit;
    // "…30.Z" is left to the general reader.
    const std::string_view fraction = text.substr(kShape.size(), text.size() - kShape.size() - 1);
    if (!fraction.empty() && (fraction.size() < 2 || fraction.front() != '.' ||
                              !std::all_of(fraction.begin() + 1, fraction.end(), isDigit))) {
        return std::nullopt;
    }
    const int fields[] = {fixedDigits(text, 0, 4),  fixedDigits(text, 5, 2),
                          fixedDigits(text, 8, 2),  fixedDigits(text, 11, 2),
                          fixedDigits(text, 14, 2), fixedDigits(text, 17, 2)};
    // Year 0 is refused here.
    if (std::any_of(std::begin(fields), std::end(fields), [](int field) { return field < 0; }) ||
        fields[0] < 1) {
        return std::nullopt;
    }
    const auto whole =
        tracks::calendarTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    // When calendarTime gives no time for text of this shape, the result is unreadable outright
    // and the general reader does not retry it.
    if (!whole) {
        return std::optional<tracks::PointTime>();
    }
    return *whole + fractionMilliseconds(fraction.empty() ? fraction : fraction.substr(1));
}

void putDigits(char* at, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::optional<tracks::PointTime> xmlDateTime(std::string_view text) {
    text = trimmedText(text);
    if (const auto canonical = canonicalUtcTime(text)) {
        return *canonical;
    }
    // The fields are taken from the front of `text` one after another, leaving the seconds and
    // zone, such as "30.5+02:00".
    const auto year = form::takeWholeNumber(text, '-');
    const auto month = form::takeWholeNumber(text, '-');
    const auto day = form::takeWholeNumber(text, 'T');
    const auto hour = form::takeWholeNumber(text, ':');
    const auto minute = form::takeWholeNumber(text, ':');
    // The zone starts at the first "Z", "+" or "-"; without one, the seconds run to the end and
    // the empty zone counts as UTC.
    const std::size_t zoneStart = std::min(text.find_first_of("Z+-"), text.size());
    const auto second = form::parseCellNumber(text.substr(0, zoneStart), ".");
    const auto offset = zoneOffset(text.substr(zoneStart));
    if (!year || !month || !day || !hour || !minute || !second || !offset || *year < 1 ||
        *year > 9999 ||
        text.substr(0, zoneStart).find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto local = tracks::calendarTime(*year, *month, *day, *hour, *minute, 0);
    // Seconds below 61 pass, which admits 60.x. They are added as rounded milliseconds, so 30.2504
    // s adds 30250 ms.
    if (!local || !(*second >= 0 && *second < 61)) {
        return std::nullopt;
    }
    // Subtracting the offset turns local time into UTC: 10:00+02:00 is 08:00Z.
    return *local + milliseconds(std::llround(*second * 1000)) - *offset;
}

std::string xmlDateTimeText(tracks::PointTime time) {
    // floor rather than truncation keeps the time of day non-negative for instants before 1970.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    std::string text;
    text.reserve(20);
    appendPadded(text, static_cast<int>(date.year()), 4);
    text += "-MM-DDTHH:MM:SSZ";
    // `rest` points at the dash after the year, counted from the end, so a longer year still
    // works. The month sits at +1, the day at +4, the hours at +7, the minutes at +10 and the
    // seconds at +13.
    char* const rest = text.data() + text.size() - 16;
    putDigits(rest + 1, static_cast<unsigned>(date.month()), 2);
    putDigits(rest + 4, static_cast<unsigned>(date.day()), 2);
    putDigits(rest + 7, static_cast<unsigned>(clock.hours().count()), 2);
    putDigits(rest + 10, static_cast<unsigned>(clock.minutes().count()), 2);
    putDigits(rest + 13, static_cast<unsigned>(clock.seconds().count()), 2);
    if (const auto fraction = clock.subseconds().count(); fraction != 0) {
        // ".000" goes in before the "Z" and its three digits are overwritten with the fraction:
        // 200 gives "08:05:00.200Z".
        text.insert(text.size() - 1, ".000");
        putDigits(text.data() + text.size() - 4, static_cast<unsigned>(fraction), 3);
    }
    return text;
}

std::optional<sys_seconds> wholeSeconds(const std::optional<tracks::PointTime>& time) {
    // chrono::round goes to the nearest second and sends a half to the even second.
    return time ? std::optional(round<seconds>(*time)) : std::nullopt;
}

bool xmlWritableYear(tracks::PointTime time) {
    // The day is taken with floor, so every instant of 31 December 9999 passes and none before
    // year 1 does.
    const int year = static_cast<int>(year_month_day{floor<days>(time)}.year());
    return year >= 1 && year <= 9999;
}

}  // namespace tramor::files
