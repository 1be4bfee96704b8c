/*
 * Keeps tracks in an SQLite library file and answers queries about them. Library::open creates the
 * folder and the connection, then check refuses a file of another program or of a newer library
 * version before anything is written, sets the WAL journal and full syncing, and migrates. Each
 * write first asks damageBeforeWriting, whose integrity check runs once per Library. An import
 * runs a TrackImport inside one transaction: every track the reader hands over is inserted,
 * replaces a poorer kept copy of the same ride, or counts as a duplicate, and an error anywhere
 * leaves the whole import uncommitted.
 */
#include "library/library.h"

#include <filesystem>
#include <system_error>

#include "library/point_blob.h"
#include "library/same_ride.h"
#include "library/schema.h"
#include "library/track_columns.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"
#include "stats/track_stats.h"
#include "tracks/track_info.h"

namespace tramor::library {

namespace {

using namespace std::chrono;

// The track's start as the library lists it: the first point's time, in
// whole seconds since 1970.
std::optional<std::int64_t> startTimeOf(const std::vector<tracks::TrackPoint>& points) {
    // The first point that has a time, not the earliest one; floor rounds towards the past, so a
    // time 0.7 s before 1970 gives -1.
    for (const tracks::TrackPoint& point : points) {
        if (point.time) {
            return floor<seconds>(*point.time).time_since_epoch().count();
        }
    }
    return std::nullopt;
}

// A copy of a ride that the library holds.
struct KeptCopy {
    std::int64_t id = 0;
    CopyContent content;
};

// The heart rate and elevation flags come from the figures' optional values, in the same order as
// keptCopyOf reads them from the library, so both sides can be passed to richer.
CopyContent contentOf(const stats::TrackStats& figures, double positionErrorM) {
    return {figures.heart.average.has_value(), figures.climb.minElevationM.has_value(),
            positionErrorM};
}

// The kept tracks that may be copies of an arriving one, read by keptCopyOf;
// a WHERE clause follows.
constexpr const char* kKeptCopySql =
    "SELECT id, points, average_heart_rate IS NOT NULL AS has_heart_rate, "
    "min_elevation_m IS NOT NULL AS has_elevation, position_error_m "
    "FROM track JOIN track_points ON track_id = id ";

// The two flags are SQL comparisons, 0 or 1, read through the aliases that kKeptCopySql gives
// them.
KeptCopy keptCopyOf(const sqlite::Row& row) {
    return {row.integer("id"),
            {row.integer("has_heart_rate") != 0, row.integer("has_elevation") != 0,
             row.real("position_error_m")}};
}

// Keeps each track it is given in the open transaction, unless the library
// holds the same ride already: then the richer copy stays, under the ID and
// name of the one kept first.
class TrackImport {
  public:
    // The six statements are built once per import and reused for every track that keep is handed.
    // findRide_ and findPoints_ list candidates by ascending id, so the copy kept first is
    // examined first.
    TrackImport(sqlite::Connection& connection, const TrackSource& source, ImportResult& result)
        : connection_(connection),
          source_(source),
          result_(result),
          findRide_(connection, std::string(kKeptCopySql) +
                                    "WHERE start_time = :start AND point_count = :points "
                                    "ORDER BY id"),
          findPoints_(connection,
                      std::string(kKeptCopySql) +
                          "WHERE start_time IS NULL AND point_hash = :hash ORDER BY id"),
          insertTrack_(connection,
                       std::string("INSERT INTO track (") + kStatisticsColumnNames +
                           ", name, source, start_time, point_hash, colour, position_error_m) "
                           "VALUES (" +
                           kStatisticsParameters +
                           ", :name, :source, :start_time, :point_hash, :colour, "
                           ":position_error_m)"),
          insertPoints_(connection,
                        "INSERT INTO track_points (track_id, points) VALUES (:id, :points)"),
          replaceTrack_(connection, std::string("UPDATE track SET ") + kStatisticsAssignments +
                                        ", source = :source, point_hash = :point_hash, "
                                        "colour = coalesce(colour, :colour), "
                                        "position_error_m = :position_error_m WHERE id = :id"),
          replacePoints_(connection,
                         "UPDATE track_points SET points = :points WHERE track_id = :id") {}

