#include "form/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tramor::form {

namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool allZeroDigits(std::string_view text) {
    return text.find_first_of("123456789") == std::string_view::npos;
}

std::string withSeparator(std::string text, std::string_view separator) {
    return separator == "." ? text : replaceAll(text, ".", separator);
}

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

}  // namespace

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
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

std::string formatFixed(double value, int decimals, std::string_view separator) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    // A value that rounds to zero is shown as zero, never as "-0.000".
    if (!text.empty() && text.front() == '-' && allZeroDigits(text)) {
        text.erase(0, 1);
    }
    return withSeparator(std::move(text), separator);
}

std::string formatGeneral(double value, std::string_view separator) {
    if (value == 0 || !std::isfinite(value)) {
        return value == 0 ? "0" : std::to_string(value);
    }
    constexpr int kDigits = 15;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", kDigits - 1, value);
    const char* exponentMark = std::strchr(buffer, 'e');
    const int exponent = std::atoi(exponentMark + 1);
    std::string text;
    if (exponent < -5 || exponent >= kDigits) {
        std::string mantissa(static_cast<const char*>(buffer), exponentMark);
        trimTrailingZeros(mantissa);
        text = mantissa + "E" + std::to_string(exponent);
    } else {
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", kDigits - 1 - exponent, value);
        text.assign(buffer, static_cast<std::size_t>(n));
        trimTrailingZeros(text);
    }
    return withSeparator(std::move(text), separator);
}

std::optional<double> parseCellNumber(std::string_view text, std::string_view separator) {
    text = trimBlanks(text);
    std::string normal = separator.empty() || separator == "."
                             ? std::string(text)
                             : replaceAll(text, separator, ".");
    std::string_view digits = normal;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseCellInteger(std::string_view text) {
    text = trimBlanks(text);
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

}  // namespace tramor::form
