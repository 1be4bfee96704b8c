#include "library/library.h"

#include <filesystem>
#include <system_error>

#include "library/point_blob.h"
#include "library/same_ride.h"
#include "library/schema.h"
#include "library/track_columns.h"
#include "stats/file_points.h"
#include "stats/track_stats.h"
#include "tracks/track_info.h"

namespace tramor::library {

namespace {

using namespace std::chrono;

std::optional<sys_seconds> firstTime(const std::vector<stats::TrackPoint>& points) {
    for (const stats::TrackPoint& point : points) {
        if (point.time) {
            return point.time;
        }
    }
    return std::nullopt;
}

std::optional<double> optionalReal(const Statement& statement, int column) {
    return statement.isNull(column) ? std::nullopt : std::optional<double>(statement.real(column));
}

// A copy of a ride that the library holds.
struct KeptCopy {
    std::int64_t id = 0;
    CopyContent content;
};

CopyContent contentOf(const stats::TrackStats& figures, double positionErrorM) {
    return {figures.heart.average.has_value(), figures.climb.minElevationM.has_value(),
            positionErrorM};
}

// The kept tracks that may be copies of an arriving one, read by keptCopyOf,
// their points in column 1; a WHERE clause follows.
constexpr const char* kKeptCopySql =
    "SELECT id, points, average_heart_rate IS NOT NULL, min_elevation_m IS NOT NULL, "
    "position_error_m FROM track JOIN track_points ON track_id = id ";

KeptCopy keptCopyOf(const Statement& row) {
    return {row.integer(0), {row.integer(2) != 0, row.integer(3) != 0, row.real(4)}};
}

// Keeps each track that ends in the open transaction, unless the library
// holds the same ride already: then the richer copy stays, under the ID and
// name of the one kept first.
class ImportSink : public files::TrackSink {
  public:
    ImportSink(Connection& connection, const TrackSource& source, ImportResult& result)
        : connection_(connection),
          source_(source),
          result_(result),
          findRide_(connection.get(), std::string(kKeptCopySql) +
                                          "WHERE start_time = ?1 AND point_count = ?2 ORDER BY id"),
          findPoints_(connection.get(), std::string(kKeptCopySql) +
                                            "WHERE start_time IS NULL AND point_hash = ?1 "
                                            "ORDER BY id"),
          insertTrack_(connection.get(),
                       std::string("INSERT INTO track (") + kStatisticsColumnNames +
                           ", name, source, start_time, point_hash, colour, position_error_m) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                           "?15, ?16, ?17)"),
          insertPoints_(connection.get(),
                        "INSERT INTO track_points (track_id, points) VALUES (?1, ?2)"),
          replaceTrack_(connection.get(),
                        std::string("UPDATE track SET ") + kStatisticsAssignments +
                            ", source = ?12, point_hash = ?13, colour = coalesce(colour, ?14), "
                            "position_error_m = ?15 WHERE id = ?16"),
          replacePoints_(connection.get(),
                         "UPDATE track_points SET points = ?2 WHERE track_id = ?1") {}

    void beginTrack(const std::string& name) override {
        name_ = name;
        colour_.reset();
        points_.clear();
    }
    void trackColour(std::int32_t colour) override { colour_ = tracks::swapRedAndBlue(colour); }
    void point(const files::FilePoint& point) override {
        points_.push_back(stats::trackPointOf(point));
    }
    void endTrack() override {
        if (error_.empty()) {
            keep();
        }
    }

    // The first failed write, with its result code.
    const std::string& error() const { return error_; }
    int errorCode() const { return errorCode_; }

