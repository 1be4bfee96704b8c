#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sqlite/connection.h"
#include "sqlite/error.h"

struct sqlite3_stmt;

namespace tramor::sqlite {

class Statement;

// The row a statement stands on, its columns read by the names the query
// gives them. A name the query lacks reads as NULL and fails the statement's
// next step with an error naming it.
class Row {
  public:
    bool isNull(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    double real(std::string_view column) const;
    std::string text(std::string_view column) const;
    // Valid until the statement steps on or is reset.
    std::span<const std::uint8_t> blob(std::string_view column) const;
    std::optional<std::int64_t> optionalInteger(std::string_view column) const;
    std::optional<double> optionalReal(std::string_view column) const;

  private:
    friend class Statement;
    explicit Row(const Statement& statement) : statement_(statement) {}
    bool isNullAt(int index) const;
    std::int64_t integerAt(int index) const;
    double realAt(int index) const;

    const Statement& statement_;
};

// A statement prepared once and run as often as needed, finalised when it
// goes. What goes wrong before it runs (preparing it, a parameter it lacks
// or left unbound, a column it lacks) is kept and given by its next step, so
// that the caller sees every error where it checks the step. It keeps a
// reference to its connection, which must neither go nor move before it.
class Statement {
  public:
    Statement(const Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Why the statement cannot run; ok when it was prepared.
    Status prepared() const;

    // Parameters are numbered from 1, or named with their prefix (":name").
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::span<const std::uint8_t> blob);
    Statement& bind(int index, std::nullopt_t);
    template <std::integral T>
    Statement& bind(int index, T value) {
        return bind(index, static_cast<std::int64_t>(value));
    }
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }
    template <typename T>
    Statement& bind(const char* name, const T& value) {
        return bind(parameterIndex(name), value);
    }

    // Runs the statement on by one row: true when a row stands ready, false
    // when there are no more.
    Result<bool> step();
    // The row the last step made ready.
    Row row() const { return Row(*this); }
    // Runs a statement that gives no rows, then resets it.
    Status run();
    // Hands each row to `read` (until it returns false, when it returns a
    // bool), then resets the statement.
    template <typename Read>
    Status forEach(Read&& read);
    // Ready to run again from the start, with no parameter bound.
    void reset();

    const std::string& sql() const { return sql_; }

  private:
    friend class Row;
    friend class Connection;

    int parameterIndex(const char* name);
    Statement& bound(int index, int result);
    // The first error found before a step; kept until the statement goes.
    void misuse(const std::string& what) const;
    int columnIndex(std::string_view name) const;
    std::int64_t firstInteger() const;

    sqlite3_stmt* statement_ = nullptr;
    const Connection& connection_;
    std::string sql_;
    // The names of the result's columns, read once when prepared.
    std::vector<std::string> columns_;
    mutable std::size_t nextColumn_ = 0;
    std::vector<bool> bound_;
    mutable std::optional<Error> misuse_;
};

template <typename Read>
Status Statement::forEach(Read&& read) {
    for (;;) {
        const Result<bool> stepped = step();
        if (!stepped.ok() || !stepped.value()) {
            reset();
            return stepped.status();
        }
        if constexpr (std::is_same_v<std::invoke_result_t<Read&, const Row&>, bool>) {
            if (!read(row())) {
                const Status found = misuse_ ? Status(*misuse_) : Status();
                reset();
                return found;
            }
        } else {
            read(row());
        }
    }
}

}  // namespace tramor::sqlite