    void keep(const files::CollectedTrack& track) {
        // After the first failure every later track is skipped, so error_ keeps that first
        // failure.
        if (error_) {
            return;
        }
        const std::vector<std::uint8_t> blob = encodePoints(track.points);
        // The unsigned hash is cast to fit an SQLite integer; an equal hash only narrows the
        // search, and findSamePoints still compares the bytes.
        const auto hash = static_cast<std::int64_t>(blobHash(blob));
        const std::optional<std::int64_t> startSeconds = startTimeOf(track.points);
        const stats::TrackStats figures = stats::trackStats(track.points);
        // A timed track is matched by its start and point count and then by sameRide; a track
        // without any time is matched only by identical encoded points.
        const std::optional<KeptCopy> kept =
            startSeconds ? findSameRide(*startSeconds, track.points) : findSamePoints(hash, blob);
        // A lookup that failed has set error_; nothing is written for this track.
        if (error_) {
            return;
        }
        if (!kept) {
            insert(track, figures, startSeconds, hash, blob);
        } else if (richer(contentOf(figures, source_.positionErrorM), kept->content)) {
            replace(kept->id, colourOf(track), figures, hash, blob);
        } else {
            // Otherwise the arriving copy is dropped and only counted.
            ++result_.duplicates;
        }
    }

    // The first failed read or write.
    const std::optional<sqlite::Error>& error() const { return error_; }

  private:
    static std::optional<std::int32_t> colourOf(const files::CollectedTrack& track) {
        // The colour is stored after tracks::swapRedAndBlue; a track without one binds null.
        return track.colour ? std::optional(tracks::swapRedAndBlue(*track.colour)) : std::nullopt;
    }

    void insert(const files::CollectedTrack& track, const stats::TrackStats& figures,
                std::optional<std::int64_t> startSeconds, std::int64_t hash,
                const std::vector<std::uint8_t>& blob) {
        bindStatistics(insertTrack_, figures);
        insertTrack_.bind(":name", std::string_view(track.name))
            .bind(":source", std::string_view(source_.name))
            .bind(":start_time", startSeconds)
            .bind(":point_hash", hash)
            .bind(":colour", colourOf(track))
            .bind(":position_error_m", source_.positionErrorM);
        // A failed insert has set error_; the track is neither counted nor given points.
        if (!succeeded(insertTrack_.run())) {
            return;
        }
        // lastInsertId is the track row just inserted, since nothing else is inserted on this
        // connection in between, so the points row is linked to it.
        if (keepPoints(insertPoints_, connection_.lastInsertId(), blob)) {
            ++result_.added;
            result_.points += static_cast<std::int64_t>(track.points.size());
        }
    }

    // The ride keeps its ID, name and start; its points, statistics and
    // source become the arriving copy's, and its colour when it had none.
    void replace(std::int64_t id, std::optional<std::int32_t> colour,
                 const stats::TrackStats& figures, std::int64_t hash,
                 const std::vector<std::uint8_t>& blob) {
        // The colour bound here goes through coalesce in the UPDATE, so a colour the ride already
        // has stays.
        bindStatistics(replaceTrack_, figures);
        replaceTrack_.bind(":source", std::string_view(source_.name))
            .bind(":point_hash", hash)
            .bind(":colour", colour)
            .bind(":position_error_m", source_.positionErrorM)
            .bind(":id", id);
        // The points are written only after the track row succeeded, and the ride counts as
        // replaced only when both writes did.
        if (succeeded(replaceTrack_.run()) && keepPoints(replacePoints_, id, blob)) {
            ++result_.replaced;
        }
    }

    bool keepPoints(sqlite::Statement& statement, std::int64_t id,
                    const std::vector<std::uint8_t>& blob) {
        return succeeded(
            statement.bind(":id", id).bind(":points", std::span<const std::uint8_t>(blob)).run());
    }

    // The first kept track with the same start that is a copy of the same ride.
    std::optional<KeptCopy> findSameRide(std::int64_t startSeconds,
                                         const std::vector<tracks::TrackPoint>& arriving) {
        // The point count must equal the arriving track's, so only copies with as many points are
        // decoded and compared.
        findRide_.bind(":start", startSeconds).bind(":points", arriving.size());
        return firstFound(findRide_,
                          [&arriving](const sqlite::Row& row) -> std::optional<KeptCopy> {
                              // A kept blob that cannot be decoded is treated as no match; its
                              // damage text is not reported here.
                              std::string damage;
                              const auto points = decodePoints(row.blob("points"), damage);
                              if (!points || !sameRide(*points, arriving)) {
                                  return std::nullopt;
                              }
                              return keptCopyOf(row);
                          });
    }