  private:
    void keep() {
        const std::vector<std::uint8_t> blob = encodePoints(points_);
        const auto hash = static_cast<std::int64_t>(blobHash(blob));
        const auto start = firstTime(points_);
        const std::optional<std::int64_t> startSeconds =
            start ? std::optional<std::int64_t>(start->time_since_epoch().count()) : std::nullopt;
        const stats::TrackStats figures = stats::trackStats(points_);
        const std::optional<KeptCopy> kept =
            startSeconds ? findSameRide(*startSeconds) : findSamePoints(hash, blob);
        if (!error_.empty()) {
            return;
        }
        if (!kept) {
            insert(figures, startSeconds, hash, blob);
        } else if (richer(contentOf(figures, source_.positionErrorM), kept->content)) {
            replace(kept->id, figures, hash, blob);
        } else {
            ++result_.duplicates;
        }
    }

    void insert(const stats::TrackStats& figures, std::optional<std::int64_t> startSeconds,
                std::int64_t hash, const std::vector<std::uint8_t>& blob) {
        bindStatistics(insertTrack_, figures);
        insertTrack_.bind(12, std::string_view(name_));
        insertTrack_.bind(13, std::string_view(source_.name));
        insertTrack_.bind(14, startSeconds);
        insertTrack_.bind(15, hash);
        insertTrack_.bind(16, colour_);
        insertTrack_.bind(17, source_.positionErrorM);
        if (!done(insertTrack_)) {
            return;
        }
        const auto id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(connection_.get()));
        if (keepPoints(insertPoints_, id, blob)) {
            ++result_.added;
            result_.points += static_cast<std::int64_t>(points_.size());
        }
    }

    // The ride keeps its ID, name and start; its points, statistics and
    // source become the arriving copy's, and its colour when it had none.
    void replace(std::int64_t id, const stats::TrackStats& figures, std::int64_t hash,
                 const std::vector<std::uint8_t>& blob) {
        bindStatistics(replaceTrack_, figures);
        replaceTrack_.bind(12, std::string_view(source_.name));
        replaceTrack_.bind(13, hash);
        replaceTrack_.bind(14, colour_);
        replaceTrack_.bind(15, source_.positionErrorM);
        replaceTrack_.bind(16, id);
        if (done(replaceTrack_) && keepPoints(replacePoints_, id, blob)) {
            ++result_.replaced;
        }
    }

    bool keepPoints(Statement& statement, std::int64_t id, const std::vector<std::uint8_t>& blob) {
        statement.bind(1, id);
        statement.bind(2, std::span<const std::uint8_t>(blob));
        return done(statement);
    }

    // The first kept track with the same start that is a copy of the same ride.
    std::optional<KeptCopy> findSameRide(std::int64_t startSeconds) {
        findRide_.bind(1, startSeconds);
        findRide_.bind(2, static_cast<std::int64_t>(points_.size()));
        return firstFound(findRide_, [this](const Statement& row) -> std::optional<KeptCopy> {
            std::string damage;
            const auto points = decodePoints(row.blob(1), damage);
            if (!points || !sameRide(*points, points_)) {
                return std::nullopt;
            }
            return keptCopyOf(row);
        });
    }

    // Tracks without times are told apart by their points alone: the same
    // ride only when every kept value is the same.
    std::optional<KeptCopy> findSamePoints(std::int64_t hash,
                                           const std::vector<std::uint8_t>& blob) {
        findPoints_.bind(1, hash);
        return firstFound(findPoints_, [&blob](const Statement& row) -> std::optional<KeptCopy> {
            const auto other = row.blob(1);
            if (!std::equal(other.begin(), other.end(), blob.begin(), blob.end())) {
                return std::nullopt;
            }
            return keptCopyOf(row);
        });
    }

    template <typename Match>
    std::optional<KeptCopy> firstFound(Statement& query, const Match& match) {
        std::optional<KeptCopy> found;
        int result = SQLITE_ROW;
        while (!found && (result = query.step()) == SQLITE_ROW) {
            found = match(query);
        }
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            fail();
        }
        query.reset();
        return found;
    }

    bool done(Statement& statement) {
        const bool ok = statement.step() == SQLITE_DONE;
        if (!ok) {
            fail();
        }
        statement.reset();
        return ok;
    }

