#include "sqlite/transaction.h"

#include <sqlite3.h>

#include <utility>

namespace tramor::sqlite {

Result<Transaction> Transaction::begin(Connection& connection) {
    if (connection.inTransaction()) {
        return Error{SQLITE_MISUSE, "a transaction is open already; transactions do not nest",
                     connection.path()};
    }
    if (Status begun = connection.execute("BEGIN IMMEDIATE"); !begun.ok()) {
        return begun.error();
    }
    return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

// A failed COMMIT may leave the transaction open; it is rolled back then too.
// A failed ROLLBACK has no one left to tell: SQLite rolls the transaction
// back itself when the connection closes.
Transaction::~Transaction() {
    if (connection_ && connection_->inTransaction()) {
        static_cast<void>(connection_->execute("ROLLBACK"));
    }
}

Status Transaction::commit() {
    Status committed = connection_->execute("COMMIT");
    if (committed.ok()) {
        connection_ = nullptr;
    }
    return committed;
}

}  // namespace tramor::sqlite
