/*
 * Wraps one prepared statement: binding parameters, stepping, resetting, and reading columns by
 * name through Row. Whatever goes wrong before it runs is kept in misuse_, only the first such
 * error, and is returned by step, so that callers check in one place. bound_ holds one flag per
 * parameter; reset clears both the bindings and the flags, so each run must bind every parameter
 * again. Row reads go through columnIndex, which searches the column names round from the column
 * found last.
 */
#include "sqlite/statement.h"

#include <sqlite3.h>

#include <algorithm>

namespace tramor::sqlite {

Statement::Statement(const Connection& connection, std::string_view sql)
    : connection_(connection), sql_(sql) {
    const int result = sqlite3_prepare_v2(connection.handle(), sql_.c_str(),
                                          static_cast<int>(sql_.size()), &statement_, nullptr);
    // On failure statement_ stays null and columns_ and bound_ stay empty, so step finds nothing
    // unbound and returns this error.
    if (result != SQLITE_OK) {
        misuse_ = connection.error(result);
        return;
    }
    const int columns = sqlite3_column_count(statement_);
    for (int column = 0; column < columns; ++column) {
        columns_.emplace_back(sqlite3_column_name(statement_, column));
    }
    // SQLite numbers parameters from 1, so the flag of parameter n sits at n - 1.
    bound_.assign(static_cast<std::size_t>(sqlite3_bind_parameter_count(statement_)), false);
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Status Statement::prepared() const {
    return statement_ ? Status() : Status(*misuse_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    return bound(index, sqlite3_bind_int64(statement_, index, value));
}

Statement& Statement::bind(int index, double value) {
    return bound(index, sqlite3_bind_double(statement_, index, value));
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after the call.
    return bound(index, sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                            SQLITE_TRANSIENT, SQLITE_UTF8));
}

Statement& Statement::bind(int index, std::span<const std::uint8_t> blob) {
    return bound(
        index, sqlite3_bind_blob64(statement_, index, blob.data(), blob.size(), SQLITE_TRANSIENT));
}

Statement& Statement::bind(int index, std::nullopt_t) {
    return bound(index, sqlite3_bind_null(statement_, index));
}

int Statement::parameterIndex(const char* name) {
    if (!statement_) {
        return 0;
    }
    const int index = sqlite3_bind_parameter_index(statement_, name);
    // Index 0 then makes the bind fail inside SQLite, but misuse keeps only the first error, so
    // the caller sees "no parameter :name".
    if (index == 0) {
        misuse("no parameter " + std::string(name));
    }
    return index;
}

Statement& Statement::bound(int index, int result) {
    if (result == SQLITE_OK) {
        bound_[static_cast<std::size_t>(index - 1)] = true;
    } else if (statement_) {
        misuse("parameter " + std::to_string(index) +
               " cannot be bound: " + sqlite3_errstr(result));
    }
    return *this;
}

void Statement::misuse(const std::string& what) const {
    // Const so that Row's reads can record a missing column; the message reads, for example, "no
    // column \"id\" in SELECT ...".
    if (!misuse_) {
        misuse_ = Error{SQLITE_MISUSE, what + " in " + sql_, connection_.path()};
    }
}

Result<bool> Statement::step() {
    // With bound_ = {true, false} this records "parameter 2 is not bound". Once misuse_ is set
    // every later step returns it, since reset does not clear it.
    if (const auto unbound = std::find(bound_.begin(), bound_.end(), false);
        unbound != bound_.end()) {
        misuse("parameter " + std::to_string(unbound - bound_.begin() + 1) + " is not bound");
    }
    if (misuse_) {
        return *misuse_;
    }
    switch (const int result = sqlite3_step(statement_)) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            return false;
        default:
            return connection_.error(result);
    }
}

Status Statement::run() {
    const Result<bool> stepped = step();
    // Reset comes before the result is judged, so the statement is ready to run again even after a
    // failed step.
    reset();
    if (!stepped.ok()) {
        return stepped.status();
    }
    return stepped.value()
               ? Status(Error{SQLITE_MISUSE, "rows left unread from " + sql_, connection_.path()})
               : Status();
}

// The result of the last step, which reset returns again, was given by step.
void Statement::reset() {
    if (!statement_) {
        return;
    }
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    // sqlite3_clear_bindings sets every parameter to NULL; clearing the flags makes the next step
    // demand each one again.
    std::fill(bound_.begin(), bound_.end(), false);
}

// Rows are read column after column in the same order each time, so the
// search starts after the column found last: one comparison a read.
int Statement::columnIndex(std::string_view name) const {
    // With columns {id, name, size} read in that order, "id" is found at 0 and sets nextColumn_ to
    // 1, "name" to 2, and "size" wraps it to 0. With no columns the loop does not run and the read
    // is a misuse.
    for (std::size_t tried = 0; tried < columns_.size(); ++tried) {
        const std::size_t column = (nextColumn_ + tried) % columns_.size();
        if (columns_[column] == name) {
            nextColumn_ = (column + 1) % columns_.size();
            return static_cast<int>(column);
        }
    }
    misuse("no column \"" + std::string(name) + "\"");
    // Row turns -1 into NULL, 0 or an empty value.
    return -1;
}

std::int64_t Statement::firstInteger() const {
    // Checks neither the statement nor the row; integer calls it only after step has reported a
    // row.
    return sqlite3_column_int64(statement_, 0);
}

bool Row::isNull(std::string_view column) const {
    return isNullAt(statement_.columnIndex(column));
}

std::int64_t Row::integer(std::string_view column) const {
    return integerAt(statement_.columnIndex(column));
}

double Row::real(std::string_view column) const {
    return realAt(statement_.columnIndex(column));
}

std::string Row::text(std::string_view column) const {
    const int index = statement_.columnIndex(column);
    // Text is read before its length, so that the byte count is that of the text form; a NULL
    // value gives a null pointer and thus an empty string.
    const auto* text = index < 0 ? nullptr : sqlite3_column_text(statement_.statement_, index);
    return text ? std::string(
                      reinterpret_cast<const char*>(text),
                      static_cast<std::size_t>(sqlite3_column_bytes(statement_.statement_, index)))
                : std::string();
}

std::span<const std::uint8_t> Row::blob(std::string_view column) const {
    const int index = statement_.columnIndex(column);
    if (index < 0) {
        return {};
    }
    const auto* bytes =
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_.statement_, index));
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_.statement_, index))};
}

std::optional<std::int64_t> Row::optionalInteger(std::string_view column) const {
    // A single lookup, so the search moves on by one column, as it does for any other read of one
    // column.
    const int index = statement_.columnIndex(column);
    return isNullAt(index) ? std::nullopt : std::optional<std::int64_t>(integerAt(index));
}

std::optional<double> Row::optionalReal(std::string_view column) const {
    const int index = statement_.columnIndex(column);
    return isNullAt(index) ? std::nullopt : std::optional<double>(realAt(index));
}

// A column the query lacks (index -1) reads as NULL.
bool Row::isNullAt(int index) const {
    return index < 0 || sqlite3_column_type(statement_.statement_, index) == SQLITE_NULL;
}

std::int64_t Row::integerAt(int index) const {
    return index < 0 ? 0 : sqlite3_column_int64(statement_.statement_, index);
}

double Row::realAt(int index) const {
    return index < 0 ? 0 : sqlite3_column_double(statement_.statement_, index);
}

}  // namespace tramor::sqlite
