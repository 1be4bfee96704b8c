// tramor stats: the statistics of every track of the files.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "files/track_conversion.h"
#include "form/number_text.h"
#include "stats/time_text.h"
#include "stats/track_stats.h"
#include "stats/units.h"

namespace tramor::cli {

namespace {

constexpr const char* kStatsDetails =
    "Prints the statistics of every track of the files: distance, total, moving and pause "
    "time, average, moving average and maximum speed, ascent and descent, lowest and highest "
    "altitude, heart rate and the time in five heart-rate zones, and the average and highest "
    "cadence, power and temperature. The gap between two segments of a track (where the "
    "recording stopped) counts neither as distance nor as time.\n"
    "\n"
    "A step between two points counts as moving at 1 km/h or more. Ascent and descent count "
    "a climb once the altitude has turned by 5 m, so GPS noise does not add up. The maximum "
    "speed is the highest held over 5 points in a row.";

// settings.zones.maxHeartRate is set by --max-hr when given; otherwise settings keeps its
// defaults.
struct StatsOptions {
    std::vector<std::string> files;
    bool json = false;
    stats::StatsSettings settings;
    int timeZoneHours = 0;
};

std::string fixed(double value, int decimals) {
    // A point is always the decimal mark, whatever the locale.
    return form::formatFixed(value, decimals, ".");
}

// "12.3 km/h (7.6 mph)", or "-" without a value.
std::string speedText(const std::optional<double>& kmh) {
    return kmh ? fixed(*kmh, 1) + " km/h (" + fixed(stats::kilometresToMiles(*kmh), 1) + " mph)"
               : "-";
}

std::string heightText(double metres) {
    // Metres and feet are both rounded to whole numbers.
    return fixed(metres, 0) + " m (" + fixed(stats::metresToFeet(metres), 0) + " ft)";
}

// number is the track's 1-based position in its file; segments is at least 1.
struct TrackFigures {
    std::string file;
    int number = 0;
    std::string name;
    std::size_t segments = 1;
    stats::TrackStats stats;
};

// The channels of bike and foot sensors a track carries, one line each.
void printSensors(const stats::Sensors& sensors) {
    const auto line = [](const char* label, const stats::ChannelFigures& figures, const char* unit,
                         int decimals) {
        // A channel is printed only when it has an average, and then its max is read too, so both
        // are taken as set together.
        if (figures.average) {
            std::cout << "  " << label << fixed(*figures.average, decimals) << " " << unit
                      << " average, " << fixed(*figures.max, decimals) << " highest\n";
        }
    };
    line("cadence         ", sensors.cadence, "rpm", 0);
    line("power           ", sensors.power, "W", 0);
    line("temperature     ", sensors.temperature, "\u00b0C", 1);
}

void printText(const TrackFigures& track, const stats::StatsSettings& settings) {
    const stats::Motion& motion = track.stats.motion;
    const stats::Climb& climb = track.stats.climb;
    const stats::HeartRate& heart = track.stats.heart;
    std::cout << track.file << ", track " << track.number << " \"" << track.name
              << "\": " << track.stats.points << " points"
              << (track.segments > 1 ? " in " + std::to_string(track.segments) + " segments" : "")
              << "\n"
              << "  distance        " << fixed(motion.distanceM / 1000, 3) << " km ("
              << fixed(stats::kilometresToMiles(motion.distanceM / 1000), 3) << " mi)\n"
              << "  total time      " << stats::durationText(motion.totalTime) << "\n"
              << "  moving time     " << stats::durationText(motion.movingTime) << ", pauses "
              << stats::durationText(motion.pauseTime) << "\n"
              << "  average speed   " << speedText(motion.averageSpeedKmh) << ", moving "
              << speedText(motion.movingAverageSpeedKmh) << "\n"
              << "  maximum speed   " << speedText(motion.maxSpeedKmh) << "\n"
              << "  ascent          " << heightText(climb.ascentM) << ", descent "
              << heightText(climb.descentM) << "\n";
    // The altitude line needs both the lowest and the highest value.
    if (climb.minElevationM && climb.maxElevationM) {
        std::cout << "  altitude        " << heightText(*climb.minElevationM) << " to "
                  << heightText(*climb.maxElevationM) << "\n";
    }
    printSensors(track.stats.sensors);
    // A track without an average heart rate prints no heart-rate or zone lines; with one, min and
    // max are read as well.
    if (!heart.average) {
        return;
    }
    std::cout << "  heart rate      " << fixed(*heart.min, 0) << " to " << fixed(*heart.max, 0)
              << " bpm, average " << fixed(*heart.average, 0) << "\n"
              << "  zones (max " << fixed(settings.zones.maxHeartRate, 0) << ")";
    // Zones are printed numbered from 1, and the line ends with the time spent below zone 1.
    for (std::size_t zone = 0; zone < heart.zoneTime.size(); ++zone) {
        std::cout << "  " << zone + 1 << ": " << stats::durationText(heart.zoneTime[zone]);
    }
    std::cout << "  below: " << stats::durationText(heart.belowZonesTime) << "\n";
}

nlohmann::ordered_json jsonOf(const TrackFigures& track) {
    const stats::Motion& motion = track.stats.motion;
    const stats::Climb& climb = track.stats.climb;
    const stats::HeartRate& heart = track.stats.heart;
    nlohmann::ordered_json json = {
        {"file", track.file},
        {"track", track.number},
        {"name", track.name},
        {"points", track.stats.points},
        {"segments", track.segments},
        {"distance_m", jsonNumber(motion.distanceM, 1)},
        {"total_time_s", stats::roundedSeconds(motion.totalTime)},
        {"moving_time_s", stats::roundedSeconds(motion.movingTime)},
        {"pause_time_s", stats::roundedSeconds(motion.pauseTime)},
        {"average_speed_kmh", jsonNumber(motion.averageSpeedKmh, 2)},
        {"moving_average_speed_kmh", jsonNumber(motion.movingAverageSpeedKmh, 2)},
        {"max_speed_kmh", jsonNumber(motion.maxSpeedKmh, 2)},
        {"ascent_m", jsonNumber(climb.ascentM, 1)},
        {"descent_m", jsonNumber(climb.descentM, 1)},
        {"min_altitude_m", jsonNumber(climb.minElevationM, 1)},
        {"max_altitude_m", jsonNumber(climb.maxElevationM, 1)},
        {"heart_rate_min", jsonNumber(heart.min, 0)},
        {"heart_rate_average", jsonNumber(heart.average, 1)},
        {"heart_rate_max", jsonNumber(heart.max, 0)},
    };
    nlohmann::ordered_json zones = nlohmann::ordered_json::array();
    // One entry per zone, in whole seconds, in zone order.
    for (const auto& zone : heart.zoneTime) {
        zones.push_back(stats::roundedSeconds(zone));
    }
    json["zone_time_s"] = zones;
    const stats::Sensors& sensors = track.stats.sensors;
    for (const auto& [name, figures, decimals] :
         {std::tuple{"cadence", &sensors.cadence, 0}, std::tuple{"power", &sensors.power, 0},
          std::tuple{"temperature", &sensors.temperature, 1}}) {
        // An average gets one decimal more than its highest value: cadence 1 and 0, temperature 2
        // and 1.
        json[std::string(name) + "_average"] = jsonNumber(figures->average, decimals + 1);
        json[std::string(name) + "_max"] = jsonNumber(figures->max, decimals);
    }
    return json;
}

// The figures of a track of `file` that a reader handed over whole.
TrackFigures figuresOf(const std::string& file, int number, const files::CollectedTrack& track,
                       const stats::StatsSettings& settings) {
    // One segment plus one for each point that starts a segment, so two such points give 3.
    const auto segments =
        1 + std::ranges::count_if(track.points, &tracks::TrackPoint::startsSegment);
    return {file, number, track.name, static_cast<std::size_t>(segments),
            stats::trackStats(track.points, settings)};
}

int runStats(const StatsOptions& options) {
    std::vector<nlohmann::ordered_json> json;
    int status = 0;
    // Tracks are printed only after their file was read without failure. A failed file prints none
    // of its tracks and sets status 1, and the next file is still read.
    for (const std::string& file : options.files) {
        // A file is told only once it has been read whole: a bad value refuses it.
        std::vector<TrackFigures> figures;
        // The reader calls this for each track in file order, so tracks are numbered 1, 2, 3 as
        // they arrive.
        files::TrackCollector sink([&](const files::CollectedTrack& track) {
            figures.push_back(
                figuresOf(file, static_cast<int>(figures.size()) + 1, track, options.settings));
        });
        std::vector<std::string> notices;
        const std::string failure = files::readTracksOf(file, options.timeZoneHours, sink, notices);
        for (const std::string& notice : notices) {
            // Notices are printed even for a file that then fails, and before its failure.
            std::cerr << "tramor: warning: " << oneLine(notice) << "\n";
        }
        if (!failure.empty()) {
            std::cerr << "tramor: " << oneLine(failure) << "\n";
            status = 1;
            continue;
        }
        for (const TrackFigures& track : figures) {
            if (options.json) {
                json.push_back(jsonOf(track));
            } else {
                printText(track, options.settings);
            }
        }
    }
    if (options.json) {
        // JSON for all the files is gathered and printed once at the end, even when a file failed.
        printJsonLines(json);
    }
    return status;
}

// The heart rate the zones are parts of, refused as the zones refuse it.
CLI::Validator maxHeartRate() {
    return CLI::Validator(
        [](const std::string& value) {
            stats::HeartRateZones zones;
            // Text that is not a number becomes 0 and is then judged by zonesFault like any other
            // value.
            zones.maxHeartRate = form::parseCellNumber(value, ".").value_or(0);
            const std::string fault = stats::zonesFault(zones);
            return fault.empty() ? std::string() : "--max-hr: " + fault;
        },
        "BPM");
}

}  // namespace

void addStatsCommand(CommandLine& line, int systemTimeZoneHours) {
    // The options are shared with the run callback, which reads them after CLI11 has parsed.
    auto options = std::make_shared<StatsOptions>();
    options->timeZoneHours = systemTimeZoneHours;
    CLI::App& command =
        line.add(line.root(), "stats", "Prints the statistics of the tracks of files",
                 kStatsDetails, "expected: tramor stats FILE... (see tramor stats --help)",
                 [options] { return runStats(*options); });
    command.add_option("FILE", options->files, "a track file of any format read")->required();
    command.add_flag("--json", options->json, "one JSON array of the tracks, metric units");
    // The value is written straight into the zone settings used by trackStats and by the zone line
    // of the text output.
    command
        .add_option("--max-hr", options->settings.zones.maxHeartRate,
                    "the maximum heart rate the zones are parts of (default 190); zones 1 to 5 "
                    "start at 50, 60, 70, 80 and 90 % of it")
        ->option_text("BPM")
        ->check(maxHeartRate());
    addTimeZone(command, options->timeZoneHours,
                "the time zone of the times of .trk files, -12 to +12 (default: the system's)");
}

}  // namespace tramor::cli
