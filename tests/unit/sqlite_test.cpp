// The SQLite layer under the track library and the map files: transactions
// that roll back unless committed, columns read by name, parameters that must
// all be bound, and deadlines that end a query that would not end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "sqlite/connection.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"
#include "support/temp_dir.h"

namespace tramor::sqlite {
namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;

// Each test gets a fresh temporary folder holding layer.sqlite, with the ride table made in SetUp.
class SqliteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.execute("CREATE TABLE ride (id INTEGER PRIMARY KEY, name TEXT, "
                               "distance REAL, points BLOB)")
                        .ok());
    }

    Connection open(Access access = Access::ReadWriteCreate) {
        // The third argument is the 50 ms busy timeout that the writer test relies on. A failed
        // open throws because db is built in a member initializer, which cannot return a status.
        auto opened = Connection::open(path, access, 50ms);
        if (!opened.ok()) {
            throw std::runtime_error(opened.error().text());
        }
        return std::move(opened.value());
    }

    std::int64_t rides() { return db.integer("SELECT count(*) FROM ride").value(); }

    // The declaration order is the initialization order: dir, then path, which needs dir, then db,
    // which opens path. Moving db above either one opens an unset path.
    TempDir dir;
    const std::string path = dir.file("layer.sqlite");
    Connection db = open();
};

TEST_F(SqliteTest, ColumnsAreReadByTheNamesTheQueryGivesThem) {
    const std::vector<std::uint8_t> blob{0, 1, 2, 255};
    // A named parameter and numbered ones are mixed in one statement, and each bind returns the
    // statement for chaining.
    Statement insert(db, "INSERT INTO ride (name, distance, points) VALUES (:name, ?2, ?3)");
    ASSERT_TRUE(insert.bind(":name", std::string_view("Morning"))
                    .bind(2, 12.5)
                    .bind(3, std::span<const std::uint8_t>(blob))
                    .run()
                    .ok());
    EXPECT_EQ(db.lastInsertId(), 1);
    // The same statement runs again after being rebound. nullopt binds SQL NULL in each column.
    ASSERT_TRUE(
        insert.bind(":name", std::nullopt).bind(2, std::nullopt).bind(3, std::nullopt).run().ok());

    // Columns are asked for in another order, and distance is renamed km, so lookups must use km,
    // the name the query gives.
    Statement query(db, "SELECT points, distance AS km, name, id FROM ride ORDER BY id");
    std::vector<std::string> read;
    const Status status = query.forEach([&read](const Row& row) {
        const auto points = row.blob("points");
        // For the all-NULL row, text gives an empty string (hence two spaces), optionalReal is
        // empty (hence "-") and blob is empty. points.back() is reached only when isNull is false.
        read.push_back(std::to_string(row.integer("id")) + " " + row.text("name") + " " +
                       (row.optionalReal("km") ? std::to_string(*row.optionalReal("km")) : "-") +
                       " " + std::to_string(points.size()) + " " +
                       (row.isNull("points") ? "null" : std::to_string(points.back())));
    });
    ASSERT_TRUE(status.ok()) << status.error().text();
    EXPECT_EQ(read, (std::vector<std::string>{"1 Morning 12.500000 4 255", "2  - 0 null"}));
}

TEST_F(SqliteTest, AColumnTheQueryLacksFailsTheStatementNamingIt) {
    ASSERT_TRUE(db.execute("INSERT INTO ride (name) VALUES ('One'), ('Two')").ok());
    Statement query(db, "SELECT id, name FROM ride ORDER BY id");
    int rows = 0;
    const Status status = query.forEach([&rows](const Row& row) {
        ++rows;
        // The missing column yields 0 here. The lookup's failure ends the loop after this row and
        // becomes the statement's status.
        EXPECT_EQ(row.real("distance"), 0);
    });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(status.error().message,
              "no column \"distance\" in SELECT id, name FROM ride ORDER BY id");
    // The error also carries the database file it came from.
    EXPECT_EQ(status.error().file, path);

    // Stopping after the first row does not hide it either.
    Statement single(db, "SELECT id FROM ride");
    // The bool-returning form of the callback still reports a failed lookup, even though the row
    // may end the loop.
    const Status first = single.forEach([](const Row& row) { return row.text("name").empty(); });
    ASSERT_FALSE(first.ok());
    EXPECT_NE(first.error().message.find("no column \"name\""), std::string::npos);
}

