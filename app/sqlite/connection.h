#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "sqlite/error.h"

struct sqlite3;

namespace tramor::sqlite {

enum class Access { ReadOnly, ReadWrite, ReadWriteCreate };

// The connection to one database file, closed when it goes.
class Connection {
  public:
    // Opens the file at `path`; a write waits up to `busyTimeout` for
    // another connection to let go of its lock.
    static Result<Connection> open(const std::string& path, Access access,
                                   std::chrono::milliseconds busyTimeout = {});

    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL text of one or more statements that give no rows.
    Status execute(const std::string& sql);
    // The integer in the first column of the first row of a query, such as a
    // PRAGMA or a count.
    Result<std::int64_t> integer(const std::string& sql);

    // Interrupts any statement still running at `at`, with an error that
    // says interrupted(): a query over a file of someone else's may hold
    // views or triggers that never end.
    void endStatementsAt(std::chrono::steady_clock::time_point at);

    std::int64_t lastInsertId() const;
    // The rows that the last finished INSERT, UPDATE or DELETE changed.
    std::int64_t changes() const;
    bool inTransaction() const;
    const std::string& path() const { return path_; }

    // The error of the call that failed last, which returned `code`.
    Error error(int code) const;
    sqlite3* handle() const { return db_; }

  private:
    Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

    sqlite3* db_ = nullptr;
    std::string path_;
    // On the heap, so that the progress handler's pointer outlives a move.
    std::unique_ptr<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace tramor::sqlite
