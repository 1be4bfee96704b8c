#include "cli/library_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/cli_text.h"
#include "files/kml.h"
#include "files/xml_time.h"
#include "form/number_text.h"
#include "library/library.h"
#include "library/track_files.h"
#include "stats/time_text.h"
#include "time_zone.h"

namespace tramor::cli {

namespace {

using namespace std::chrono;

struct LibraryOptions {
    std::string verb;
    std::vector<std::string> positional;
    std::vector<std::int64_t> ids;  // of export, rename and delete
    std::string path;
    std::optional<sys_days> from;
    std::optional<sys_days> to;
    bool json = false;
    library::Period period = library::Period::Month;
    int timeZoneHours = 0;
};

struct UsageError {
    std::string message;
};

int fail(const std::string& message) {
    std::cerr << "tramor: " << message << "\n";
    return 1;
}

std::optional<sys_days> parseDate(const std::string& text) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &y, &m, &d, &end) != 3) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{m}, day{d}};
    return date.ok() ? std::optional<sys_days>(date) : std::nullopt;
}

std::optional<library::Period> parsePeriod(const std::string& text) {
    if (text == "week")
        return library::Period::Week;
    if (text == "month")
        return library::Period::Month;
    if (text == "year")
        return library::Period::Year;
    return std::nullopt;
}

// Takes the value of the option at `i`, moving past it.
const std::string& valueOf(const std::vector<std::string>& arguments, std::size_t& i) {
    if (i + 1 >= arguments.size()) {
        throw UsageError{arguments[i] + " needs a value"};
    }
    return arguments[++i];
}

void takeOption(const std::vector<std::string>& arguments, std::size_t& i,
                LibraryOptions& options) {
    const std::string& option = arguments[i];
    if (option == "--json") {
        options.json = true;
        return;
    }
    const std::string& value = valueOf(arguments, i);
    if (option == "--library") {
        options.path = value;
    } else if (option == "--from" || option == "--to") {
        const auto date = parseDate(value);
        if (!date) {
            throw UsageError{option + " takes a date as YYYY-MM-DD, not \"" + value + "\""};
        }
        (option == "--from" ? options.from : options.to) = date;
    } else if (option == "--by") {
        const auto period = parsePeriod(value);
        if (!period) {
            throw UsageError{"--by takes week, month or year, not \"" + value + "\""};
        }
        options.period = *period;
    } else if (option == "--tz") {
        std::string error;
        const auto hours = timeZoneOption(value, error);
        if (!hours) {
            throw UsageError{error};
        }
        options.timeZoneHours = *hours;
    } else {
        throw UsageError{"unknown option " + option};
    }
}

std::int64_t trackId(const std::string& text) {
    const auto id = form::parseCellInteger(text);
    if (!id || *id <= 0) {
        throw UsageError{"\"" + text + "\" is not a track ID"};
    }
    return *id;
}

// The track IDs and the output file of an export.
void takeExport(LibraryOptions& options) {
    for (std::size_t i = 0; i + 1 < options.positional.size(); ++i) {
        options.ids.push_back(trackId(options.positional[i]));
    }
    const std::string& out = options.positional.back();
    if (std::string refusal = library::exportRefusal(out); !refusal.empty()) {
        throw UsageError{std::move(refusal)};
    }
}

bool wrongArguments(const LibraryOptions& options) {
    const std::string& verb = options.verb;
    const std::size_t count = options.positional.size();
    return ((verb == "add" || verb == "delete") && count == 0) || (verb == "export" && count < 2) ||
           (verb == "rename" && count != 2) || ((verb == "list" || verb == "stats") && count != 0);
}

void takeIds(LibraryOptions& options) {
    if (options.verb == "export") {
        takeExport(options);
    } else if (options.verb == "rename") {
        options.ids.push_back(trackId(options.positional.front()));
    } else if (options.verb == "delete") {
        for (const std::string& text : options.positional) {
            options.ids.push_back(trackId(text));
        }
    }
}

LibraryOptions parse(const std::vector<std::string>& arguments) {
    LibraryOptions options;
    options.timeZoneHours = common::systemTimeZoneHours();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].rfind("--", 0) == 0) {
            takeOption(arguments, i, options);
        } else if (options.verb.empty()) {
            options.verb = arguments[i];
        } else {
            options.positional.push_back(arguments[i]);
        }
    }
    const std::string& verb = options.verb;
    if (verb != "add" && verb != "list" && verb != "export" && verb != "stats" &&
        verb != "rename" && verb != "delete") {
        throw UsageError{
            "expected: tramor library add, list, export, stats, rename or delete (see tramor "
            "--help)"};
    }
    if (wrongArguments(options)) {
        throw UsageError{"wrong arguments for tramor library " + verb + " (see tramor --help)"};
    }
    takeIds(options);
    if (options.path.empty()) {
        options.path =
            library::defaultLibraryPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    }
    return options;
}

