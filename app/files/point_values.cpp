/*
 * Turns the texts of a track point's values into a TrackPoint and hands finished points on to a
 * sink. Each reader returns an empty string when it took its value, and otherwise says why the
 * text is wrong. readField routes a point's texts to the number, speed, sensor and time readers,
 * which end in numberWithin or xmlDateTime. PointHandOver tracks whether a track has begun and
 * whether a segment is pending. That state decides when the sink's beginTrack and endTrack are
 * called, and which point is marked as starting a segment.
 */
#include "files/point_values.h"

#include <charconv>

#include "files/xml_text.h"
#include "files/xml_time.h"
#include "form/number_text.h"

namespace tramor::files {

namespace {

// Reads a number from -`limit` to `limit`; why it is not one otherwise.
std::string numberWithin(const char* what, std::string_view text, double limit, double& value) {
    // The plain form every program writes is read at once; any other goes
    // the way of the cells' numbers, which also says what is wrong.
    double plain = 0;
    // from_chars must use up the whole text, so text such as "12.5x", a leading '+' or surrounding
    // spaces fail here and fall through to the cell parser.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), plain);
    if (error == std::errc() && end == text.data() + text.size() && plain >= -limit &&
        plain <= limit) {
        value = plain;
        return {};
    }
    // Reached when the plain form failed or lay out of range. A plain number out of range is read
    // again here and rejected again, so both paths end at outOfRange.
    const auto number = form::parseCellNumber(text, ".");
    if (number && *number >= -limit && *number <= limit) {
        value = *number;
        return {};
    }
    return outOfRange(what, text, limit);
}

struct SensorReading {
    const char* what;
    // Beyond it a reading is damaged.
    double limit;
    // A member pointer, so one table entry can set whichever optional reading of the point it
    // names.
    std::optional<double> tracks::TrackPoint::*value;
};

// Indexed by the Sensor enum's value, so the entries must keep the order HeartRate, Cadence,
// Power, Temperature.
constexpr SensorReading kSensors[] = {
    {"heart rate", 1000, &tracks::TrackPoint::heartRate},
    {"cadence", 1000, &tracks::TrackPoint::cadence},
    {"power", 100000, &tracks::TrackPoint::power},
    {"temperature", 1000, &tracks::TrackPoint::temperature},
};

}  // namespace

std::string readPosition(std::string_view latitude, std::string_view longitude,
                         tracks::TrackPoint& point) {
    // Longitude is read only when latitude was taken, so only the first wrong one is reported. A
    // rejected text never changes the point's coordinate.
    std::string wrong = numberWithin("latitude", latitude, kMaxLatitude, point.latitude);
    if (wrong.empty()) {
        wrong = numberWithin("longitude", longitude, kMaxLongitude, point.longitude);
    }
    return wrong;
}

std::string readOptionalNumber(std::string_view text, const char* what, double limit,
                               std::optional<double>& value) {
    // A blank or all-space text means the value is absent: the optional is left as it was and no
    // fault is reported.
    text = trimmedText(text);
    if (text.empty()) {
        return {};
    }
    double number = 0;
    std::string wrong = numberWithin(what, text, limit, number);
    // On a wrong text, `value` keeps whatever it held before.
    if (wrong.empty()) {
        value = number;
    }
    return wrong;
}

std::string readOptionalSpeed(std::string_view text, tracks::TrackPoint& point) {
    std::optional<double> metresPerSecond;
    // The 1e6 bound applies to the raw metres per second, before conversion to km/h.
    std::string wrong = readOptionalNumber(text, "speed", 1e6, metresPerSecond);
    // Set only when a value was taken, so a blank or wrong text leaves speedKmh untouched.
    if (metresPerSecond) {
        point.speedKmh = *metresPerSecond * tracks::kKmhPerMetrePerSecond;
    }
    return wrong;
}

std::string readOptionalSensor(Sensor sensor, std::string_view text, tracks::TrackPoint& point) {
    const SensorReading& reading = kSensors[static_cast<std::size_t>(sensor)];
    return readOptionalNumber(text, reading.what, reading.limit, point.*reading.value);
}

std::string readField(Field field, std::string_view text, tracks::TrackPoint& point) {
    switch (field) {
        case Field::Elevation:
            return readOptionalNumber(text, "elevation", kMaxElevation, point.elevation);
        case Field::Time:
            return readOptionalTime(text, point.time);
        case Field::Speed:
            return readOptionalSpeed(text, point);
        case Field::HeartRate:
            return readOptionalSensor(Sensor::HeartRate, text, point);
        case Field::Cadence:
            return readOptionalSensor(Sensor::Cadence, text, point);
        case Field::Power:
            return readOptionalSensor(Sensor::Power, text, point);
        case Field::Temperature:
            return readOptionalSensor(Sensor::Temperature, text, point);
    }
    // Reached only for a Field outside the listed enumerators, which is treated as taken.
    return {};
}

void PointHandOver::point(tracks::TrackPoint point, std::string_view trackName) {
    // The first point of a track never starts a segment, even when startSegment() came before it.
    // The pending flag is cleared either way.
    point.startsSegment = segmentStarts_ && begun_;
    segmentStarts_ = false;
    if (!begun_) {
        begun_ = true;
        // The track is begun only at its first point, so a name collected before the points is
        // ready by then, and a track with no points never reaches the sink.
        sink_.beginTrack(std::string(trimmedText(trackName)));
    }
    sink_.point(point);
}

void PointHandOver::endTrack() {
    if (begun_) {
        sink_.endTrack();
        // Only begun tracks are counted, so tracks() and fault's track numbers skip tracks that
        // had no points.
        ++tracks_;
    }
    begun_ = false;
}

std::string PointHandOver::fault(const std::string& path, std::size_t line, std::size_t pointNumber,
                                 const std::string& wrong) const {
    // tracks_ + 1 is the number of the track being read. For example, with two tracks handed over,
    // a fault in the next reads "track 3".
    return path + ", line " + std::to_string(line) + ": track " + std::to_string(tracks_ + 1) +
           ", point " + std::to_string(pointNumber) + ": " + wrong + ".";
}

std::string readOptionalTime(std::string_view text, std::optional<tracks::PointTime>& time) {
    text = trimmedText(text);
    if (text.empty()) {
        return {};
    }
    time = xmlDateTime(text);
    // A time that cannot be read resets `time` to no value, dropping any time the point had.
    return time ? std::string() : "the time \"" + std::string(text) + "\" is not a valid time";
}

}  // namespace tramor::files
