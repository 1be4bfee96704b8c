/*
 * Creates and upgrades the track library's SQLite schema and recomputes stored statistics. migrate
 * first reads user_version outside any transaction. It then repeats migrateOneStep, which opens a
 * transaction, reads the version again, runs the single step to the next version through stepTo,
 * writes that version and commits. Version 1 creates the tables and sets the application id,
 * version 2 adds the statistics columns and fills them from each stored blob through
 * refreshStatistics, and version 3 adds position_error_m and sets it for serial-link tracks.
 */
#include "library/schema.h"

#include "library/point_blob.h"
#include "library/shown_tracks.h"
#include "library/track_columns.h"
#include "records/track_decoding.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"
#include "stats/track_stats.h"

namespace tramor::library {

namespace {

constexpr const char* kVersion1 = R"(
CREATE TABLE track (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  colour INTEGER,
  source TEXT NOT NULL,
  start_time INTEGER,
  point_count INTEGER NOT NULL,
  distance_m REAL NOT NULL,
  duration_s INTEGER NOT NULL,
  point_hash INTEGER NOT NULL
);
CREATE INDEX track_start ON track(start_time);
CREATE INDEX track_hash ON track(point_hash);
CREATE TABLE track_points (
  track_id INTEGER PRIMARY KEY,
  points BLOB NOT NULL
);
)";

// Each new column is NOT NULL with a default of 0 or else nullable, so existing rows stay valid
// until addStatistics computes their real values.
constexpr const char* kVersion2 = R"(
ALTER TABLE track ADD COLUMN moving_s INTEGER NOT NULL DEFAULT 0;
ALTER TABLE track ADD COLUMN ascent_m REAL NOT NULL DEFAULT 0;
ALTER TABLE track ADD COLUMN descent_m REAL NOT NULL DEFAULT 0;
ALTER TABLE track ADD COLUMN min_elevation_m REAL;
ALTER TABLE track ADD COLUMN max_elevation_m REAL;
ALTER TABLE track ADD COLUMN max_speed_kmh REAL;
ALTER TABLE track ADD COLUMN average_heart_rate REAL;
ALTER TABLE track ADD COLUMN max_heart_rate REAL;
)";

constexpr const char* kVersion3 =
    "ALTER TABLE track ADD COLUMN position_error_m REAL NOT NULL DEFAULT 0";

// The application id is set in the same step and transaction as the tables, so it is written only
// when the library is created.
sqlite::Status createTables(sqlite::Connection& connection) {
    if (sqlite::Status created = connection.execute(kVersion1); !created.ok()) {
        return created;
    }
    return connection.execute("PRAGMA application_id = " + std::to_string(kLibraryApplicationId));
}

sqlite::Status addStatistics(sqlite::Connection& connection) {
    if (sqlite::Status added = connection.execute(kVersion2); !added.ok()) {
        return added;
    }
    // The rows that already exist would otherwise keep the zero defaults, so every track is
    // decoded and measured in this same transaction.
    return refreshStatistics(connection);
}

// Tracks kept from the serial link before now get that link's error, so that
// a richer copy downloaded later replaces them.
sqlite::Status addPositionError(sqlite::Connection& connection) {
    if (sqlite::Status added = connection.execute(kVersion3); !added.ok()) {
        return added;
    }
    // The prefix test substr(source, 1, length(:source)) = :source matches every source that
    // begins with kSerialLinkSource, which downloadSource puts before the port name.
    sqlite::Statement serial(connection,
                             "UPDATE track SET position_error_m = :error "
                             "WHERE substr(source, 1, length(:source)) = :source");
    return serial.bind(":error", records::kLoggerDumpPositionErrorM)
        .bind(":source", std::string_view(kSerialLinkSource))
        .run();
}

// stepTo is only given the version after the stored one, so any value other than 1 or 2 runs the
// version 3 step.
sqlite::Status stepTo(sqlite::Connection& connection, int version) {
    switch (version) {
        case 1:
            return createTables(connection);
        case 2:
            return addStatistics(connection);
        default:
            return addPositionError(connection);
    }
}

// One step of the migration in its own transaction; false when the library
// was at `toVersion` already.
sqlite::Result<bool> migrateOneStep(sqlite::Connection& connection, int toVersion) {
    auto transaction = sqlite::Transaction::begin(connection);
    if (!transaction.ok()) {
        return transaction.error();
    }
    // Read inside the transaction: another copy may have migrated meanwhile.
    const auto version = connection.integer("PRAGMA user_version");
    if (!version.ok()) {
        return version.error();
    }
    if (version.value() >= toVersion) {
        return false;
    }
    // For example, with user_version 1 and toVersion 3, this call runs step 2 and a later call
    // runs step 3. A third call then reads 3, which is not below 3, and returns false.
    const int next = static_cast<int>(version.value()) + 1;
    sqlite::Status stepped = stepTo(connection, next);
    if (stepped.ok()) {
        // The new version is written only after the step has succeeded, and before the commit, so
        // that the step and its version number are committed together.
        stepped = connection.execute("PRAGMA user_version = " + std::to_string(next));
    }
    if (stepped.ok()) {
        stepped = transaction.value().commit();
    }
    if (!stepped.ok()) {
        return stepped.error();
    }
    return true;
}

}  // namespace

// When the first read fails, the loop below runs anyway, and the error comes back out of
// migrateOneStep.
sqlite::Status migrate(sqlite::Connection& connection, int toVersion) {
    // A library that is up to date is only read, so it opens beside a writer.
    if (const auto version = connection.integer("PRAGMA user_version");
        version.ok() && version.value() >= toVersion) {
        return {};
    }
    for (;;) {
        const sqlite::Result<bool> stepped = migrateOneStep(connection, toVersion);
        // Gives the error of a failed step, or success once migrateOneStep reports that no step
        // was left to run.
        if (!stepped.ok() || !stepped.value()) {
            return stepped.status();
        }
    }
}

// Every track is joined with its point blob, the blob is decoded, and its figures are written back
// through the shared kStatisticsAssignments. The walk stops at the first damaged blob or failed
// write.
sqlite::Status refreshStatistics(sqlite::Connection& connection) {
    sqlite::Statement read(
        connection,
        "SELECT track.id AS id, points FROM track JOIN track_points ON track_id = track.id");
    sqlite::Statement write(
        connection, std::string("UPDATE track SET ") + kStatisticsAssignments + " WHERE id = :id");
    std::optional<sqlite::Error> failed;
    sqlite::Status readAll = read.forEach([&](const sqlite::Row& row) {
        // This is filled by decodePoints when the blob is damaged, and is then put in the error
        // together with the track id.
        std::string damage;
        const auto points = decodePoints(row.blob("points"), damage);
        if (!points) {
            failed = sqlite::Error{sqlite::kGenericError,
                                   "track " + std::to_string(row.integer("id")) + ": " + damage,
                                   connection.path()};
            return false;
        }
        bindStatistics(write, stats::trackStats(*points));
        if (sqlite::Status written = write.bind(":id", row.integer("id")).run(); !written.ok()) {
            failed = written.error();
        }
        return !failed;
    });
    // An error recorded inside the callback is returned in place of forEach's own status.
    return failed ? sqlite::Status(*failed) : readAll;
}

}  // namespace tramor::library
