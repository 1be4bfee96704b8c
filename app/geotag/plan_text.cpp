#include "geotag/plan_text.h"

#include "files/xml_time.h"
#include "form/number_text.h"

namespace tramor::geotag {

std::string utcText(Moment time) {
    // "2026-05-01T08:00:25Z" made readable.
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    std::string text = files::xmlDateTimeText(whole);
    text[text.find('T')] = ' ';
    std::string fraction;
    if (const auto part = (time - whole).count(); part != 0) {
        fraction = "." + std::to_string(1000 + part).substr(1);
    }
    text.replace(text.size() - 1, 1, fraction + " UTC");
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
