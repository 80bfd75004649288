#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "drivers/pg/connect.hpp"
#include "drivers/pg/query.hpp"
#include "drivers/pg/transaction.hpp"
#include "pg_server.hpp"

namespace marovent::db {
namespace {

using Access = PgTransaction::Access;
using testing_env::pg_scalar;
using testing_env::PgServer;

// Named by the process, so that test processes running at once never wait for each other.
const std::string kWritten = "public.marovent_tx_probe_" + std::to_string(::getpid());

// Each case on a session of its own with a temporary table, so that parallel runs never meet.
class PgTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = connect_pg_with(PgServer().settings(), nullptr);
    ASSERT_TRUE(opened) << opened.error().message;
    live = *opened;
  }
  static void run(PGconn* conn, const char* sql) {
    auto done = pg_exec_batch(conn, sql);
    ASSERT_TRUE(done) << sql << ": " << done.error();
  }
  static std::string rows(PGconn* conn) { return pg_scalar(conn, "SELECT count(*) FROM probe"); }
  std::shared_ptr<PgLive> live;
};

TEST_F(PgTransactionTest, UndoingLeavesTheSessionAsItWasAndReadOnlyRefusesWrites) {
  struct Case {
    bool in_users_block;
    Access access;
  };
  for (Case c : {Case{false, Access::ReadWrite}, Case{false, Access::ReadOnly},
                 Case{true, Access::ReadWrite}, Case{true, Access::ReadOnly}}) {
    SCOPED_TRACE(::testing::Message() << "in block " << c.in_users_block << ", read-only "
                                      << (c.access == Access::ReadOnly));
    auto s = live->lock();
    PGconn* conn = s.conn();
    run(conn, "DROP TABLE IF EXISTS pg_temp.probe; CREATE TEMP TABLE probe (n int)");
    if (c.in_users_block) run(conn, "BEGIN; INSERT INTO probe VALUES (1)");

    auto scope = PgTransaction::begin(conn, c.access);
    ASSERT_TRUE(scope) << scope.error();
    // A temporary table takes writes in a read-only transaction too; a table of the database
    // does not.
    auto wrote = pg_exec_batch(conn, "CREATE TABLE " + kWritten + " ()");
    if (c.access == Access::ReadOnly) {
      ASSERT_FALSE(wrote);
      EXPECT_NE(wrote.error().find("read-only transaction"), std::string::npos) << wrote.error();
    } else {
      EXPECT_TRUE(wrote) << wrote.error();
    }
    scope->undo();

    // The user's block is still open, keeps its row and takes writes again.
    EXPECT_EQ(PQtransactionStatus(conn), c.in_users_block ? PQTRANS_INTRANS : PQTRANS_IDLE);
    EXPECT_EQ(rows(conn), c.in_users_block ? "1" : "0");
    EXPECT_EQ(pg_scalar(conn, ("SELECT to_regclass('" + kWritten + "') IS NULL").c_str()), "t");
    run(conn, "INSERT INTO probe VALUES (3)");
    if (c.in_users_block) run(conn, "ROLLBACK");
  }
}

TEST_F(PgTransactionTest, CommitKeepsTheWorkAndTheUsersBlockOpen) {
  for (bool in_users_block : {false, true}) {
    SCOPED_TRACE(in_users_block);
    auto s = live->lock();
    PGconn* conn = s.conn();
    run(conn, "DROP TABLE IF EXISTS pg_temp.probe; CREATE TEMP TABLE probe (n int)");
    if (in_users_block) run(conn, "BEGIN");
    {
      auto scope = PgTransaction::begin(conn);
      ASSERT_TRUE(scope) << scope.error();
      run(conn, "INSERT INTO probe VALUES (1)");
      auto committed = scope->commit();
      ASSERT_TRUE(committed) << committed.error();
    }
    EXPECT_EQ(PQtransactionStatus(conn), in_users_block ? PQTRANS_INTRANS : PQTRANS_IDLE);
    EXPECT_EQ(rows(conn), "1");
    if (in_users_block) run(conn, "COMMIT");
  }
}

TEST_F(PgTransactionTest, AFailedBlockRefusesTheSavepointAndIsLeftToTheUser) {
  auto s = live->lock();
  PGconn* conn = s.conn();
  run(conn, "BEGIN");
  ASSERT_FALSE(pg_exec_batch(conn, "SELECT 1/0"));
  auto scope = PgTransaction::begin(conn, Access::ReadOnly);
  ASSERT_FALSE(scope);
  EXPECT_NE(scope.error().find("current transaction is aborted"), std::string::npos)
      << scope.error();
  EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_INERROR);
  run(conn, "ROLLBACK");
}

}  // namespace
}  // namespace marovent::db
