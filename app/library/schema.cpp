#include "library/schema.h"

#include "library/point_blob.h"
#include "library/shown_tracks.h"
#include "library/track_columns.h"
#include "records/track_decoding.h"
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

std::string createTables(Connection& connection) {
    if (connection.execute(kVersion1) != SQLITE_OK) {
        return connection.lastError();
    }
    const std::string id = "PRAGMA application_id = " + std::to_string(kLibraryApplicationId);
    return connection.execute(id.c_str()) == SQLITE_OK ? std::string() : connection.lastError();
}

std::string addStatistics(Connection& connection) {
    if (connection.execute(kVersion2) != SQLITE_OK) {
        return connection.lastError();
    }
    return refreshStatistics(connection);
}

// Tracks kept from the serial link before now get that link's error, so that
// a richer copy downloaded later replaces them.
std::string addPositionError(Connection& connection) {
    if (connection.execute(kVersion3) != SQLITE_OK) {
        return connection.lastError();
    }
    Statement serial(connection.get(),
                     "UPDATE track SET position_error_m = ?1 "
                     "WHERE substr(source, 1, length(?2)) = ?2");
    serial.bind(1, records::kLoggerDumpPositionErrorM);
    serial.bind(2, kSerialLinkSource);
    return serial.step() == SQLITE_DONE ? std::string() : connection.lastError();
}

std::string stepTo(Connection& connection, int version) {
    switch (version) {
        case 1:
            return createTables(connection);
        case 2:
            return addStatistics(connection);
        default:
            return addPositionError(connection);
    }
}

}  // namespace

std::string migrate(Connection& connection, int toVersion) {
    // A library that is up to date is only read, so it opens beside a writer.
    if (const auto version = connection.integer("PRAGMA user_version");
        version && *version >= toVersion) {
        return {};
    }
    for (;;) {
        if (connection.execute("BEGIN IMMEDIATE") != SQLITE_OK) {
            return connection.lastError();
        }
        // Read inside the transaction: another copy may have migrated meanwhile.
        const auto version = connection.integer("PRAGMA user_version");
        if (!version || *version >= toVersion) {
            connection.execute(version ? "COMMIT" : "ROLLBACK");
            return version ? std::string() : connection.lastError();
        }
        const int next = static_cast<int>(*version) + 1;
        std::string error = stepTo(connection, next);
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(next);
        if (error.empty() && connection.execute(setVersion.c_str()) != SQLITE_OK) {
            error = connection.lastError();
        }
        if (error.empty() && connection.execute("COMMIT") != SQLITE_OK) {
            error = connection.lastError();
        }
        if (!error.empty()) {
            connection.execute("ROLLBACK");
            return error;
        }
    }
}

std::string refreshStatistics(Connection& connection) {
    Statement read(connection.get(),
                   "SELECT track.id, points FROM track JOIN track_points ON track_id = track.id");
    Statement write(connection.get(), std::string("UPDATE track SET ") + kStatisticsAssignments +
                                          " WHERE id = ?" + std::to_string(kStatisticsColumns + 1));
    int result = SQLITE_ROW;
    while ((result = read.step()) == SQLITE_ROW) {
        std::string error;
        const auto points = decodePoints(read.blob(1), error);
        if (!points) {
            return "track " + std::to_string(read.integer(0)) + ": " + error;
        }
        bindStatistics(write, stats::trackStats(*points));
        write.bind(kStatisticsColumns + 1, read.integer(0));
        if (write.step() != SQLITE_DONE) {
            return connection.lastError();
        }
        write.reset();
    }
    return result == SQLITE_DONE ? std::string() : connection.lastError();
}

}  // namespace tramor::library