    // Tracks without times are told apart by their points alone: the same
    // ride only when every kept value is the same.
    std::optional<KeptCopy> findSamePoints(std::int64_t hash,
                                           const std::vector<std::uint8_t>& blob) {
        findPoints_.bind(":hash", hash);
        return firstFound(findPoints_, [&blob](const sqlite::Row& row) -> std::optional<KeptCopy> {
            const auto other = row.blob("points");
            // Equal hashes may still differ in content, so the whole blob is compared.
            if (!std::equal(other.begin(), other.end(), blob.begin(), blob.end())) {
                return std::nullopt;
            }
            return keptCopyOf(row);
        });
    }

    template <typename Match>
    std::optional<KeptCopy> firstFound(sqlite::Statement& query, const Match& match) {
        std::optional<KeptCopy> found;
        // Returning false stops the walk, so it ends at the first row that match accepts. A failed
        // query sets error_ through succeeded, and keep checks it before using the result.
        succeeded(query.forEach([&](const sqlite::Row& row) {
            found = match(row);
            return !found;
        }));
        return found;
    }

    // Each keep returns at its first failure and later tracks are skipped, so the error kept is
    // the import's first.
    bool succeeded(const sqlite::Status& status) {
        if (!status.ok()) {
            error_ = status.error();
        }
        return status.ok();
    }

    sqlite::Connection& connection_;
    const TrackSource& source_;
    ImportResult& result_;
    sqlite::Statement findRide_;
    sqlite::Statement findPoints_;
    sqlite::Statement insertTrack_;
    sqlite::Statement insertPoints_;
    sqlite::Statement replaceTrack_;
    sqlite::Statement replacePoints_;
    std::optional<sqlite::Error> error_;
};

// Nullable columns are read with the optional readers, so a missing colour or start leaves the
// field unset; start_time holds whole seconds since 1970.
TrackSummary summaryOf(const sqlite::Row& row) {
    TrackSummary track;
    track.id = row.integer("id");
    track.name = row.text("name");
    if (const auto colour = row.optionalInteger("colour")) {
        track.colour = static_cast<std::int32_t>(*colour);
    }
    track.source = row.text("source");
    if (const auto start = row.optionalInteger("start_time")) {
        track.start = sys_seconds{seconds{*start}};
    }
    track.points = row.integer("point_count");
    track.distanceM = row.real("distance_m");
    track.duration = seconds{row.integer("duration_s")};
    track.movingTime = seconds{row.integer("moving_s")};
    track.ascentM = row.real("ascent_m");
    track.descentM = row.real("descent_m");
    track.minElevationM = row.optionalReal("min_elevation_m");
    track.maxElevationM = row.optionalReal("max_elevation_m");
    track.maxSpeedKmh = row.optionalReal("max_speed_kmh");
    track.averageHeartRate = row.optionalReal("average_heart_rate");
    track.maxHeartRate = row.optionalReal("max_heart_rate");
    return track;
}

// The name of the period a track's start falls in, as SQL over its start
// moved by the time zone (the parameter :offset, in seconds).
const char* periodKey(Period period) {
    // All three keys add the offset before 'unixepoch', so a start shortly before local midnight
    // counts in the local day. For weeks, 'weekday 0' moves a date forward to the next Sunday, or
    // keeps a Sunday, and '-6 days' goes back to that week's Monday: every week is keyed by the
    // date of its Monday.
    switch (period) {
        case Period::Week:
            return "date(start_time + :offset, 'unixepoch', 'weekday 0', '-6 days')";
        case Period::Month:
            return "strftime('%Y-%m', start_time + :offset, 'unixepoch')";
        case Period::Year:
            return "strftime('%Y', start_time + :offset, 'unixepoch')";
    }
    return "";
}

// Readers go on beside a writer, and a write never leaves the file half done.
sqlite::Status walJournal(sqlite::Connection& connection) {
    // SQLite answers with the journal mode in force, which is not WAL when it could not switch to
    // it.
    sqlite::Statement journal(connection, "PRAGMA journal_mode = WAL");
    std::string mode;
    const sqlite::Status set = journal.forEach([&mode](const sqlite::Row& row) {
        mode = row.text("journal_mode");
        return false;
    });
    // A failed statement passes its own error on; a statement that ran and reports "wal" passes
    // success on.
    if (!set.ok() || mode == "wal") {
        return set;
    }
    // The statement ran but the file stayed in another mode, which is reported as a failure.
    return sqlite::Error{sqlite::kGenericError, "its journal stays in " + mode + " mode",
                         connection.path()};
}

std::string noTrack(std::int64_t id) {
    return "the library holds no track " + std::to_string(id) + ".";
}

}  // namespace

Opened Library::open(const std::string& path, const OpenOptions& options) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    // The error codes are only there to keep the calls from throwing; the folder counts as missing
    // only when it is no directory and cannot be created.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored) &&
        !std::filesystem::create_directories(folder, ignored)) {
        return {nullptr, "cannot create the folder " + folder.string() + " for the library."};
    }
    auto connection = sqlite::Connection::open(path, sqlite::Access::ReadWriteCreate,
                                               milliseconds(options.busyTimeoutMs));
    if (!connection.ok()) {
        return {nullptr,
                "cannot open the library " + path + ": " + connection.error().message + "."};
    }
    std::unique_ptr<Library> library(new Library(path, std::move(connection.value())));
    // When check fails, the library and its connection are destroyed here and only the message is
    // returned.
    if (std::string error = library->check(); !error.empty()) {
        return {nullptr, error};
    }
    return {std::move(library), {}};
}