    void fail() {
        errorCode_ = connection_.errorCode();
        error_ = connection_.lastError();
    }

    Connection& connection_;
    const TrackSource& source_;
    ImportResult& result_;
    Statement findRide_;
    Statement findPoints_;
    Statement insertTrack_;
    Statement insertPoints_;
    Statement replaceTrack_;
    Statement replacePoints_;
    std::string name_;
    std::optional<std::int64_t> colour_;
    std::vector<stats::TrackPoint> points_;
    std::string error_;
    int errorCode_ = SQLITE_OK;
};

TrackSummary summaryOf(const Statement& row) {
    TrackSummary track;
    track.id = row.integer(0);
    track.name = row.text(1);
    if (!row.isNull(2)) {
        track.colour = static_cast<std::int32_t>(row.integer(2));
    }
    track.source = row.text(3);
    if (!row.isNull(4)) {
        track.start = sys_seconds{seconds{row.integer(4)}};
    }
    track.points = row.integer(5);
    track.distanceM = row.real(6);
    track.duration = seconds{row.integer(7)};
    track.movingTime = seconds{row.integer(8)};
    track.ascentM = row.real(9);
    track.descentM = row.real(10);
    track.minElevationM = optionalReal(row, 11);
    track.maxElevationM = optionalReal(row, 12);
    track.maxSpeedKmh = optionalReal(row, 13);
    track.averageHeartRate = optionalReal(row, 14);
    track.maxHeartRate = optionalReal(row, 15);
    return track;
}

// The name of the period a track's start falls in, as SQL over its start
// moved by the time zone (parameter 1, in seconds).
const char* periodKey(Period period) {
    switch (period) {
        case Period::Week:
            return "date(start_time + ?1, 'unixepoch', 'weekday 0', '-6 days')";
        case Period::Month:
            return "strftime('%Y-%m', start_time + ?1, 'unixepoch')";
        case Period::Year:
            return "strftime('%Y', start_time + ?1, 'unixepoch')";
    }
    return "";
}

// Readers go on beside a writer, and a write never leaves the file half done.
bool walJournal(Connection& connection) {
    Statement journal(connection.get(), "PRAGMA journal_mode = WAL");
    return journal.step() == SQLITE_ROW && journal.text(0) == "wal";
}

bool isBusy(int result) {
    return result == SQLITE_BUSY || result == SQLITE_LOCKED;
}

}  // namespace

Opened Library::open(const std::string& path, const OpenOptions& options) {
    std::unique_ptr<Library> library(new Library(path));
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored) &&
        !std::filesystem::create_directories(folder, ignored)) {
        return {nullptr, "cannot create the folder " + folder.string() + " for the library."};
    }
    if (std::string error = library->connection_.open(path, true, options.busyTimeoutMs);
        !error.empty()) {
        return {nullptr, "cannot open the library " + path + ": " + error + "."};
    }
    if (std::string error = library->check(); !error.empty()) {
        return {nullptr, error};
    }
    return {std::move(library), {}};
}

// Nothing is written before the file is known to be a library or empty.
std::string Library::check() {
    const auto tables = connection_.integer("SELECT count(*) FROM sqlite_schema");
    if (!tables) {
        return isBusy(connection_.errorCode())
                   ? std::string(kLibraryInUse)
                   : path_ + " is damaged or is not a track library (" + connection_.lastError() +
                         "); it was left as it is.";
    }
    const auto applicationId = connection_.integer("PRAGMA application_id");
    const auto version = connection_.integer("PRAGMA user_version");
    const bool empty = *tables == 0 && applicationId == 0 && version == 0;
    if (!empty && applicationId != kLibraryApplicationId) {
        return path_ +
               " is a database of another program, not a track library; it was left as "
               "it is.";
    }
    if (version > kSchemaVersion) {
        return path_ + " was written by a newer version of the program (library version " +
               std::to_string(*version) + "); it was left as it is.";
    }
    if (!walJournal(connection_)) {
        return writeError(connection_.errorCode());
    }
    if (connection_.execute("PRAGMA synchronous = FULL") != SQLITE_OK) {
        return writeError(connection_.errorCode());
    }
    if (const std::string error = migrate(connection_); !error.empty()) {
        return isBusy(connection_.errorCode()) ? std::string(kLibraryInUse) : path_ + ": " + error;
    }
    return {};
}

