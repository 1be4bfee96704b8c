/*
 * Turns the figures of the track the host shows into one name, value and visibility per
 * StatsFigure, held in names_, values_ and shown_. The constructor fills the names and "-" values.
 * refresh computes the statistics with the heart rate zones, formats them through FigureTexts in
 * the host's unit system and decimal separator, renames the zone figures after their limits, and
 * shows the sensor figures only when the track carries them. The maximum heart rate comes from the
 * settings when the presenter is built and is written back by setMaxHeartRate.
 */
#include "pages/stats_presenter.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <tuple>

#include "form/number_text.h"
#include "stats/time_text.h"
#include "stats/track_stats.h"
#include "stats/units.h"
#include "tracks/chart_series.h"
#include "tracks/track_workspace.h"

namespace tramor::pages {

namespace {

// The texts the box shows.
namespace said {

// The names of the figures, in the order of StatsFigure. The distance is the
// full one, along every point, unlike the logged distance of the Track Summaries.
constexpr const char* kFigureNames[] = {"Segments",
                                        "Full distance",
                                        "Total time",
                                        "Moving time",
                                        "Pauses",
                                        "Average speed",
                                        "Moving average",
                                        "Maximum speed",
                                        "Ascent",
                                        "Descent",
                                        "Altitude",
                                        "Heart rate",
                                        "Average heart rate",
                                        "Zone 1",
                                        "Zone 2",
                                        "Zone 3",
                                        "Zone 4",
                                        "Zone 5",
                                        "Cadence",
                                        "Power",
                                        "Temperature"};
// Adding a figure to StatsFigure without a name here fails to compile.
static_assert(std::size(kFigureNames) == kStatsFigureCount);

constexpr const char* kSegmentsHint =
    "The track was read from a file in this many segments, each held as a track of its own; "
    "the figures are those of the whole track, and the gaps between its segments count as "
    "neither distance nor time.";

constexpr const char* kSensorHint =
    "The average over the points that carry a value / the highest value.";

constexpr const char* kDistanceHint =
    "The full distance, along every point of the track. The Track Summaries show the logged "
    "distance stored with the track, which leaves out steps while standing and steps shorter "
    "than 10 m.";

constexpr const char* kNoValue = "-";

// "Zone 2 (114-133)": the zone's heart rates, from its lower limit to the next
// zone's; the last zone is open upwards.
std::string zoneName(std::size_t zone,
                     const std::array<double, stats::kHeartRateZones + 1>& limits) {
    // lround rounds each limit to the nearest whole beat. A zone before the last ends at the next
    // zone's lower limit; the zone with zone + 1 == kHeartRateZones ends in "+)".
    const std::string name =
        "Zone " + std::to_string(zone + 1) + " (" + std::to_string(std::lround(limits[zone]));
    return zone + 1 < stats::kHeartRateZones
               ? name + "-" + std::to_string(std::lround(limits[zone + 1])) + ")"
               : name + "+)";
}

// Texts of the figures in one unit system, with the user's decimal separator.
class FigureTexts {
  public:
    // separator_ is a reference, so the string passed in must outlive the texts. refresh keeps it
    // in a local variable for this reason.
    FigureTexts(bool imperial, const std::string& separator)
        : imperial_(imperial), separator_(separator) {}

    std::string distance(double metres) const {
        const double km = metres / 1000;
        // Metres become kilometres first, then miles when imperial; both show three decimals.
        return imperial_ ? fixed(stats::kilometresToMiles(km), 3) + " mi" : fixed(km, 3) + " km";
    }
    std::string speed(const std::optional<double>& kmh) const {
        if (!kmh) {
            return kNoValue;
        }
        // kilometresToMiles also turns km/h into mph, since both are per hour.
        return imperial_ ? fixed(stats::kilometresToMiles(*kmh), 1) + " mph"
                         : fixed(*kmh, 1) + " km/h";
    }
    std::string height(double metres) const {
        return heightNumber(metres) + (imperial_ ? " ft" : " m");
    }
    std::string heightRange(const stats::Climb& climb) const {
        if (!climb.minElevationM || !climb.maxElevationM) {
            return kNoValue;
        }
        // "120 to 340 m": only the upper height carries the unit, and both limits must be present.
        return heightNumber(*climb.minElevationM) + " to " + height(*climb.maxElevationM);
    }
    static std::string time(std::chrono::milliseconds span) {
        // Spans are rounded to whole seconds before they are formatted.
        return tracks::formatDuration(static_cast<std::uint32_t>(stats::roundedSeconds(span)));
    }
    std::string beats(const std::optional<double>& rate) const {
        return rate ? fixed(*rate, 0) + " bpm" : kNoValue;
    }
    std::string beatRange(const stats::HeartRate& heart) const {
        // A range needs both the lowest and the highest rate; otherwise the figure shows "-".
        return heart.min && heart.max ? fixed(*heart.min, 0) + " to " + beats(heart.max) : kNoValue;
    }
    // "85 / 102 rpm": the average and the highest value of a channel.
    std::string channel(const stats::ChannelFigures& figures, const char* unit,
                        int decimals) const {
        // Both the average and the highest value are needed, or the figure shows "-".
        if (!figures.average || !figures.max) {
            return kNoValue;
        }
        return fixed(*figures.average, decimals) + " / " + fixed(*figures.max, decimals) + " " +
               unit;
    }