// Nothing is written before the file is known to be a library or empty.
std::string Library::check() {
    // These three reads write nothing; the first write is the journal setting below.
    const auto tables = connection_.integer("SELECT count(*) FROM sqlite_schema");
    const auto applicationId = connection_.integer("PRAGMA application_id");
    const auto version = connection_.integer("PRAGMA user_version");
    for (const auto* read : {&tables, &applicationId, &version}) {
        if (!read->ok()) {
            // Any of the three reads that fails stops the check: a busy file is reported as in
            // use, and any other failure as damaged or not a library.
            return read->error().busy() ? std::string(kLibraryInUse)
                                        : path_ + " is damaged or is not a track library (" +
                                              read->error().message + "); it was left as it is.";
        }
    }
    const bool empty = tables.value() == 0 && applicationId.value() == 0 && version.value() == 0;
    if (!empty && applicationId.value() != kLibraryApplicationId) {
        return path_ +
               " is a database of another program, not a track library; it was left as "
               "it is.";
    }
    // A newer library version is refused before the journal mode or the schema is touched.
    if (version.value() > kSchemaVersion) {
        return path_ + " was written by a newer version of the program (library version " +
               std::to_string(version.value()) + "); it was left as it is.";
    }
    if (const sqlite::Status journal = walJournal(connection_); !journal.ok()) {
        return writeError(journal.error());
    }
    if (const sqlite::Status synchronous = connection_.execute("PRAGMA synchronous = FULL");
        !synchronous.ok()) {
        return writeError(synchronous.error());
    }
    // Migration runs last, once the file has been accepted and the journal settings hold.
    if (const sqlite::Status migrated = migrate(connection_); !migrated.ok()) {
        return migrated.error().busy() ? std::string(kLibraryInUse)
                                       : path_ + ": " + migrated.error().message;
    }
    return {};
}

std::string Library::damageBeforeWriting() {
    // damage_ caches the answer for this Library: an empty string when the check passed, or the
    // message. Later writes reuse it without checking again.
    if (!damage_) {
        // quick_check(1) reports at most one problem and answers "ok" when it finds none.
        sqlite::Statement check(connection_, "PRAGMA quick_check(1)");
        std::string found;
        const sqlite::Status checked = check.forEach([&found](const sqlite::Row& row) {
            found = row.text("quick_check");
            return false;
        });
        // A check that could not run counts as damage too, with its error as the finding.
        if (!checked.ok()) {
            found = checked.error().message;
        }
        damage_ = checked.ok() && found == "ok"
                      ? std::string()
                      : path_ + " is damaged (" + found +
                            "), so nothing was written to it; it was left as it is. Export "
                            "the tracks that can still be read (tramor library export), or "
                            "let sqlite3's .recover command save what it can into a new file.";
    }
    return *damage_;
}

