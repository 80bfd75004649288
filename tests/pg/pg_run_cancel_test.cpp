#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "db/live/run/pg_runner.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/pg/query.hpp"
#include "pg_server.hpp"

namespace marovent::db {
namespace {

using testing_env::PgServer;

// The server drops a cancel that reaches it between two of a run's commands: the runner asks
// before each command that would run the statement, and stops there itself. Each case is
// asked to cancel after `asks` answers of "no", on each of the runner's paths; a statement
// that ran anyway would sleep its 30 s and then not be a failure.
TEST(PgRunCancel, ACancelAskedBetweenTheRunsCommandsStopsTheStatementThere) {
  auto live = connect_pg_with(PgServer().settings(), nullptr);
  ASSERT_TRUE(live) << live.error().message;
  auto session = (*live)->lock();
  PGconn* conn = session.conn();
  auto run_sql = [&](const char* sql) {
    auto ran = pg_exec_batch(conn, sql);
    return ran ? std::string() : ran.error();
  };
  ASSERT_EQ(run_sql("CREATE TEMP TABLE slept (v text)"), "");
  struct Case {
    const char* before;
    const char* statement;
    int asks;
    PGTransactionStatusType after;
  };
  const Case cases[] = {
      {"", "SELECT pg_sleep(30)", 0, PQTRANS_IDLE},
      // The cursor is declared: it goes before its FETCH, and the user's block stays usable.
      {"", "SELECT pg_sleep(30)", 1, PQTRANS_IDLE},
      {"BEGIN", "SELECT pg_sleep(30)", 1, PQTRANS_INTRANS},
      // Described, then sent with its rows in binary; and sent as it is.
      {"", "INSERT INTO slept SELECT pg_sleep(30)::text RETURNING v", 1, PQTRANS_IDLE},
      {"", "DO $$ BEGIN PERFORM pg_sleep(30); END $$", 1, PQTRANS_IDLE},
  };
  const PageWindow window;
  for (const auto& c : cases) {
    if (*c.before) {
      ASSERT_EQ(run_sql(c.before), "");
    }
    int answered = 0;
    auto outcome =
        run_pg_statement(session, c.statement, window, [&] { return answered++ >= c.asks; });
    auto* failure = std::get_if<StatementFailure>(&outcome);
    ASSERT_TRUE(failure) << c.statement;
    EXPECT_EQ(failure->text, kQueryCancelled) << c.statement;
    EXPECT_TRUE(failure->interrupted) << c.statement;
    EXPECT_EQ(PQtransactionStatus(conn), c.after) << c.statement;
    // Nothing of it ran, and its cursor is gone: the next query declares its own.
    auto next =
        run_pg_statement(session, "SELECT count(*) FROM slept", window, [] { return false; });
    auto* page = std::get_if<QueryResult>(&next);
    ASSERT_TRUE(page) << c.statement;
    EXPECT_EQ(page->rows, Json::parse(R"([["0"]])")) << c.statement;
    if (c.after == PQTRANS_INTRANS) {
      ASSERT_EQ(run_sql("ROLLBACK"), "");
    }
  }
}

}  // namespace
}  // namespace marovent::db
