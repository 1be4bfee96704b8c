// tramor library: the track library's verbs.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/cli_text.h"
#include "cli/commands.h"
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

// One object is shared by every verb and filled by CLI11 while it parses. positional holds the
// files of add, or the IDs followed by the output file of export.
struct LibraryOptions {
    std::string verb;
    std::vector<std::string> positional;
    std::vector<std::int64_t> ids;  // of export and delete
    std::int64_t id = 0;            // of rename
    std::string name;               // of rename
    // The library file; when empty, runVerb uses the default path.
    std::string path;
    // from and to hold YYYY-MM-DD text and stay empty when the option is not given.
    std::string from;
    std::string to;
    bool json = false;
    // "week", "month" or "year", as --by allows.
    std::string period = "month";
    // addLibraryCommand sets this to the system's zone, so it stays that way when no zone option
    // is given.
    int timeZoneHours = 0;
};

// Prints the message after "tramor: " and returns exit status 1.
int fail(const std::string& message) {
    std::cerr << "tramor: " << message << "\n";
    return 1;
}

// sscanf must fill exactly three fields. Trailing text after the day fills a fourth and is
// refused, and empty text returns EOF. So an empty --from or --to gives nullopt and sets no bound.
std::optional<sys_days> parseDate(const std::string& text) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &y, &m, &d, &end) != 3) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{m}, day{d}};
    // Text that scans but names no real day, such as a day 30 in February, fails ok() and is
    // refused.
    return date.ok() ? std::optional<sys_days>(date) : std::nullopt;
}

// Any text other than "week" or "year" falls back to Month.
library::Period periodNamed(const std::string& text) {
    return text == "week"   ? library::Period::Week
           : text == "year" ? library::Period::Year
                            : library::Period::Month;
}

// CLI11 accepts the value when the lambda returns an empty string and shows the returned text
// otherwise.
CLI::Validator dateIn(const std::string& option) {
    return CLI::Validator(
        [option](const std::string& value) {
            return parseDate(value) ? std::string()
                                    : option + " takes a date as YYYY-MM-DD, not \"" + value + "\"";
        },
        "DATE");
}

std::optional<std::int64_t> trackId(const std::string& text) {
    const auto id = form::parseCellInteger(text);
    // Text that does not parse, and zero or negative numbers, are not track IDs.
    return id && *id > 0 ? id : std::nullopt;
}

std::string notATrackId(const std::string& text) {
    return "\"" + text + "\" is not a track ID";
}

CLI::Validator trackIds() {
    return CLI::Validator(
        [](const std::string& value) {
            return trackId(value) ? std::string() : notATrackId(value);
        },
        "ID");
}

// The track IDs and the output file of an export, refused before the
// library is opened.
void takeExport(LibraryOptions& options) {
    // expected(2, -1) guarantees at least two positionals, so back() is the output file and every
    // earlier entry is an ID. The output is checked before the IDs, so a bad output name is
    // reported first.
    const std::string& out = options.positional.back();
    if (std::string refusal = library::exportRefusal(out); !refusal.empty()) {
        throw WrongCall{std::move(refusal)};
    }
    for (std::size_t i = 0; i + 1 < options.positional.size(); ++i) {
        const auto id = trackId(options.positional[i]);
        if (!id) {
            throw WrongCall{notATrackId(options.positional[i])};
        }
        options.ids.push_back(*id);
    }
}

