// Reading and writing Training Center (TCX) files. The reader follows the
// document as it streams by, as the GPX reader does, holding one point.
#include "files/tcx.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "files/point_values.h"
#include "files/xml_stream.h"
#include "files/xml_text.h"
#include "files/xml_time.h"
#include "tracks/geodesy.h"

namespace tramor::files {

namespace {

// The texts of a point that are read as values.
enum class Value {
    Time,
    Latitude,
    Longitude,
    Altitude,
    HeartRate,
    Cadence,
    RunCadence,
    Speed,
    Watts,
    // Count is the number of values and sizes values_, so it must stay the last enumerator.
    Count
};

// The values of a point in the order they are read, and what each holds;
// a runner's RunCadence is the cadence too.
constexpr std::array<std::pair<Value, Field>, 7> kFields = {{
    {Value::Time, Field::Time},
    {Value::Altitude, Field::Elevation},
    {Value::HeartRate, Field::HeartRate},
    {Value::RunCadence, Field::Cadence},
    {Value::Cadence, Field::Cadence},
    {Value::Watts, Field::Power},
    {Value::Speed, Field::Speed},
}};

// Follows a TCX document event by event and uses the depth of names_ to tell when it is inside an
// Activity or Course (trackDepth_) and inside a Trackpoint (pointDepth_). It collects a point's
// texts into values_ and, when the Trackpoint closes, gives them to PointHandOver to read and hand
// on.
class TcxTrackEvents : public XmlEvents {
  public:
    TcxTrackEvents(XmlStream& stream, TrackSink& sink) : stream_(stream), tracks_(sink) {}

    bool startElement(pugi::xml_node element) override {
        const std::string_view name = localName(std::string_view(element.name()));
        names_.emplace_back(name);
        // Any new element ends text collection, so a value's text stops at its first child
        // element.
        collecting_ = nullptr;
        const std::size_t depth = names_.size();
        if (depth == 1) {
            if (name != "TrainingCenterDatabase") {
                // The root is checked by its local name only, so a prefixed root also passes. Any
                // other root stops the stream as Unusable.
                stream_.stop({ReadStatus::Kind::Unusable, stream_.path() + " is not a TCX file."});
            }
            return true;
        }
        if (pointDepth_ != 0) {
            // Inside a point, depth is counted from the Trackpoint: 1 for its children, 2 for
            // theirs.
            return startInPoint(name, depth - pointDepth_);
        }
        if (trackDepth_ == 0) {
            // Activity and Course are looked for at any depth outside a track, so each one,
            // wherever it sits, becomes a track.
            if (name == "Activity" || name == "Course") {
                startTrack(depth);
            }
            return name != "Workouts" && name != "Author";
        }
        return startInTrack(name, depth - trackDepth_);
    }

    void endElement(std::string_view) override {
        collecting_ = nullptr;
        const std::size_t depth = names_.size();
        // A Trackpoint and its enclosing Activity or Course lie at different depths, so at most
        // one of these ends runs for a closing element.
        if (depth == pointDepth_) {
            endPoint();
        } else if (depth == trackDepth_) {
            endTrack();
        }
        // The name is popped after the checks above, so `depth` still counts the closing element.
        names_.pop_back();
    }

    void text(std::string_view piece) override { collectText(stream_, collecting_, piece, "TCX"); }

    int tracks() const { return tracks_.tracks(); }
    std::string withoutTracks() const {
        // Points skipped for lacking a position explain an empty result; otherwise no Activity or
        // Course held any point at all.
        if (skipped_.count() > 0) {
            return stream_.path() + " holds no track with positions: its " +
                   std::to_string(skipped_.count()) + " points have none (an indoor activity?).";
        }
        return stream_.path() + " holds no activity or course with points.";
    }
    const SkippedPoints& skipped() const { return skipped_; }

  private:
    void startTrack(std::size_t depth) {
        trackDepth_ = depth;
        // Reset so that a track without an Id or Name is begun with an empty name.
        trackName_.clear();
        nameSeen_ = false;
        tracks_.startTrack();
        // Cleared so that a Track outside any Lap, as in a course, asks for a new segment.
        lapBegun_ = false;
        pointNumber_ = 0;
    }

