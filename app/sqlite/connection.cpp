/*
 * Opens and owns one SQLite database handle, and turns failures into Error values that carry the
 * primary result code, SQLite's message and the file's path. open sets the busy timeout so that a
 * write waits for another connection's lock, execute runs SQL text directly, and integer goes
 * through a Statement. endStatementsAt installs a progress handler once and points it at a
 * deadline on the heap, which later calls only move. A move hands over the handle and that heap
 * deadline, so the handler keeps reading the same time_point.
 */
#include "sqlite/connection.h"

#include <sqlite3.h>

#include "sqlite/statement.h"

namespace tramor::sqlite {

namespace {

// How many virtual machine instructions run between two looks at the clock.
constexpr int kInstructionsBetweenChecks = 1000;

int openFlags(Access access) {
    switch (access) {
        case Access::ReadOnly:
            return SQLITE_OPEN_READONLY;
        case Access::ReadWrite:
            return SQLITE_OPEN_READWRITE;
        case Access::ReadWriteCreate:
            return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    // Reached only for a value outside the enum, which then opens read-only.
    return SQLITE_OPEN_READONLY;
}

// SQLite calls this every kInstructionsBetweenChecks instructions with deadline_.get(); a nonzero
// return ends the running statement with SQLITE_INTERRUPT, which Error::interrupted() tests for.
int pastDeadline(void* deadline) {
    return std::chrono::steady_clock::now() >
                   *static_cast<std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

}  // namespace

Result<Connection> Connection::open(const std::string& path, Access access,
                                    std::chrono::milliseconds busyTimeout) {
    sqlite3* db = nullptr;
    if (const int result = sqlite3_open_v2(path.c_str(), &db, openFlags(access), nullptr);
        result != SQLITE_OK) {
        // A failed open may still give a handle that holds the message; without one,
        // sqlite3_errstr gives the generic text for the code. Masking with 0xFF keeps the primary
        // code, which busy() and interrupted() compare against.
        Error error{result & 0xFF, db ? sqlite3_errmsg(db) : sqlite3_errstr(result), path};
        // The handle must be closed even though the open failed; closing a null handle does
        // nothing.
        sqlite3_close_v2(db);
        return error;
    }
    // With the default of zero no busy handler waits, so a locked database fails at once with an
    // error whose busy() is true.
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    return Connection(db, path);
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      deadline_(std::move(other.deadline_)) {}

// The self-check keeps the handle from being closed and then taken over from itself.
Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        deadline_ = std::move(other.deadline_);
    }
    return *this;
}

Status Connection::execute(const std::string& sql) {
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    return result == SQLITE_OK ? Status() : Status(error(result));
}

// A failed prepare surfaces from step, because Statement keeps it; a query that gives no row is an
// error of the generic code that names the SQL.
Result<std::int64_t> Connection::integer(const std::string& sql) {
    Statement query(*this, sql);
    const Result<bool> row = query.step();
    if (!row.ok()) {
        return row.error();
    }
    if (!row.value()) {
        return Error{SQLITE_ERROR, "no row from " + sql, path_};
    }
    return query.firstInteger();
}

void Connection::endStatementsAt(std::chrono::steady_clock::time_point at) {
    // The handler is installed only once; later calls only move the deadline it reads, and a
    // deadline already past interrupts at the next check.
    if (!deadline_) {
        deadline_ = std::make_unique<std::chrono::steady_clock::time_point>();
        sqlite3_progress_handler(db_, kInstructionsBetweenChecks, pastDeadline, deadline_.get());
    }
    *deadline_ = at;
}

std::int64_t Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(db_);
}

bool Connection::inTransaction() const {
    // Autocommit is off while a BEGIN is open.
    return sqlite3_get_autocommit(db_) == 0;
}

Error Connection::error(int code) const {
    return {code & 0xFF, sqlite3_errmsg(db_), path_};
}

}  // namespace tramor::sqlite
