/*
 * Formats UTC moments and GPS positions as readable one-line text, built on the XML time text and
 * fixed-point number formatting.
 */
#include "geotag/plan_text.h"

#include "files/xml_time.h"
#include "form/number_text.h"

namespace tramor::geotag {

std::string utcText(Moment time) {
    // "2026-05-01T08:00:25.250Z" made readable.
    std::string text = files::xmlDateTimeText(time);
    // The 'T' between date and time becomes a space, and the final character, the 'Z', becomes "
    // UTC".
    text[text.find('T')] = ' ';
    text.replace(text.size() - 1, 1, " UTC");
    return text;
}

std::string positionText(const GpsPosition& position) {
    // Six decimals for degrees, one for metres.
    std::string text = form::formatFixed(position.latitude, 6, ".") + ", " +
                       form::formatFixed(position.longitude, 6, ".");
    if (position.altitude) {
        text += ", " + form::formatFixed(*position.altitude, 1, ".") + " m";
    }
    return text + ", " + utcText(position.time);
}

}  // namespace tramor::geotag
