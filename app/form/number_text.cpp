/*
 * Converts between numbers and the texts the grids hold, with the user's decimal separator.
 * Formatting writes the separator as the point, either directly or by replacing "." in library
 * output; reading replaces the separator by "." first. Reading tries an exact fast path for short
 * plain decimals before the library's general reader, and both number readers accept blanks around
 * the number and a leading plus sign.
 */
#include "form/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tramor::form {

namespace {

// Only spaces and tabs count as blanks.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// True for texts such as "-0.000" whose digits are all zero, so their sign can be dropped.
bool allZeroDigits(std::string_view text) {
    return text.find_first_of("123456789") == std::string_view::npos;
}

std::string withSeparator(std::string text, std::string_view separator) {
    return separator == "." || text.find('.') == std::string::npos
               ? text
               : replaceAll(text, ".", separator);
}

// Only texts with a point lose zeros, so "100" keeps them; "2.500" becomes "2.5" and "3.000"
// becomes "3".
void trimTrailingZeros(std::string& text) {
    if (text.find('.') == std::string::npos) {
        return;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
}

// Every power of ten up to 1e22 is exact in a double, so dividing by one rounds only once.
constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The text of scaled / 10^decimals with exactly `decimals` places.
std::string fixedFromScaled(long long scaled, int decimals, std::string_view separator) {
    char digits[32];
    const bool negative = scaled < 0;
    const auto magnitude = static_cast<unsigned long long>(negative ? -scaled : scaled);
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    static_cast<void>(error);
    std::string_view whole(digits, static_cast<std::size_t>(end - digits));
    std::string text;
    text.reserve(whole.size() + separator.size() + 3);
    if (negative) {
        text += '-';
    }
    const auto places = static_cast<std::size_t>(decimals);
    // Example: scaled 5 with 3 decimals gives "0.005"; scaled -1234 with 2 gives "-12.34".
    if (whole.size() <= places) {
        text += '0';
        if (places > 0) {
            text += separator;
            text.append(places - whole.size(), '0');
            text += whole;
        }
        return text;
    }
    text += whole.substr(0, whole.size() - places);
    if (places > 0) {
        text += separator;
        text += whole.substr(whole.size() - places);
    }
    return text;
}

// Reads "[-]digits[.digits]" of at most 15 significant digits exactly; other
// forms are left to the general reader.
std::optional<double> fastDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool point = false;
    bool any = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A sixteenth significant digit is refused before it is added, keeping the mantissa below
        // 10^15 and so exact in a double; a second point also fails here.
        if (c < '0' || c > '9' || digits >= 15) {
            return std::nullopt;
        }
        any = true;
        // Leading zeros are not significant digits, though after the point they still count as
        // places.
        if (mantissa != 0 || c != '0') {
            ++digits;
        }
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        fraction += point ? 1 : 0;
    }
    // Fails for an empty or sign-only text, and for more places than the table holds.
    if (!any || fraction >= static_cast<int>(kPowersOfTen.size())) {
        return std::nullopt;
    }
    const double value =
        static_cast<double>(mantissa) / kPowersOfTen[static_cast<std::size_t>(fraction)];
    return negative ? -value : value;
}

}  // namespace

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    // An empty `from` copies the text unchanged.
    while (!from.empty()) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            break;
        }
        result.append(text.substr(pos, hit - pos));
        result.append(to);
        pos = hit + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

std::string withDecimalPoint(std::string_view text, std::string_view separator) {
    return separator.empty() || separator == "." ? std::string(text)
                                                 : replaceAll(text, separator, ".");
}