std::string Library::writeError(const sqlite::Error& error) const {
    return error.busy() ? std::string(kLibraryInUse)
                        : "cannot write to the library " + path_ + ": " + error.message + ".";
}

std::string Library::readError(const sqlite::Error& error) const {
    return "cannot read the library " + path_ + ": " + error.message + ".";
}

ImportResult Library::import(const TrackSource& source,
                             const std::function<std::string(files::TrackSink&)>& read) {
    ImportResult result;
    if (std::string damage = damageBeforeWriting(); !damage.empty()) {
        result.error = std::move(damage);
        return result;
    }
    // One transaction for the whole import, so a failure anywhere keeps none of its tracks.
    auto transaction = sqlite::Transaction::begin(connection_);
    if (!transaction.ok()) {
        result.error = writeError(transaction.error());
        return result;
    }
    std::string error;
    {
        TrackImport import(connection_, source, result);
        files::TrackCollector sink(
            [&import](const files::CollectedTrack& track) { import.keep(track); });
        // An error from the reader takes precedence over a write error.
        error = read(sink);
        if (error.empty() && import.error()) {
            error = writeError(*import.error());
        }
    }
    // The transaction is committed only when nothing failed; otherwise it is left uncommitted and
    // the error stands.
    if (const sqlite::Status committed =
            error.empty() ? transaction.value().commit() : sqlite::Status();
        !committed.ok()) {
        error = writeError(committed.error());
    }
    // On failure a fresh result goes back, so the counts of tracks that were not committed are not
    // reported.
    if (!error.empty()) {
        ImportResult failed;
        failed.error = error;
        return failed;
    }
    return result;
}

Result<std::vector<TrackSummary>> Library::list(const ListFilter& filter) {
    // A null bound means no limit; from is inclusive and to exclusive; empty text matches every
    // name, otherwise the name must contain it, compared in lower case. A track without a start
    // fails the comparison whenever from or to is set.
    sqlite::Statement query(connection_,
                            "SELECT id, name, colour, source, start_time, point_count, "
                            "distance_m, duration_s, moving_s, ascent_m, descent_m, "
                            "min_elevation_m, max_elevation_m, max_speed_kmh, "
                            "average_heart_rate, max_heart_rate "
                            "FROM track WHERE (:from IS NULL OR start_time >= :from) "
                            "AND (:to IS NULL OR start_time < :to) "
                            "AND (:text = '' OR instr(lower(name), lower(:text)) > 0) "
                            "ORDER BY start_time, id");
    // Seconds since 1970, matching start_time; no time binds null.
    const auto secondsOf = [](const std::optional<sys_seconds>& time) {
        return time ? std::optional<std::int64_t>(time->time_since_epoch().count()) : std::nullopt;
    };
    query.bind(":from", secondsOf(filter.from))
        .bind(":to", secondsOf(filter.to))
        .bind(":text", std::string_view(filter.text));
    Result<std::vector<TrackSummary>> listed;
    const sqlite::Status read = query.forEach(
        [&listed](const sqlite::Row& row) { listed.value.push_back(summaryOf(row)); });
    if (!read.ok()) {
        listed.error = readError(read.error());
    }
    return listed;
}

Result<std::vector<PeriodTotal>> Library::totals(Period period, int timeZoneHours) {
    sqlite::Statement query(connection_, std::string("SELECT ") + periodKey(period) +
                                             " AS period, count(*) AS tracks, "
                                             "sum(distance_m) AS distance_m, "
                                             "sum(duration_s) AS duration_s, "
                                             "sum(moving_s) AS moving_s FROM track "
                                             "WHERE start_time IS NOT NULL GROUP BY 1 ORDER BY 1");
    // The offset is widened before multiplying: 2 hours gives 7200 s.
    query.bind(":offset", static_cast<std::int64_t>(timeZoneHours) * 3600);
    Result<std::vector<PeriodTotal>> totals;
    const sqlite::Status read = query.forEach([&totals](const sqlite::Row& row) {
        totals.value.push_back({row.text("period"), row.integer("tracks"), row.real("distance_m"),
                                seconds{row.integer("duration_s")},
                                seconds{row.integer("moving_s")}});
    });
    if (!read.ok()) {
        totals.error = readError(read.error());
    }
    return totals;
}