std::string Library::damageBeforeWriting() {
    if (!damage_) {
        Statement check(connection_.get(), "PRAGMA quick_check(1)");
        const int result = check.step();
        const std::string found = result == SQLITE_ROW ? check.text(0) : connection_.lastError();
        damage_ = result == SQLITE_ROW && found == "ok"
                      ? std::string()
                      : path_ + " is damaged (" + found +
                            "), so nothing was written to it; it was left as it is. Export "
                            "the tracks that can still be read (tramor library export), or "
                            "let sqlite3's .recover command save what it can into a new file.";
    }
    return *damage_;
}

std::string Library::writeError(int result) const {
    return isBusy(result)
               ? std::string(kLibraryInUse)
               : "cannot write to the library " + path_ + ": " + connection_.lastError() + ".";
}

ImportResult Library::import(const TrackSource& source,
                             const std::function<std::string(files::TrackSink&)>& read) {
    ImportResult result;
    if (std::string damage = damageBeforeWriting(); !damage.empty()) {
        result.error = std::move(damage);
        return result;
    }
    if (connection_.execute("BEGIN IMMEDIATE") != SQLITE_OK) {
        result.error = writeError(connection_.errorCode());
        return result;
    }
    std::string readError;
    try {
        ImportSink sink(connection_, source, result);
        readError = read(sink);
        if (readError.empty() && !sink.error().empty()) {
            readError = writeError(sink.errorCode());
        }
    } catch (...) {
        connection_.execute("ROLLBACK");
        throw;
    }
    if (readError.empty() && connection_.execute("COMMIT") != SQLITE_OK) {
        readError = writeError(connection_.errorCode());
    }
    if (!readError.empty()) {
        connection_.execute("ROLLBACK");
        ImportResult failed;
        failed.error = readError;
        return failed;
    }
    return result;
}

Result<std::vector<TrackSummary>> Library::list(const ListFilter& filter) {
    Statement query(connection_.get(),
                    "SELECT id, name, colour, source, start_time, point_count, distance_m, "
                    "duration_s, moving_s, ascent_m, descent_m, min_elevation_m, "
                    "max_elevation_m, max_speed_kmh, average_heart_rate, max_heart_rate "
                    "FROM track WHERE (?1 IS NULL OR start_time >= ?1) "
                    "AND (?2 IS NULL OR start_time < ?2) "
                    "AND (?3 = '' OR instr(lower(name), lower(?3)) > 0) "
                    "ORDER BY start_time, id");
    const auto secondsOf = [](const std::optional<sys_seconds>& time) {
        return time ? std::optional<std::int64_t>(time->time_since_epoch().count()) : std::nullopt;
    };
    query.bind(1, secondsOf(filter.from));
    query.bind(2, secondsOf(filter.to));
    query.bind(3, std::string_view(filter.text));
    Result<std::vector<TrackSummary>> listed;
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        listed.value.push_back(summaryOf(query));
    }
    if (result != SQLITE_DONE) {
        listed.error = "cannot read the library " + path_ + ": " + connection_.lastError() + ".";
    }
    return listed;
}