std::string formatFixed(double value, int decimals, std::string_view separator) {
    // Halves round away from zero, as the pictures of the user's number texts do.
    if (decimals >= 0 && decimals < static_cast<int>(kPowersOfTen.size()) && std::isfinite(value) &&
        std::fabs(value) * kPowersOfTen[static_cast<std::size_t>(decimals)] < 1e15) {
        // The 1e15 bound keeps the rounded value within long long range. Example: 2.5 with no
        // decimals gives "3", and -0.001 with 2 gives "0.00" because the scaled value rounds to 0
        // and carries no sign.
        return fixedFromScaled(
            std::llround(value * kPowersOfTen[static_cast<std::size_t>(decimals)]), decimals,
            separator);
    }
    // Larger values, NaN and infinities take the library's fixed form; a failed conversion leaves
    // an empty text.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // The fixed form keeps the sign of a negative value that rounds to zero, as in "-0.00"; that
    // sign is dropped.
    if (!text.empty() && text.front() == '-' && allZeroDigits(text)) {
        text.erase(0, 1);
    }
    return withSeparator(std::move(text), separator);
}

std::string formatGeneral(double value, std::string_view separator) {
    constexpr int kDigits = 15;
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero, non-finite values and magnitudes from 1e-5 up to below 1e15 are written without an
    // exponent; the rest get a mantissa and "E".
    if (value == 0 || !std::isfinite(value) || (magnitude >= 1e-5 && magnitude < 1e15)) {
        // Plain notation: the general form of printf's "%.15g" with trailing zeros dropped.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                std::chars_format::general, kDigits);
        std::string text(buffer, error == std::errc() ? end : buffer);
        if (text.find('e') == std::string::npos) {
            return withSeparator(std::move(text), separator);
        }
        // 1e-5 up to 1e-4 is written plainly too.
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", kDigits + 4, value);
        // Nineteen places reach 15 significant digits for magnitudes down to 1e-5 before the
        // trailing zeros are trimmed.
        text.assign(buffer, static_cast<std::size_t>(n));
        trimTrailingZeros(text);
        return withSeparator(std::move(text), separator);
    }
    // Example: 1.5e20 prints "1.50000000000000e+20"; the mantissa trims to "1.5" and atoi drops
    // the plus sign and leading zeros, giving "1.5E20".
    std::snprintf(buffer, sizeof buffer, "%.*e", kDigits - 1, value);
    const char* exponentMark = std::strchr(buffer, 'e');
    std::string mantissa(static_cast<const char*>(buffer), exponentMark);
    trimTrailingZeros(mantissa);
    return withSeparator(mantissa + "E" + std::to_string(std::atoi(exponentMark + 1)), separator);
}

std::optional<double> parseCellNumber(std::string_view text, std::string_view separator) {
    text = trimBlanks(text);
    std::string normal;
    std::string_view digits = text;
    // Example with ",": "3,5" becomes "3.5"; a text already using "." is read as it stands.
    if (!separator.empty() && separator != "." && text.find(separator) != std::string_view::npos) {
        normal = replaceAll(text, separator, ".");
        digits = normal;
    }
    if (const auto fast = fastDecimal(digits)) {
        return fast;
    }
    // from_chars takes no leading plus sign, so it is stripped before the general read.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Trailing characters, out-of-range values and the infinities and NaN that from_chars accepts
    // all fail.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseCellInteger(std::string_view text) {
    text = trimBlanks(text);
    // from_chars takes no plus sign, so "+8" is read as "8".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string formatRounded(double value, int decimals, std::string_view separator) {
    // Halves round away from zero before formatting: 3.33333 with 3 decimals gives 3333 / 1000,
    // written "3.333".
    const double scale = std::pow(10.0, decimals);
    return formatGeneral(std::round(value * scale) / scale, separator);
}

std::optional<int> takeWholeNumber(std::string_view& text, char stop) {
    // Leading spaces are consumed even when no number follows.
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    // Example: " 12,5" with stop ',' gives 12 and leaves "5"; when the stop is absent nothing is
    // read.
    const std::size_t end = stop == '\0' ? text.size() : text.find(stop);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    int value = 0;
    const std::string_view digits = text.substr(0, end);
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    text.remove_prefix(stop == '\0' ? end : end + 1);
    return value;
}

}  // namespace tramor::form