int add(library::Library& library, const LibraryOptions& options) {
    int status = 0;
    // Each file is imported on its own. A failing file sets status 1, but the files after it are
    // still added, so the result is 1 if any file failed.
    for (const std::string& file : options.positional) {
        std::vector<std::string> notices;
        const library::ImportResult result =
            library::importTrackFile(library, file, options.timeZoneHours, notices);
        // Warnings are printed before the file's error or its summary.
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
    std::vector<nlohmann::ordered_json> objects;
    // start is JSON null for a track without a start time; each figure is rounded by jsonNumber to
    // the decimals given.
    for (const library::TrackSummary& t : tracks) {
        objects.push_back({
            {"id", t.id},
            {"name", t.name},
            {"start", t.start ? nlohmann::ordered_json(files::xmlDateTimeText(*t.start))
                              : nlohmann::ordered_json(nullptr)},
            {"points", t.points},
            {"distance_m", jsonNumber(t.distanceM, 1)},
            {"duration_s", t.duration.count()},
            {"moving_s", t.movingTime.count()},
            {"ascent_m", jsonNumber(t.ascentM, 1)},
            {"descent_m", jsonNumber(t.descentM, 1)},
            {"max_speed_kmh", jsonNumber(t.maxSpeedKmh, 2)},
            {"average_heart_rate", jsonNumber(t.averageHeartRate, 1)},
            {"source", t.source},
        });
    }
    printJsonLines(objects);
}

void printTable(const std::vector<library::TrackSummary>& tracks, int timeZoneHours) {
    std::printf("%6s  %-16s  %10s  %9s  %8s  %s\n", "ID", "START", "KM", "TIME", "ASCENT M",
                "NAME");
    for (const library::TrackSummary& t : tracks) {
        // Distance in metres is divided by 1000 and shown with two decimals (12345 m gives 12.35),
        // and ascent is shown in whole metres; a missing start shows "-".
        std::printf("%6lld  %-16s  %10.2f  %9s  %8.0f  %s\n", static_cast<long long>(t.id),
                    t.start ? stats::localMinuteText(*t.start, timeZoneHours).c_str() : "-",
                    t.distanceM / 1000, stats::durationText(t.duration).c_str(), t.ascentM,
                    t.name.c_str());
    }
}

int list(library::Library& library, const LibraryOptions& options) {
    library::ListFilter filter;
    // The days are local, so the zone is subtracted to get UTC bounds. With zone +2, --from D
    // starts at D minus 2 h (22:00 UTC of the day before), and --to D ends at D+1 minus 2 h, which
    // covers the whole local last day.
    const hours zone{options.timeZoneHours};
    if (const auto from = parseDate(options.from)) {
        filter.from = sys_seconds{*from} - zone;
    }
    if (const auto to = parseDate(options.to)) {
        filter.to = sys_seconds{*to + days{1}} - zone;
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
    // Tracks are grouped into periods in the given time zone; km has two decimals, and time and
    // moving time go through durationText.
    const auto totals = library.totals(periodNamed(options.period), options.timeZoneHours);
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
    // options.ids was filled by takeExport in runVerb, and the output is the last positional.
    const std::string error = library::exportTracks(library, options.ids, options.positional.back(),
                                                    files::KmlIconHosts{}.international);
    return error.empty() ? 0 : fail(error);
}

int rename(library::Library& library, const LibraryOptions& options) {
    const std::string error = library.rename(options.id, options.name);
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

// Opens the library and runs the verb on it.
int runVerb(LibraryOptions& options) {
    // Export arguments are checked before the library is opened, so a wrong call throws WrongCall
    // without opening the library file.
    if (options.verb == "export") {
        takeExport(options);
    }
    if (options.path.empty()) {
        // The default comes from XDG_DATA_HOME and HOME; getenv returns null for an unset
        // variable, and that null is passed on as it is.
        options.path =
            library::defaultLibraryPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    }
    const library::Opened opened = library::Library::open(options.path);
    // The "in use" error is shown alone; any other failure to open adds a hint to name another
    // file.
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
    // stats handles every verb not matched above; verb is only set by the callbacks addVerb
    // installs.
    return stats(library, options);
}

constexpr const char* kLibraryDetails =
    "The library is one file in the user's data folder ($XDG_DATA_HOME/tramor/library.sqlite, "
    "or the file that --library names).";

// A verb of `tramor library` with the options every verb has.
CLI::App& addVerb(CommandLine& line, CLI::App& group, const std::string& verb,
                  const std::string& description, const std::shared_ptr<LibraryOptions>& options) {
    // Every verb shares the one options object; its callback records the verb's name and then runs
    // it, and each verb gets --library and a time zone option.
    CLI::App& command = line.add(
        group, verb, description, "",
        "wrong arguments for tramor library " + verb + " (see tramor --help)", [options, verb] {
            options->verb = verb;
            return runVerb(*options);
        });
    command.add_option("--library", options->path, "the library file")->option_text("PATH");
    addTimeZone(command, options->timeZoneHours,
                "the time zone of shown times and days, and of the times of .trk files, -12 to "
                "+12 (default: the system's)");
    return command;
}

}  // namespace

void addLibraryCommand(CommandLine& line, int systemTimeZoneHours) {
    CLI::App& group = line.addGroup(
        line.root(), "library", "Keeps tracks in the track library", kLibraryDetails,
        "expected: tramor library add, list, export, stats, rename or delete (see tramor "
        "--help)");
    // Shared by all the verbs' options and callbacks, so it lives as long as the longest holder.
    auto options = std::make_shared<LibraryOptions>();
    options->timeZoneHours = systemTimeZoneHours;

    CLI::App& add = addVerb(line, group, "add",
                            "Keeps the tracks of the track files convert reads, leaving out "
                            "those already kept (same start time and same points).",
                            options);
    // One or more track files are required.
    add.add_option("FILE", options->positional, "a track file")->required();

    CLI::App& list =
        addVerb(line, group, "list",
                "Shows the tracks kept, those starting from --from up to --to.", options);
    // Dates are checked while parsing, so list only ever sees empty or valid text.
    list.add_option("--from", options->from, "the first day shown")->check(dateIn("--from"));
    list.add_option("--to", options->to, "the last day shown")->check(dateIn("--to"));
    list.add_flag("--json", options->json, "one JSON array of the tracks, metric units");

    CLI::App& exported =
        addVerb(line, group, "export",
                "Writes the tracks of the IDs that list shows into one file of a format written as "
                "the tracks stream by.",
                options);
    // CLI11 cannot give OUT a positional of its own after a list of IDs.
    exported
        .add_option("ID", options->positional, "the track IDs, then the file written: ID... OUT")
        ->required()
        ->expected(2, -1);

    CLI::App& totals = addVerb(line, group, "stats",
                               "Totals the tracks by week, month (the default) or year.", options);
    // oneOf refuses any other value while parsing, so periodNamed only sees these three.
    totals.add_option("--by", options->period, "week, month or year")
        ->option_text("PERIOD")
        ->check(oneOf("--by", {"week", "month", "year"}));

    CLI::App& renamed = addVerb(line, group, "rename", "Gives a track a new name.", options);
    // The text is checked as a track ID before CLI11 stores it as a number in options.id.
    renamed.add_option("ID", options->id, "the track's ID")->required()->check(trackIds());
    renamed.add_option("NAME", options->name, "its new name")->required();

    CLI::App& deleted =
        addVerb(line, group, "delete",
                "Removes the tracks of the IDs, or none when one of them is not kept.", options);
    // Each ID is checked on its own; one bad ID refuses the whole call.
    deleted.add_option("ID", options->ids, "a track's ID")->required()->check(trackIds());
}

}  // namespace tramor::cli
