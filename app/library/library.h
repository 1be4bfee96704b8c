#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/track_sink.h"
#include "sqlite/connection.h"
#include "tracks/track_point.h"

namespace tramor::library {

// What the list shows of a track; times are UTC.
struct TrackSummary {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int32_t> colour;             // 0xRRGGBB
    std::string source;                             // the file or the device link it came from
    std::optional<std::chrono::sys_seconds> start;  // empty when no point has a time
    std::int64_t points = 0;
    double distanceM = 0;
    std::chrono::seconds duration{0};
    std::chrono::seconds movingTime{0};
    double ascentM = 0;
    double descentM = 0;
    std::optional<double> minElevationM;
    std::optional<double> maxElevationM;
    std::optional<double> maxSpeedKmh;
    std::optional<double> averageHeartRate;
    std::optional<double> maxHeartRate;
};

// Which tracks the list shows: those starting from `from` up to before `to`
// (a track without a time only when neither is set) whose name holds `text`.
struct ListFilter {
    std::optional<std::chrono::sys_seconds> from;
    std::optional<std::chrono::sys_seconds> to;
    std::string text;
};

enum class Period { Week, Month, Year };

// The tracks that started in one week (named by its Monday, "2024-03-04"),
// month ("2024-03") or year ("2024").
struct PeriodTotal {
    std::string period;
    std::int64_t tracks = 0;
    double distanceM = 0;
    std::chrono::seconds duration{0};
    std::chrono::seconds movingTime{0};
};

// Where tracks come from: the name the list shows, and how far its positions
// may lie from the device's own record of them, in metres (0 when they are as
// recorded; more for a link that carries them coarser).
struct TrackSource {
    std::string name;
    double positionErrorM = 0;
};

struct ImportResult {
    int added = 0;
    // Rides the library holds already in a copy as rich as the arriving one.
    int duplicates = 0;
    // Rides whose poorer copy the arriving one replaced, keeping its ID and name.
    int replaced = 0;
    std::int64_t points = 0;  // of the added tracks
    std::string error;        // why nothing was added; empty on success
};

// What follows the count of added tracks when `replaced` tracks replaced a
// poorer copy: `separator` and "2 replaced a poorer copy of the same ride";
// nothing when none did.
std::string replacedText(int replaced, std::string_view separator);

struct StoredTrack {
    std::string name;
    std::optional<std::int32_t> colour;  // 0xRRGGBB
    std::vector<tracks::TrackPoint> points;
};

template <typename T>
struct Result {
    T value{};
    std::string error;
    bool ok() const { return error.empty(); }
};

struct OpenOptions {
    // How long a write waits for another copy of the program to finish its own.
    int busyTimeoutMs = 5000;
};

inline constexpr const char* kLibraryInUse = "the library is in use by another copy of the program";

class Library;
struct Opened {
    std::unique_ptr<Library> library;
    std::string error;
};

// The track library: one SQLite file that keeps every track whole, with its
// statistics for the list and the totals.
class Library {
  public:
    // Opens the library at `path`, creating it (and its folder) when there is
    // none, and brings an older one up to date. A file that is not a library
    // (damaged, not a database, another program's database, one of a newer
    // version) is refused with a message and left as it is.
    static Opened open(const std::string& path, const OpenOptions& options = {});

    // Adds the tracks that `read` hands to its sink, all in one transaction:
    // when `read` returns an error text, nothing of it is kept. `source`
    // names where the tracks came from. A ride the library holds already
    // (see sameRide) is not added again: its copy is replaced when the
    // arriving one is richer, and counted as a duplicate otherwise.
    ImportResult import(const TrackSource& source,
                        const std::function<std::string(files::TrackSink&)>& read);
    ImportResult import(const std::string& source,
                        const std::function<std::string(files::TrackSink&)>& read) {
        return import(TrackSource{source}, read);
    }

    Result<std::vector<TrackSummary>> list(const ListFilter& filter = {});
    // Totals of the tracks with a time, their periods `timeZoneHours` ahead of UTC.
    Result<std::vector<PeriodTotal>> totals(Period period, int timeZoneHours);
    Result<StoredTrack> track(std::int64_t id);
    std::string rename(std::int64_t id, const std::string& name);
    std::string remove(const std::vector<std::int64_t>& ids);

    const std::string& path() const { return path_; }

  private:
    Library(std::string path, sqlite::Connection connection)
        : path_(std::move(path)), connection_(std::move(connection)) {}
    std::string check();
    // A failed write's message: the clear one when another copy holds the library.
    std::string writeError(const sqlite::Error& error) const;
    std::string readError(const sqlite::Error& error) const;
    // Why nothing may be written: damage inside the file that opening it
    // does not see (a page of a table or an index). Checked once, before the
    // first write; empty when the file is sound.
    std::string damageBeforeWriting();

    std::string path_;
    sqlite::Connection connection_;
    std::optional<std::string> damage_;
};

// $XDG_DATA_HOME/tramor/library.sqlite, or ~/.local/share/tramor/library.sqlite
// when XDG_DATA_HOME is not set; null arguments are unset variables.
std::string defaultLibraryPath(const char* xdgDataHome, const char* home);

}  // namespace tramor::library
