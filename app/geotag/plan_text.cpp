#include "geotag/plan_text.h"

#include <cstdio>

#include "form/number_text.h"

namespace tramor::geotag {

std::string utcText(std::chrono::sys_seconds time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string positionText(const GpsPosition& position) {
    std::string text = form::formatFixed(position.latitude, 6, ".") + ", " +
                       form::formatFixed(position.longitude, 6, ".");
    if (position.altitude) {
        text += ", " + form::formatFixed(*position.altitude, 1, ".") + " m";
    }
    return text + ", " + utcText(position.time);
}

}  // namespace tramor::geotag
