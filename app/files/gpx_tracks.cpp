// Reading the tracks of a GPX file as it streams by: each "trkpt" is handed
// to the sink once its element ends, so no more than one point is held.
#include <array>

#include "files/gpx.h"
#include "files/gpx_places.h"
#include "files/point_values.h"
#include "files/xml_stream.h"
#include "files/xml_text.h"
#include "form/ascii_case.h"

namespace tramor::files {

namespace {

// The texts of a point that are read as values, each with its line.
enum class Value {
    Elevation,
    Time,
    Speed,
    ExtensionSpeed,
    HeartRate,
    Cadence,
    Power,
    Temperature,
    Count
};

// The channels the extensions of a point carry, under the names other
// programs give them (compared without regard to case or prefix): Garmin's
// TrackPointExtension v1 and v2 ("hr", "cad", "atemp", "speed") and
// PowerExtension ("PowerInWatts"), Cluetrust's gpxdata ("hr", "cadence",
// "temp"), and the plain elements of other programs ("heartrate", "power").
struct ExtensionName {
    std::string_view name;
    Value value;
};

constexpr std::array<ExtensionName, 12> kExtensionNames = {{
    {"hr", Value::HeartRate},
    {"heartrate", Value::HeartRate},
    {"heart_rate", Value::HeartRate},
    {"speed", Value::ExtensionSpeed},
    {"cad", Value::Cadence},
    {"cadence", Value::Cadence},
    {"power", Value::Power},
    {"watts", Value::Power},
    {"PowerInWatts", Value::Power},
    {"atemp", Value::Temperature},
    {"temp", Value::Temperature},
    {"temperature", Value::Temperature},
}};

// The value an extension element carries; Count for none.
Value extensionValue(std::string_view local) {
    for (const ExtensionName& known : kExtensionNames) {
        if (form::sameIgnoringCase(known.name, local)) {
            return known.value;
        }
    }
    return Value::Count;
}

// The values of a point in the order they are read, and what each holds.
constexpr std::array<std::pair<Value, Field>, 8> kFields = {{
    {Value::Elevation, Field::Elevation},
    {Value::Time, Field::Time},
    {Value::Speed, Field::Speed},
    {Value::HeartRate, Field::HeartRate},
    {Value::Cadence, Field::Cadence},
    {Value::Power, Field::Power},
    {Value::Temperature, Field::Temperature},
    {Value::ExtensionSpeed, Field::Speed},
}};

class GpxTrackEvents : public XmlEvents {
  public:
    GpxTrackEvents(XmlStream& stream, TrackSink& sink)
        : stream_(stream), tracks_(sink), places_(stream, sink) {}

    bool startElement(pugi::xml_node element) override {
        const std::string_view name = element.name();
        ++depth_;
        collecting_ = nullptr;
        if (depth_ == 1) {
            if (name != "gpx") {
                stream_.stop({ReadStatus::Kind::Unusable, stream_.path() + " is not a GPX file."});
            }
            return true;
        }
        if (places_.inside() || (depth_ == 2 && (name == "rte" || name == "wpt"))) {
            return places_.start(element, depth_, collecting_);
        }
        if (pointDepth_ != 0) {
            return startInPoint(name);
        }
        if (depth_ == 2 && name == "trk") {
            startTrack();
            return true;
        }
        if (inTrack_ && depth_ == 3 && name == "name" && !nameSeen_) {
            nameSeen_ = true;
            collecting_ = &trackName_;
            return true;
        }
        if (inTrack_ && depth_ == 3 && name == "trkseg") {
            inSegment_ = true;
            tracks_.startSegment();
            return true;
        }
        if (inSegment_ && depth_ == 4 && name == "trkpt") {
            startPoint(element);
            return true;
        }
        return false;
    }

    void endElement(std::string_view) override {
        collecting_ = nullptr;
        if (places_.inside()) {
            places_.end(depth_);
        } else if (depth_ == pointDepth_) {
            endPoint();
        } else if (depth_ == extensionsDepth_) {
            extensionsDepth_ = 0;
        } else if (inSegment_ && depth_ == 3) {
            inSegment_ = false;
        } else if (inTrack_ && depth_ == 2) {
            endTrack();
        }
        --depth_;
    }

    void text(std::string_view piece) override { collectText(stream_, collecting_, piece, "GPX"); }

