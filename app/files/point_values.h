#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "files/track_set.h"
#include "files/track_sink.h"
#include "files/xml_stream.h"
#include "files/xml_text.h"

namespace tramor::files {

// The values of a point as GPX writes them, read from their texts. Each
// returns why its text is wrong, empty when the value was taken.

// The "lat" and "lon" attributes.
std::string readPosition(std::string_view latitude, std::string_view longitude,
                         tracks::TrackPoint& point);
// A number a point may carry, within -`limit` to `limit`; a blank text is no value.
std::string readOptionalNumber(std::string_view text, const char* what, double limit,
                               std::optional<double>& value);
// A speed in metres per second, held in km/h.
std::string readOptionalSpeed(std::string_view text, tracks::TrackPoint& point);
// The sensor readings a point may carry.
enum class Sensor { HeartRate, Cadence, Power, Temperature };
// A sensor's reading, within the largest value such a sensor gives; a blank
// text is no reading.
std::string readOptionalSensor(Sensor sensor, std::string_view text, tracks::TrackPoint& point);
// What a text of a point holds, for the readers that collect a point's
// texts as the file streams by.
enum class Field { Elevation, Time, Speed, HeartRate, Cadence, Power, Temperature };
// Reads the text of `field` into the point; why it is wrong, empty when it
// was taken (a blank text is no value).
std::string readField(Field field, std::string_view text, tracks::TrackPoint& point);

// The text of one value of a point, collected as the file streams by, with
// where it began in the file.
struct ValueText {
    std::string text;
    std::size_t offset = 0;
    bool seen = false;

    // Begins the text anew at `at`; returns where its pieces go.
    std::string* restart(std::size_t at) {
        seen = true;
        offset = at;
        text.clear();
        return &text;
    }
};

// Reads the texts of a point in the order of `fields` (a value of the
// reader's, the field it holds) until one is wrong: returns why, with `at`
// set to where its text began; empty when all were taken.
template <typename Values, typename Value, std::size_t N>
std::string readFields(const Values& values, const std::array<std::pair<Value, Field>, N>& fields,
                       tracks::TrackPoint& point, std::size_t& at) {
    for (const auto& [which, field] : fields) {
        const ValueText& text = values[static_cast<std::size_t>(which)];
        if (std::string wrong = readField(field, text.text, point); !wrong.empty()) {
            at = text.offset;
            return wrong;
        }
    }
    return {};
}

// Where a streaming reader found a point: its position's texts, where it
// began in the file and its number in its track.
struct CollectedPoint {
    std::string_view latitude;
    std::string_view longitude;
    std::size_t offset = 0;
    std::size_t number = 0;
};

// Hands the points a streaming reader puts together to a sink: a track is
// begun at its first point, so one without points is never begun, and the
// first point of a segment that follows another is marked as starting it.
class PointHandOver {
  public:
    explicit PointHandOver(TrackSink& sink) : sink_(sink) {}
    // A track's element begins; its name comes with its first point.
    void startTrack() { begun_ = false; }
    // The next point begins a segment.
    void startSegment() { segmentStarts_ = true; }
    void point(tracks::TrackPoint point, std::string_view trackName);
    // The track's element ends.
    void endTrack();
    // The tracks handed over so far.
    int tracks() const { return tracks_; }

    // Reads the point a streaming reader collected the texts of (its
    // position, and `values` read in the order of `fields`) and hands it
    // over. A point without a position is left out and counted in `skipped`;
    // a wrong value stops the reading, naming its line.
    template <typename Values, typename Value, std::size_t N>
    void readPoint(XmlStream& stream, const CollectedPoint& collected, const Values& values,
                   const std::array<std::pair<Value, Field>, N>& fields, std::string_view trackName,
                   SkippedPoints& skipped) {
        if (trimmedText(collected.latitude).empty() || trimmedText(collected.longitude).empty()) {
            skipped.add(stream.path() + ", line " +
                        std::to_string(stream.lineAt(collected.offset)));
            return;
        }
        tracks::TrackPoint point;
        std::size_t at = collected.offset;
        std::string wrong = readPosition(collected.latitude, collected.longitude, point);
        if (wrong.empty()) {
            wrong = readFields(values, fields, point, at);
        }
        if (!wrong.empty()) {
            stream.stop({ReadStatus::Kind::Damaged,
                         fault(stream.path(), stream.lineAt(at), collected.number, wrong)});
            return;
        }
        this->point(point, trackName);
    }
    // "<path>, line <line>: track T, point P: <wrong>." for a value of the
    // point being read that is wrong.
    std::string fault(const std::string& path, std::size_t line, std::size_t pointNumber,
                      const std::string& wrong) const;

  private:
    TrackSink& sink_;
    bool begun_ = false;
    bool segmentStarts_ = false;
    int tracks_ = 0;
};

// An XML date and time; a blank text is no time.
std::string readOptionalTime(std::string_view text, std::optional<tracks::PointTime>& time);

}  // namespace tramor::files