int add(library::Library& library, const LibraryOptions& options) {
    int status = 0;
    for (const std::string& file : options.positional) {
        std::vector<std::string> notices;
        const library::ImportResult result =
            library::importTrackFile(library, file, options.timeZoneHours, notices);
        for (const std::string& notice : notices) {
            std::cerr << "tramor: warning: " << notice << "\n";
        }
        if (!result.error.empty()) {
            status = fail(result.error);
            continue;
        }
        std::cout << file << ": added " << result.added << " tracks (" << result.points
                  << " points), " << result.duplicates << " already in the library"
                  << library::replacedText(result.replaced, ", ") << "\n";
    }
    return status;
}

void printJson(const std::vector<library::TrackSummary>& tracks) {
    std::cout << "[";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const library::TrackSummary& t = tracks[i];
        std::cout << (i == 0 ? "\n" : ",\n") << "  {\"id\": " << t.id
                  << ", \"name\": " << jsonText(t.name) << ", \"start\": "
                  << (t.start ? jsonText(files::xmlDateTimeText(*t.start)) : std::string("null"))
                  << ", \"points\": " << t.points
                  << ", \"distance_m\": " << jsonNumber(t.distanceM, 1)
                  << ", \"duration_s\": " << t.duration.count()
                  << ", \"moving_s\": " << t.movingTime.count()
                  << ", \"ascent_m\": " << jsonNumber(t.ascentM, 1)
                  << ", \"descent_m\": " << jsonNumber(t.descentM, 1)
                  << ", \"max_speed_kmh\": " << jsonNumber(t.maxSpeedKmh, 2)
                  << ", \"average_heart_rate\": " << jsonNumber(t.averageHeartRate, 1)
                  << ", \"source\": " << jsonText(t.source) << "}";
    }
    std::cout << (tracks.empty() ? "]\n" : "\n]\n");
}

void printTable(const std::vector<library::TrackSummary>& tracks, int timeZoneHours) {
    std::printf("%6s  %-16s  %10s  %9s  %8s  %s\n", "ID", "START", "KM", "TIME", "ASCENT M",
                "NAME");
    for (const library::TrackSummary& t : tracks) {
        std::printf("%6lld  %-16s  %10.2f  %9s  %8.0f  %s\n", static_cast<long long>(t.id),
                    t.start ? stats::localMinuteText(*t.start, timeZoneHours).c_str() : "-",
                    t.distanceM / 1000, stats::durationText(t.duration).c_str(), t.ascentM,
                    t.name.c_str());
    }
}

int list(library::Library& library, const LibraryOptions& options) {
    library::ListFilter filter;
    const hours zone{options.timeZoneHours};
    if (options.from) {
        filter.from = sys_seconds{*options.from} - zone;
    }
    if (options.to) {
        filter.to = sys_seconds{*options.to + days{1}} - zone;
    }
    const auto listed = library.list(filter);
    if (!listed.ok()) {
        return fail(listed.error);
    }
    if (options.json) {
        printJson(listed.value);
    } else {
        printTable(listed.value, options.timeZoneHours);
    }
    return 0;
}

int stats(library::Library& library, const LibraryOptions& options) {
    const auto totals = library.totals(options.period, options.timeZoneHours);
    if (!totals.ok()) {
        return fail(totals.error);
    }
    std::printf("%-10s  %6s  %10s  %11s  %11s\n", "PERIOD", "TRACKS", "KM", "TIME", "MOVING");
    for (const library::PeriodTotal& total : totals.value) {
        std::printf("%-10s  %6lld  %10.2f  %11s  %11s\n", total.period.c_str(),
                    static_cast<long long>(total.tracks), total.distanceM / 1000,
                    stats::durationText(total.duration).c_str(),
                    stats::durationText(total.movingTime).c_str());
    }
    return 0;
}

int exportTracks(library::Library& library, const LibraryOptions& options) {
    const std::string error = library::exportTracks(library, options.ids, options.positional.back(),
                                                    files::KmlIconHosts{}.international);
    return error.empty() ? 0 : fail(error);
}

int rename(library::Library& library, const LibraryOptions& options) {
    const std::string error = library.rename(options.ids.front(), options.positional.back());
    return error.empty() ? 0 : fail(error);
}

// Deletes all the tracks or, when one of them is not in the library, none.
int remove(library::Library& library, const LibraryOptions& options) {
    const std::string error = library.remove(options.ids);
    if (!error.empty()) {
        return fail(error);
    }
    std::cout << "deleted " << options.ids.size() << " tracks\n";
    return 0;
}

}  // namespace

int libraryCommand(const std::vector<std::string>& arguments) {
    LibraryOptions options;
    try {
        options = parse(arguments);
    } catch (const UsageError& error) {
        std::cerr << "tramor: " << error.message << "\n";
        return 2;
    }
    const library::Opened opened = library::Library::open(options.path);
    if (!opened.library) {
        // A file that is not a library stays; the user may name another one.
        return fail(opened.error == library::kLibraryInUse
                        ? opened.error
                        : opened.error + " Choose another file with --library.");
    }
    library::Library& library = *opened.library;
    if (options.verb == "add") {
        return add(library, options);
    }
    if (options.verb == "list") {
        return list(library, options);
    }
    if (options.verb == "export") {
        return exportTracks(library, options);
    }
    if (options.verb == "rename") {
        return rename(library, options);
    }
    if (options.verb == "delete") {
        return remove(library, options);
    }
    return stats(library, options);
}

}  // namespace tramor::cli