    void endTrack() {
        trackDepth_ = 0;
        tracks_.endTrack();
    }

    // What an Activity or Course holds: its name, laps and tracks.
    bool startInTrack(std::string_view name, std::size_t below) {
        // Only a direct child names the track, and only the first Id or Name to appear; a later
        // one is read as an ordinary element.
        if (below == 1 && !nameSeen_ && (name == "Id" || name == "Name")) {
            nameSeen_ = true;
            collecting_ = &trackName_;
            return true;
        }
        if (name == "Lap") {
            lapBegun_ = true;
            return true;
        }
        if (name == "Track") {
            // The first Track of a lap goes on from the lap before; another
            // one, or one of a course, follows a pause.
            if (!lapBegun_) {
                // PointHandOver ignores this for a track's first point, so the first Track of a
                // course or activity does not split the track.
                tracks_.startSegment();
            }
            lapBegun_ = false;
            return true;
        }
        // names_ holds at least the root, the track element and this element here, so index size -
        // 2 is the parent.
        if (name == "Trackpoint" && names_[names_.size() - 2] == "Track") {
            startPoint();
            return true;
        }
        return false;
    }

    void startPoint() {
        pointDepth_ = names_.size();
        // The Trackpoint's own offset gives the line reported for a missing position, and for a
        // fault in the position.
        pointOffset_ = stream_.offset();
        ++pointNumber_;
        // Every slot is cleared, so a value the previous point had is not read into this one when
        // this one lacks it.
        for (ValueText& value : values_) {
            value.text.clear();
            value.seen = false;
        }
    }

    // The values of a point, wherever the activity extension (whatever its
    // prefix) puts them.
    bool startInPoint(std::string_view name, std::size_t below) {
        // names_ holds at least the Trackpoint and this element here, so the parent index is
        // valid.
        const std::string_view parent = names_[names_.size() - 2];
        if (below == 1) {
            if (name == "Time") {
                collect(Value::Time);
            } else if (name == "AltitudeMeters") {
                collect(Value::Altitude);
            } else if (name == "Cadence") {
                collect(Value::Cadence);
            } else {
                // Of the other direct children, only these containers return true; Position and
                // HeartRateBpm hold values read at depth 2.
                return name == "Position" || name == "HeartRateBpm" || name == "Extensions";
            }
        } else if (parent == "Position" && name == "LatitudeDegrees") {
            collect(Value::Latitude);
        } else if (parent == "Position" && name == "LongitudeDegrees") {
            collect(Value::Longitude);
        } else if (parent == "HeartRateBpm" && name == "Value") {
            collect(Value::HeartRate);
        } else if (name == "Speed") {
            collect(Value::Speed);
        } else if (name == "Watts") {
            collect(Value::Watts);
        } else if (name == "RunCadence") {
            collect(Value::RunCadence);
        }
        return true;
    }

    ValueText& value(Value which) { return values_[static_cast<std::size_t>(which)]; }

    // Collecting the same value again restarts its text, so the last such element in a point wins.
    void collect(Value which) { collecting_ = value(which).restart(stream_.offset()); }

    void endPoint() {
        pointDepth_ = 0;
        // Latitude and longitude are passed as views of values_'s texts, which stay unchanged
        // until the next startPoint clears them.
        tracks_.readPoint(
            stream_,
            {value(Value::Latitude).text, value(Value::Longitude).text, pointOffset_, pointNumber_},
            values_, kFields, trackName_, skipped_);
    }