Result<std::vector<PeriodTotal>> Library::totals(Period period, int timeZoneHours) {
    Statement query(connection_.get(), std::string("SELECT ") + periodKey(period) +
                                           ", count(*), sum(distance_m), sum(duration_s), "
                                           "sum(moving_s) FROM track WHERE start_time IS NOT "
                                           "NULL GROUP BY 1 ORDER BY 1");
    query.bind(1, static_cast<std::int64_t>(timeZoneHours) * 3600);
    Result<std::vector<PeriodTotal>> totals;
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        totals.value.push_back({query.text(0), query.integer(1), query.real(2),
                                seconds{query.integer(3)}, seconds{query.integer(4)}});
    }
    if (result != SQLITE_DONE) {
        totals.error = "cannot read the library " + path_ + ": " + connection_.lastError() + ".";
    }
    return totals;
}

Result<StoredTrack> Library::track(std::int64_t id) {
    Statement query(connection_.get(),
                    "SELECT name, points, colour FROM track JOIN track_points ON track_id = id "
                    "WHERE id = ?1");
    query.bind(1, id);
    Result<StoredTrack> stored;
    const int result = query.step();
    if (result != SQLITE_ROW) {
        stored.error =
            result == SQLITE_DONE
                ? "the library holds no track " + std::to_string(id) + "."
                : "cannot read the library " + path_ + ": " + connection_.lastError() + ".";
        return stored;
    }
    stored.value.name = query.text(0);
    if (!query.isNull(2)) {
        stored.value.colour = static_cast<std::int32_t>(query.integer(2));
    }
    std::string error;
    auto points = decodePoints(query.blob(1), error);
    if (!points) {
        stored.error = "the points of track " + std::to_string(id) + " are damaged: " + error + ".";
        return stored;
    }
    stored.value.points = std::move(*points);
    return stored;
}

std::string Library::rename(std::int64_t id, const std::string& name) {
    if (std::string damage = damageBeforeWriting(); !damage.empty()) {
        return damage;
    }
    Statement update(connection_.get(), "UPDATE track SET name = ?1 WHERE id = ?2");
    update.bind(1, std::string_view(name));
    update.bind(2, id);
    if (update.step() != SQLITE_DONE) {
        return writeError(connection_.errorCode());
    }
    return sqlite3_changes(connection_.get()) == 1
               ? std::string()
               : "the library holds no track " + std::to_string(id) + ".";
}

std::string Library::remove(const std::vector<std::int64_t>& ids) {
    if (std::string damage = damageBeforeWriting(); !damage.empty()) {
        return damage;
    }
    if (connection_.execute("BEGIN IMMEDIATE") != SQLITE_OK) {
        return writeError(connection_.errorCode());
    }
    Statement track(connection_.get(), "DELETE FROM track WHERE id = ?1");
    Statement points(connection_.get(), "DELETE FROM track_points WHERE track_id = ?1");
    std::string error;
    for (const std::int64_t id : ids) {
        track.bind(1, id);
        points.bind(1, id);
        if (track.step() != SQLITE_DONE) {
            error = writeError(connection_.errorCode());
            break;
        }
        if (sqlite3_changes(connection_.get()) == 0) {
            error = "the library holds no track " + std::to_string(id) + ".";
            break;
        }
        if (points.step() != SQLITE_DONE) {
            error = writeError(connection_.errorCode());
            break;
        }
        track.reset();
        points.reset();
    }
    if (error.empty() && connection_.execute("COMMIT") != SQLITE_OK) {
        error = writeError(connection_.errorCode());
    }
    if (!error.empty()) {
        connection_.execute("ROLLBACK");
    }
    return error;
}

std::string replacedText(int replaced, std::string_view separator) {
    return replaced == 0 ? std::string()
                         : std::string(separator) + std::to_string(replaced) +
                               " replaced a poorer copy of the same ride";
}

std::string defaultLibraryPath(const char* xdgDataHome, const char* home) {
    const std::string data = xdgDataHome && *xdgDataHome != '\0'
                                 ? std::string(xdgDataHome)
                                 : std::string(home ? home : "") + "/.local/share";
    return data + "/tramor/library.sqlite";
}

}  // namespace tramor::library
