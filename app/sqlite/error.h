#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tramor::sqlite {

// SQLite's code for a failure of no more particular kind; what a caller
// finds wrong in what it read is an error of this code.
inline constexpr int kGenericError = 1;

// What SQLite said of a call that failed: its primary result code, its
// message, and the database file the connection is to.
struct Error {
    int code = kGenericError;
    std::string message;
    std::string file;

    // Another connection holds the lock that the call needed.
    bool busy() const;
    // A deadline of the connection ended the call.
    bool interrupted() const;
    // "<file>: <message>"
    std::string text() const;
};

// Nothing went wrong, or what did.
class [[nodiscard]] Status {
  public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    const Error& error() const { return error_; }

  private:
    Error error_;
    bool failed_ = false;
};

// A value, or the error that stood in its way.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : outcome_(std::move(value)) {}
    Result(Error error) : outcome_(std::move(error)) {}

    bool ok() const { return outcome_.index() == 0; }
    T& value() { return std::get<0>(outcome_); }
    const T& value() const { return std::get<0>(outcome_); }
    const Error& error() const { return std::get<1>(outcome_); }
    Status status() const { return ok() ? Status() : Status(error()); }

  private:
    std::variant<T, Error> outcome_;
};

}  // namespace tramor::sqlite
