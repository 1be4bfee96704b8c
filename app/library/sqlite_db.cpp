/*
 * Thin owning wrappers over the SQLite C API. Connection holds one sqlite3 handle, and Statement
 * holds a statement prepared on such a handle. Most Statement calls drop SQLite's result codes,
 * and step passes them through. After a failure the message and code are read from the connection
 * with lastError and errorCode. sqlite3_close_v2 keeps the handle alive until its statements are
 * finalised.
 */
#include "library/sqlite_db.h"

namespace tramor::library {

// When preparation fails, SQLite leaves statement_ null; prepared() then reports false and step
// returns SQLITE_ERROR.
Statement::Statement(sqlite3* db, std::string_view sql) {
    sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
}

void Statement::bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
}

// With SQLITE_TRANSIENT, SQLite copies the bytes, so the view only has to stay alive for the call.
void Statement::bind(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void Statement::bind(int index, std::span<const std::uint8_t> blob) {
    sqlite3_bind_blob64(statement_, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

void Statement::bindNull(int index) {
    sqlite3_bind_null(statement_, index);
}

int Statement::step() {
    return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR;
}

void Statement::reset() {
    // reset rewinds the statement so it can be run again, and clear_bindings sets every parameter
    // back to NULL so that no value from the previous run is left in it.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
}

std::span<const std::uint8_t> Statement::blob(int column) const {
    // The span points into SQLite's own memory and stays valid only until this statement is
    // stepped, reset or finalised. An empty blob gives a null pointer with a size of 0.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

std::string Connection::open(const std::string& path, bool create, int busyTimeoutMs) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // On failure SQLite usually still allocates a handle, so the message is read from it before it
    // is closed, and db_ is then cleared.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string error = lastError();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return error;
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // Extended codes are turned off, so results are primary codes only.
    sqlite3_extended_result_codes(db_, 0);
    return {};
}

int Connection::execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

std::optional<std::int64_t> Connection::integer(const char* sql) {
    Statement statement(db_, sql);
    // Only the first column of the first row is read; a query that gives no row or fails yields
    // empty.
    if (statement.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return statement.integer(0);
}

std::string Connection::lastError() const {
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

int Connection::errorCode() const {
    // The low eight bits of an extended result code are its primary code.
    return db_ ? sqlite3_errcode(db_) & 0xFF : SQLITE_NOMEM;
}

}  // namespace tramor::library
