#pragma once

#include "sqlite/connection.h"
#include "sqlite/error.h"

namespace tramor::sqlite {

// A write transaction, rolled back when it goes uncommitted: on an early
// return, an error or an exception, nothing of it is kept.
//
// Transactions do not nest: beginning one on a connection that is inside one
// already is refused. Each write here is one whole unit (an import keeps all
// its tracks or none), and with savepoints an inner commit would look kept
// while the outer transaction could still roll it back.
class [[nodiscard]] Transaction {
  public:
    // BEGIN IMMEDIATE: the write lock is taken at once, so that a file
    // another connection is writing shows busy here rather than at the
    // first write.
    static Result<Transaction> begin(Connection& connection);

    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction& operator=(Transaction&&) = delete;

    Status commit();

  private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}

    // Empty once committed or moved from.
    Connection* connection_;
};

}  // namespace tramor::sqlite