struct ParameterCase {
    const char* what;
    std::function<void(Statement&)> bind;
    const char* error;  // empty when the statement runs
};

class ParameterTest : public SqliteTest, public ::testing::WithParamInterface<ParameterCase> {};

// A failed run writes nothing, and its message is the error followed by " in " and the SQL.
TEST_P(ParameterTest, EveryParameterIsBoundOnceAndNoOtherIs) {
    Statement insert(db, "INSERT INTO ride (id, name) VALUES (?1, :name)");
    GetParam().bind(insert);
    const Status status = insert.run();
    if (std::string(GetParam().error).empty()) {
        EXPECT_TRUE(status.ok()) << status.error().text();
        EXPECT_EQ(rides(), 1);
    } else {
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, std::string(GetParam().error) +
                                              " in INSERT INTO ride (id, name) VALUES (?1, :name)");
        EXPECT_EQ(rides(), 0);
    }
}

// :name is parameter 2, so binding index 2 also satisfies it. Unbound parameters are reported by
// their lowest index. Index 3 is past the statement's two, so SQLite's range error is passed
// through.
INSTANTIATE_TEST_SUITE_P(
    Binds, ParameterTest,
    ::testing::Values(
        ParameterCase{"AllBound",
                      [](Statement& s) { s.bind(1, 7).bind(":name", std::string_view("x")); }, ""},
        ParameterCase{"BothByIndex",
                      [](Statement& s) { s.bind(1, 7).bind(2, std::string_view("x")); }, ""},
        ParameterCase{"OneLeftUnbound", [](Statement& s) { s.bind(1, 7); },
                      "parameter 2 is not bound"},
        ParameterCase{"NoneBound", [](Statement&) {}, "parameter 1 is not bound"},
        ParameterCase{
            "OneTooMany",
            [](Statement& s) { s.bind(1, 7).bind(":name", std::string_view("x")).bind(3, 1.5); },
            "parameter 3 cannot be bound: column index out of range"},
        ParameterCase{"ANameItLacks",
                      [](Statement& s) {
                          // Binding a name that the SQL lacks fails the run even though both real
                          // parameters are bound.
                          s.bind(1, 7).bind(":name", std::string_view("x")).bind(":colour", 3);
                      },
                      "no parameter :colour"}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) { return info.param.what; });

// A run clears the bindings, so running again without binding fails and adds no row.
TEST_F(SqliteTest, ResetLeavesNoParameterBound) {
    Statement insert(db, "INSERT INTO ride (id) VALUES (:id)");
    ASSERT_TRUE(insert.bind(":id", 1).run().ok());
    const Status again = insert.run();
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().message.find("parameter 1 is not bound"), std::string::npos);
    EXPECT_EQ(rides(), 1);
}

// A prepare failure is kept and returned by run. text() puts the file path and ": " before
// SQLite's message.
TEST_F(SqliteTest, AStatementThatCannotBePreparedGivesSqlitesMessageWhenRun) {
    Statement broken(db, "SELECT id FROM nowhere");
    ASSERT_FALSE(broken.prepared().ok());
    const Status status = broken.run();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "no such table: nowhere");
    EXPECT_EQ(status.error().text(), path + ": no such table: nowhere");
    EXPECT_FALSE(db.execute("INSERT INTO nowhere VALUES (1)").ok());
    // The table is empty here, so integer finds no row, and that counts as a failure.
    EXPECT_FALSE(db.integer("SELECT id FROM ride").ok()) << "no row is an error too";
}

// run is for statements that give no rows. A SELECT that yields a row fails, and the message names
// the SQL.
TEST_F(SqliteTest, RunRefusesAStatementThatGivesRows) {
    ASSERT_TRUE(db.execute("INSERT INTO ride (name) VALUES ('One')").ok());
    Statement query(db, "SELECT name FROM ride");
    const Status status = query.run();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "rows left unread from SELECT name FROM ride");
}

// How a piece of work inside a transaction may end.
struct Ending {
    const char* what;
    std::function<void(Connection&, Transaction&)> end;
    std::int64_t ridesKept;
};

