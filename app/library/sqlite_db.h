#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tramor::library {

// A prepared statement, finalised when it goes. Errors are read from the
// connection after a failed step.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    // Parameters are numbered from 1.
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    void bind(int index, std::span<const std::uint8_t> blob);
    void bindNull(int index);
    template <typename T>
    void bind(int index, const std::optional<T>& value) {
        value ? bind(index, *value) : bindNull(index);
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::span<const std::uint8_t> blob(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// The connection to one database file, closed when it goes.
class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens (and with `create`, creates) the file; the error text, empty on success.
    std::string open(const std::string& path, bool create, int busyTimeoutMs);
    sqlite3* get() const { return db_; }
    // Runs statements without results; the SQLite result code.
    int execute(const char* sql);
    // The integer a one-value query gives; empty when it fails.
    std::optional<std::int64_t> integer(const char* sql);
    std::string lastError() const;
    // The primary result code of the last failed call.
    int errorCode() const;

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace tramor::library