    int tracks() const { return tracks_.tracks(); }
    // Why a file without a track gives none, and what it holds instead.
    std::string withoutTracks() const {
        const std::string& path = stream_.path();
        if (places_.routes() > 0) {
            return path + " holds " + std::to_string(places_.routes()) +
                   " route(s) but no track: convert it to a .rte file to take its routes as "
                   "plans.";
        }
        if (places_.waypoints() > 0) {
            return path + " holds " + std::to_string(places_.waypoints()) +
                   " waypoint(s) but no track: convert it to a .wpt file to take them as POIs.";
        }
        return path + " holds no track with points.";
    }
    const SkippedPoints& skipped() const { return skipped_; }
    const GpxPlaces& places() const { return places_; }

  private:
    void startTrack() {
        inTrack_ = true;
        nameSeen_ = false;
        trackName_.clear();
        tracks_.startTrack();
        pointNumber_ = 0;
    }

    void endTrack() {
        inTrack_ = false;
        tracks_.endTrack();
    }

    void startPoint(pugi::xml_node element) {
        pointDepth_ = depth_;
        pointOffset_ = stream_.offset();
        ++pointNumber_;
        latitude_ = element.attribute("lat").value();
        longitude_ = element.attribute("lon").value();
        for (ValueText& value : values_) {
            value.text.clear();
            value.seen = false;
        }
    }

    // The values of a point: its own "ele", "time" and "speed" (GPX 1.0), and
    // the channels of the extensions other programs write (kExtensionNames),
    // whatever their prefixes and however deep.
    bool startInPoint(std::string_view name) {
        if (depth_ == pointDepth_ + 1) {
            if (name == "ele") {
                collectFirst(Value::Elevation);
            } else if (name == "time") {
                collectFirst(Value::Time);
            } else if (name == "speed") {
                collectFirst(Value::Speed);
            } else if (name == "extensions" && extensionsDepth_ == 0) {
                extensionsDepth_ = depth_;
            } else {
                return false;
            }
            return true;
        }
        if (extensionsDepth_ == 0) {
            return false;
        }
        if (const Value value = extensionValue(localName(name)); value != Value::Count) {
            collectLast(value);
        }
        return true;
    }

    ValueText& value(Value which) { return values_[static_cast<std::size_t>(which)]; }

    // The first element of a kind counts, as in a document read whole.
    void collectFirst(Value which) {
        if (!value(which).seen) {
            collecting_ = value(which).restart(stream_.offset());
        }
    }

    // Of the extensions, the last value of a kind counts.
    void collectLast(Value which) { collecting_ = value(which).restart(stream_.offset()); }

    void endPoint() {
        pointDepth_ = 0;
        extensionsDepth_ = 0;
        tracks_.readPoint(stream_, {latitude_, longitude_, pointOffset_, pointNumber_}, values_,
                          kFields, trackName_, skipped_);
    }

    XmlStream& stream_;
    PointHandOver tracks_;
    int depth_ = 0;
    std::string* collecting_ = nullptr;
    bool inTrack_ = false;
    bool inSegment_ = false;
    SkippedPoints skipped_;
    bool nameSeen_ = false;
    std::string trackName_;
    GpxPlaces places_;
    std::size_t pointNumber_ = 0;
    int pointDepth_ = 0;
    int extensionsDepth_ = 0;
    std::size_t pointOffset_ = 0;
    std::string latitude_;
    std::string longitude_;
    std::array<ValueText, static_cast<std::size_t>(Value::Count)> values_;
};

template <typename Read>
ReadStatus readTracks(const std::string& path, TrackSink& sink, Read read) {
    XmlStream stream(path);
    GpxTrackEvents events(stream, sink);
    ReadStatus status = read(stream, events);
    if (status.ok() && events.tracks() == 0) {
        status = {ReadStatus::Kind::Unusable, events.withoutTracks()};
    }
    status.warning = joinedLines({events.skipped().message(), events.places().unreadMessage()});
    return status;
}

}  // namespace

ReadStatus readTrackGpx(const std::string& path, TrackSink& sink) {
    return readTracks(path, sink,
                      [](XmlStream& stream, XmlEvents& events) { return stream.readFile(events); });
}

ReadStatus readTrackGpxText(const std::string& path, std::string_view text, TrackSink& sink) {
    return readTracks(path, sink, [text](XmlStream& stream, XmlEvents& events) {
        return stream.readText(text, events);
    });
}

}  // namespace tramor::files