  private:
    std::string heightNumber(double metres) const {
        return fixed(imperial_ ? stats::metresToFeet(metres) : metres, 0);
    }
    std::string fixed(double value, int decimals) const {
        return form::formatFixed(value, decimals, separator_);
    }

    bool imperial_;
    const std::string& separator_;
};

}  // namespace said

// The settings key under which the maximum heart rate is kept as text.
constexpr const char* kMaxHeartRateSetting = "MaxHeartRate";

// The zones of the maximum heart rate kept in the settings.
stats::HeartRateZones keptZones(form::Settings* settings) {
    stats::HeartRateZones zones;
    // Without settings, or with a kept value that does not parse or lies outside the allowed
    // range, the zones keep their default maximum.
    if (settings == nullptr) {
        return zones;
    }
    const auto kept = form::parseCellInteger(settings->read(kMaxHeartRateSetting));
    if (kept && *kept >= StatsPresenter::kLowestMaxHeartRate &&
        *kept <= StatsPresenter::kHighestMaxHeartRate) {
        zones.maxHeartRate = static_cast<int>(*kept);
    }
    return zones;
}

}  // namespace

StatsPresenter::StatsPresenter(TrackHost& host) : host_(host), zones_(keptZones(host.settings())) {
    for (int figure = 0; figure < kStatsFigureCount; ++figure) {
        names_[index(figure)] = said::kFigureNames[figure];
        values_[index(figure)] = said::kNoValue;
        shown_[index(figure)] = true;
    }
    // These four stay hidden until refresh finds a sensor value or more than one segment.
    for (const StatsFigure optional : {kSegments, kCadence, kPower, kTemperature}) {
        shown_[optional] = false;
    }
}

std::string StatsPresenter::key(int figure) {
    // The key is the fixed name, not the name refresh gives a zone, so a zone keeps its key when
    // its limits change.
    return said::kFigureNames[figure];
}

// Only the distance, the segments and the three sensor figures have a hint; every other figure
// gets an empty one.
std::string StatsPresenter::hint(int figure) {
    switch (figure) {
        case kDistance:
            return said::kDistanceHint;
        case kSegments:
            return said::kSegmentsHint;
        case kCadence:
        case kPower:
        case kTemperature:
            return said::kSensorHint;
        default:
            return {};
    }
}

void StatsPresenter::setMaxHeartRate(int beatsPerMinute) {
    // The new maximum applies from the next refresh; the figures shown stay as they are until
    // then.
    zones_.maxHeartRate = beatsPerMinute;
    if (form::Settings* settings = host_.settings()) {
        settings->write(kMaxHeartRateSetting, std::to_string(beatsPerMinute));
    }
}

void StatsPresenter::refresh() {
    stats::StatsSettings settings;
    settings.zones = zones_;
    const ShownTrack track = host_.shownTrack();
    const stats::TrackStats figures = stats::trackStats(track.points, settings);
    // Held in a local variable because texts keeps a reference to it.
    const std::string separator = host_.decimalSeparator();
    const said::FigureTexts texts(host_.imperialUnits(), separator);
    const stats::Motion& motion = figures.motion;
    const stats::Climb& climb = figures.climb;
    const stats::HeartRate& heart = figures.heart;
    const stats::Sensors& sensors = figures.sensors;
    // The list gives the figures up to the average heart rate in StatsFigure order; the zones and
    // sensor figures are set below.
    values_ = {std::to_string(track.segments),
               texts.distance(motion.distanceM),
               said::FigureTexts::time(motion.totalTime),
               said::FigureTexts::time(motion.movingTime),
               said::FigureTexts::time(motion.pauseTime),
               texts.speed(motion.averageSpeedKmh),
               texts.speed(motion.movingAverageSpeedKmh),
               texts.speed(motion.maxSpeedKmh),
               texts.height(climb.ascentM),
               texts.height(climb.descentM),
               texts.heightRange(climb),
               texts.beatRange(heart),
               texts.beats(heart.average)};
    const auto limits = stats::zoneLimits(settings.zones);
    // Without an average heart rate every zone shows "-", but the zone is still renamed after its
    // limits.
    for (std::size_t zone = 0; zone < heart.zoneTime.size(); ++zone) {
        values_[kZone1 + zone] =
            heart.average ? said::FigureTexts::time(heart.zoneTime[zone]) : said::kNoValue;
        names_[kZone1 + zone] = said::zoneName(zone, limits);
    }
    // Each tuple pairs a figure with its sensor channel and its figures; the value uses that
    // channel's unit and decimals, and is shown only when the channel has an average.
    for (const auto& [figure, channel, channelFigures] :
         {std::tuple{kCadence, tracks::SensorChannel::Cadence, &sensors.cadence},
          std::tuple{kPower, tracks::SensorChannel::Power, &sensors.power},
          std::tuple{kTemperature, tracks::SensorChannel::Temperature, &sensors.temperature}}) {
        values_[figure] = texts.channel(*channelFigures, tracks::sensorUnit(channel),
                                        tracks::sensorDecimals(channel));
        shown_[figure] = channelFigures->average.has_value();
    }
    // A track read as a single segment hides the count.
    shown_[kSegments] = track.segments > 1;
}

}  // namespace tramor::pages