Result<StoredTrack> Library::track(std::int64_t id) {
    // The join needs a points row, so a track without one is reported as missing.
    sqlite::Statement query(connection_,
                            "SELECT name, points, colour FROM track JOIN track_points "
                            "ON track_id = id WHERE id = :id");
    query.bind(":id", id);
    Result<StoredTrack> stored;
    bool found = false;
    std::optional<std::string> damage;
    const sqlite::Status read = query.forEach([&](const sqlite::Row& row) {
        found = true;
        stored.value.name = row.text("name");
        if (const auto colour = row.optionalInteger("colour")) {
            stored.value.colour = static_cast<std::int32_t>(*colour);
        }
        std::string error;
        // Undecodable points leave the name and colour read but report the track as damaged.
        if (auto points = decodePoints(row.blob("points"), error)) {
            stored.value.points = std::move(*points);
        } else {
            damage = error;
        }
        // id is unique, so the walk stops after the first row.
        return false;
    });
    if (!read.ok()) {
        stored.error = readError(read.error());
    } else if (!found) {
        stored.error = noTrack(id);
    } else if (damage) {
        stored.error =
            "the points of track " + std::to_string(id) + " are damaged: " + *damage + ".";
    }
    return stored;
}

std::string Library::rename(std::int64_t id, const std::string& name) {
    if (std::string damage = damageBeforeWriting(); !damage.empty()) {
        return damage;
    }
    sqlite::Statement update(connection_, "UPDATE track SET name = :name WHERE id = :id");
    if (const sqlite::Status renamed =
            update.bind(":name", std::string_view(name)).bind(":id", id).run();
        !renamed.ok()) {
        return writeError(renamed.error());
    }
    // changes() counts the rows the UPDATE matched, so 1 means the track exists, even when it
    // already had this name.
    return connection_.changes() == 1 ? std::string() : noTrack(id);
}

std::string Library::remove(const std::vector<std::int64_t>& ids) {
    if (std::string damage = damageBeforeWriting(); !damage.empty()) {
        return damage;
    }
    // All deletions share one transaction: an error or an unknown id returns before the commit, so
    // nothing this call deleted is committed.
    auto transaction = sqlite::Transaction::begin(connection_);
    if (!transaction.ok()) {
        return writeError(transaction.error());
    }
    sqlite::Statement track(connection_, "DELETE FROM track WHERE id = :id");
    sqlite::Statement points(connection_, "DELETE FROM track_points WHERE track_id = :id");
    for (const std::int64_t id : ids) {
        if (const sqlite::Status removed = track.bind(":id", id).run(); !removed.ok()) {
            return writeError(removed.error());
        }
        // The track row is checked before its points are deleted, so an unknown id ends the call.
        if (connection_.changes() == 0) {
            return noTrack(id);
        }
        if (const sqlite::Status removed = points.bind(":id", id).run(); !removed.ok()) {
            return writeError(removed.error());
        }
    }
    const sqlite::Status committed = transaction.value().commit();
    return committed.ok() ? std::string() : writeError(committed.error());
}

std::string replacedText(int replaced, std::string_view separator) {
    // Empty for zero; otherwise, with 2 and ", ", it gives ", 2 replaced a poorer copy of the same
    // ride".
    return replaced == 0 ? std::string()
                         : std::string(separator) + std::to_string(replaced) +
                               " replaced a poorer copy of the same ride";
}

std::string defaultLibraryPath(const char* xdgDataHome, const char* home) {
    // XDG_DATA_HOME is used only when set and not empty; otherwise the home folder's .local/share,
    // so a home of "/home/u" gives "/home/u/.local/share/tramor/library.sqlite".
    const std::string data = xdgDataHome && *xdgDataHome != '\0'
                                 ? std::string(xdgDataHome)
                                 : std::string(home ? home : "") + "/.local/share";
    return data + "/tramor/library.sqlite";
}

}  // namespace tramor::library