class TransactionTest : public SqliteTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TransactionTest, KeepsItsWritesOnlyWhenCommitted) {
    // The work sits in a lambda so that a failing ASSERT or a throw leaves only the lambda. The
    // transaction is destroyed at its end, and the table shows whether it was kept.
    const auto work = [this] {
        auto transaction = Transaction::begin(db);
        ASSERT_TRUE(transaction.ok()) << transaction.error().text();
        ASSERT_TRUE(db.execute("INSERT INTO ride (id, name) VALUES (1, 'One'), (2, 'Two')").ok());
        GetParam().end(db, transaction.value());
    };
    // Only the Threw case throws. The transaction is already destroyed during unwinding when the
    // catch runs.
    try {
        work();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(rides(), GetParam().ridesKept);
    // Whatever the ending, no transaction stays open and a new one can begin.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(Transaction::begin(db).ok()) << "the connection is free for the next one";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TransactionTest,
    ::testing::Values(
        Ending{"Committed", [](Connection&, Transaction& t) { ASSERT_TRUE(t.commit().ok()); }, 2},
        Ending{"ReturnedEarly", [](Connection&, Transaction&) {}, 0},
        Ending{"Threw",
               [](Connection&, Transaction&) { throw std::runtime_error("a reader failed"); }, 0},
        Ending{"ReturnedAfterAFailedWrite",
               [](Connection& db, Transaction&) {
                   // Row 3 is accepted but row 1 clashes with the primary key, so the statement
                   // fails. The transaction is never committed, so rows 1 and 2 go too.
                   ASSERT_FALSE(db.execute("INSERT INTO ride (id) VALUES (3), (1)").ok());
               },
               0}),
    [](const ::testing::TestParamInfo<Ending>& info) { return info.param.what; });

TEST_F(SqliteTest, TransactionsDoNotNest) {
    auto outer = Transaction::begin(db);
    ASSERT_TRUE(outer.ok());
    // The refused begin leaves the outer transaction open and usable.
    const auto inner = Transaction::begin(db);
    ASSERT_FALSE(inner.ok());
    EXPECT_EQ(inner.error().message, "a transaction is open already; transactions do not nest");
    ASSERT_TRUE(db.execute("INSERT INTO ride (name) VALUES ('One')").ok());
    ASSERT_TRUE(outer.value().commit().ok()) << "the refused one did not end the outer one";
    EXPECT_EQ(rides(), 1);
}

TEST_F(SqliteTest, AWriterWaitsOnlyItsBusyTimeoutForAnother) {
    Connection other = open(Access::ReadWrite);
    // While the other connection holds a transaction, db's begin waits only its 50 ms timeout and
    // then fails as busy.
    auto holding = Transaction::begin(other);
    ASSERT_TRUE(holding.ok());
    const auto second = Transaction::begin(db);
    ASSERT_FALSE(second.ok());
    EXPECT_TRUE(second.error().busy()) << second.error().text();
    EXPECT_TRUE(db.integer("SELECT count(*) FROM ride").ok()) << "reading goes on";
}

TEST_F(SqliteTest, ADeadlineEndsAQueryThatWouldNotEnd) {
    // The deadline is a steady_clock time point. The recursive query never stops producing rows,
    // so only the deadline ends it, marked as interrupted.
    db.endStatementsAt(std::chrono::steady_clock::now() + 50ms);
    const auto endless = db.integer(
        "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r) "
        "SELECT count(*) FROM r");
    ASSERT_FALSE(endless.ok());
    EXPECT_TRUE(endless.error().interrupted()) << endless.error().text();

    // A later deadline lets the next query run; the connection is as it was.
    db.endStatementsAt(std::chrono::steady_clock::now() + 10s);
    EXPECT_EQ(db.integer("SELECT count(*) FROM ride").value(), 0);
}

TEST_F(SqliteTest, OpeningNamesTheFileThatCannotBeOpened) {
    const std::string missing = dir.file("missing.sqlite");
    // With ReadOnly, a missing file is not created; the error names the path.
    const auto opened = Connection::open(missing, Access::ReadOnly);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().text(), missing + ": unable to open database file");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tramor::sqlite