    XmlStream& stream_;
    PointHandOver tracks_;
    // The local names of the open elements, the root first.
    std::vector<std::string> names_;
    // Where text pieces go now: a string in values_ or trackName_, or null when nothing is being
    // collected.
    std::string* collecting_ = nullptr;
    // Depths count from 1 at the root, so 0 never matches an open element and means "not inside
    // one".
    std::size_t trackDepth_ = 0;
    std::size_t pointDepth_ = 0;
    std::size_t pointOffset_ = 0;
    std::size_t pointNumber_ = 0;
    bool nameSeen_ = false;
    bool lapBegun_ = false;
    std::string trackName_;
    SkippedPoints skipped_;
    std::array<ValueText, static_cast<std::size_t>(Value::Count)> values_;
};

template <typename Read>
ReadStatus readTracks(const std::string& path, TrackSink& sink, Read read) {
    XmlStream stream(path);
    TcxTrackEvents events(stream, sink);
    ReadStatus status = read(stream, events);
    // A file read without error still becomes Unusable when no track got a point.
    if (status.ok() && events.tracks() == 0) {
        status = {ReadStatus::Kind::Unusable, events.withoutTracks()};
    }
    if (status.ok()) {
        // The skipped-points warning is attached only to a usable result.
        status.warning = events.skipped().message();
    }
    return status;
}

constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<TrainingCenterDatabase "
    "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\" "
    "xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2 "
    "http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd\">\n"
    "  <Activities>\n";

// A reading as the schema's whole number of at most `largest`.
long wholeWithin(double value, long largest) {
    // Rounds and clamps a reading. For example, a heart rate of 72.6 becomes 73, and a negative
    // power becomes 0; lround rounds halves away from zero.
    return std::clamp(std::lround(value), 0L, largest);
}

double secondsBetween(tracks::PointTime from, tracks::PointTime to) {
    return std::chrono::duration<double>(to - from).count();
}

double metresBetween(const tracks::TrackPoint& from, const tracks::TrackPoint& to) {
    // The great-circle distance in kilometres, turned into metres for DistanceMeters.
    return 1000 * tracks::GreatCircleKm(from.latitude, from.longitude, to.latitude, to.longitude);
}

}  // namespace

ReadStatus readTrackTcx(const std::string& path, TrackSink& sink) {
    return readTracks(path, sink,
                      [](XmlStream& stream, XmlEvents& events) { return stream.readFile(events); });
}

ReadStatus readTrackTcxText(const std::string& path, std::string_view text, TrackSink& sink) {
    return readTracks(path, sink, [text](XmlStream& stream, XmlEvents& events) {
        return stream.readText(text, events);
    });
}

TcxTrackWriter::TcxTrackWriter(std::ostream& out) : out_(out) {
    // The header opens the Activities element at construction, so finish() must be called to close
    // it and the root.
    out_ << kHeader;
}

void TcxTrackWriter::finish() {
    out_ << "  </Activities>\n"
            "</TrainingCenterDatabase>\n";
}

void TcxTrackWriter::beginTrack(const std::string& name) {
    name_ = name;
    points_.begin();
    // Totals start over for each track. untimedPoints_ and temperatures_ are not reset, so
    // notices() counts over all tracks.
    segmentPending_ = false;
    seconds_ = 0;
    metres_ = 0;
}

void TcxTrackWriter::point(const tracks::TrackPoint& point) {
    // An untimed point is dropped, but a segment it would have started passes to the next timed
    // point.
    if (!point.time) {
        ++untimedPoints_;
        segmentPending_ = segmentPending_ || point.startsSegment;
        return;
    }
    tracks::TrackPoint kept = point;
    // The first point kept in a track never starts a segment, matching SpilledTrack's segment 0.
    kept.startsSegment = points_.count() > 0 && (point.startsSegment || segmentPending_);
    segmentPending_ = false;
    if (points_.count() == 0) {
        start_ = *point.time;
    } else if (!kept.startsSegment) {
        // Time and distance across a segment break are left out of the lap's totals, so a pause
        // between segments adds nothing.
        seconds_ += secondsBetween(last_.time.value_or(*point.time), *point.time);
        metres_ += metresBetween(last_, point);
    }
    last_ = kept;
    // Only timed points are counted, because only they would have been written.
    temperatures_ += point.temperature ? 1 : 0;
    points_.add(kept);
}

void TcxTrackWriter::endTrack() {
    // A track with no timed point writes no Activity, and neither does one whose points could not
    // be kept; in that case the error reaches the caller through error().
    if (points_.count() == 0 || !points_.error().empty()) {
        return;
    }
    // The first timed point's time serves as both the Activity's Id and the lap's StartTime.
    const std::string startText = xmlDateTimeText(start_);
    out_ << "    <Activity Sport=\"Other\">\n"
            "      <Id>"
         << startText
         << "</Id>\n"
            "      <Lap StartTime=\""
         << startText << "\">\n"
         << "        <TotalTimeSeconds>" << decimalText(seconds_, 3) << "</TotalTimeSeconds>\n"
         << "        <DistanceMeters>" << decimalText(metres_, 2) << "</DistanceMeters>\n"
         << "        <Calories>0</Calories>\n"
            "        <Intensity>Active</Intensity>\n"
            "        <TriggerMethod>Manual</TriggerMethod>\n";
    // The running distance carries over across segments, but `previous` is reset for each segment,
    // so no gap is added. The last point's DistanceMeters therefore matches the lap's
    // DistanceMeters.
    double metres = 0;
    for (std::size_t s = 0; s < points_.segments(); ++s) {
        out_ << "        <Track>\n";
        std::optional<tracks::TrackPoint> previous;
        points_.replay(s, [&](const tracks::TrackPoint& point) {
            if (previous) {
                metres += metresBetween(*previous, point);
            }
            writeTrackpoint(point, metres);
            previous = point;
        });
        out_ << "        </Track>\n";
    }
    out_ << "      </Lap>\n";
    // The track's name is kept in Notes, since Id holds the start time.
    if (!name_.empty()) {
        out_ << "      <Notes>";
        writeEscapedText(out_, name_);
        out_ << "</Notes>\n";
    }
    out_ << "    </Activity>\n";
}

void TcxTrackWriter::writeTrackpoint(const tracks::TrackPoint& point, double metres) {
    // Every replayed point has a time, since point() spills only timed ones.
    out_ << "          <Trackpoint>\n"
            "            <Time>"
         << xmlDateTimeText(*point.time)
         << "</Time>\n"
            "            <Position>\n"
            "              <LatitudeDegrees>"
         << positionText(point.latitude)
         << "</LatitudeDegrees>\n"
            "              <LongitudeDegrees>"
         << positionText(point.longitude)
         << "</LongitudeDegrees>\n"
            "            </Position>\n";
    if (point.elevation) {
        out_ << "            <AltitudeMeters>" << elevationText(*point.elevation)
             << "</AltitudeMeters>\n";
    }
    // DistanceMeters is written for every point, unlike the optional readings around it.
    out_ << "            <DistanceMeters>" << decimalText(metres, 2) << "</DistanceMeters>\n";
    if (point.heartRate) {
        out_ << "            <HeartRateBpm>\n"
                "              <Value>"
             << wholeWithin(*point.heartRate, 255)
             << "</Value>\n"
                "            </HeartRateBpm>\n";
    }
    if (point.cadence) {
        out_ << "            <Cadence>" << wholeWithin(*point.cadence, 254) << "</Cadence>\n";
    }
    // The extension block is opened only when it has something to hold.
    if (point.speedKmh || point.power) {
        out_ << "            <Extensions>\n"
                "              <ns3:TPX>\n";
        if (point.speedKmh) {
            // Speed is kept in km/h and written back in metres per second.
            out_ << "                <ns3:Speed>"
                 << decimalText(*point.speedKmh / tracks::kKmhPerMetrePerSecond, 3)
                 << "</ns3:Speed>\n";
        }
        if (point.power) {
            out_ << "                <ns3:Watts>" << wholeWithin(*point.power, 65535)
                 << "</ns3:Watts>\n";
        }
        out_ << "              </ns3:TPX>\n"
                "            </Extensions>\n";
    }
    out_ << "          </Trackpoint>\n";
}

std::vector<std::string> TcxTrackWriter::notices() const {
    std::vector<std::string> told;
    if (untimedPoints_ > 0) {
        told.push_back(std::to_string(untimedPoints_) +
                       " point(s) without a time were left out: TCX holds only timed points.");
    }
    if (temperatures_ > 0) {
        told.push_back(std::to_string(temperatures_) +
                       " temperature reading(s) were left out: TCX holds no temperature.");
    }
    return told;
}

}  // namespace tramor::files
