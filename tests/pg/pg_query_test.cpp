/*
 * Runs the statement helpers and result readers against a real PostgreSQL server, checking what
 * values, errors and session state come back. The fixture opens a connection, and each test takes
 * its lock first and works on the locked session's raw connection. Early tests cover single
 * statements and typed column reads; later ones cover state that outlives a statement: kept type
 * names, prepared statements, pipeline mode and single-row mode. Several of these break the
 * session on purpose and then query it again, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include "drivers/pg/connect.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/pg/query.hpp"
#include "pg_server.hpp"

namespace marovent::db {
namespace {

using testing_env::PgServer;

// GoogleTest builds a new fixture object for each test, so temporary tables and prepared
// statements made by one test are not counted on by another.
class PgQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = connect_pg_with(PgServer().settings(), nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to lock a
    // null `live`.
    ASSERT_TRUE(opened) << opened.error().message;
    live = *opened;
  }
  // One row of one statement.
  PgResult one(PGconn* conn, const std::string& sql, const std::vector<PgParam>& params = {}) {
    auto r = pg_exec(conn, sql, params);
    EXPECT_TRUE(r) << r.error();
    EXPECT_EQ(r->rows(), 1);
    return std::move(*r);
  }
  std::shared_ptr<PgLive> live;
};

TEST_F(PgQuery, TextReaderTakesEveryTextLikeTypeAndParametersAreData) {
  auto s = live->lock();
  // The quote and the backslash would end or alter a literal if the parameter were pasted into the
  // SQL. Getting them back unchanged shows that the value travels apart from the statement.
  auto r = one(s.conn(),
               "SELECT $1::text, $1::varchar, $1::char(6), $1::name, 'x'::\"char\", NULL::text",
               {"a'b\\"});
  std::vector<std::string> expected{"a'b\\", "a'b\\", "a'b\\  ", "a'b\\", "x"};
  for (int col = 0; col < 5; ++col) EXPECT_EQ(r.text(0, col).value(), expected[col]) << col;
  // SQL NULL is a successful read that holds no text, distinct from both an empty string and a
  // refused read.
  EXPECT_EQ(r.text(0, 5).value(), std::nullopt);
}

TEST_F(PgQuery, IntegerAndBooleanReadersKeepSignAndWidth) {
  auto s = live->lock();
  auto r = one(s.conn(),
               "SELECT (-2)::int2, (-70000)::int4, 9223372036854775807::int8, "
               "(-9223372036854775808)::int8, 4000000000::oid, true, false, NULL::int4");
  // The values sit at the edges of their widths: -70000 does not fit int2, and 4000000000 exceeds
  // the signed 32-bit maximum of 2147483647, so an oid read as signed would come out as
  // -294967296.
  std::vector<std::int64_t> ints{-2, -70000, INT64_MAX, INT64_MIN, 4000000000};
  for (int col = 0; col < 5; ++col) EXPECT_EQ(r.integer(0, col).value(), ints[col]) << col;
  EXPECT_EQ(r.boolean(0, 5).value(), true);
  EXPECT_EQ(r.boolean(0, 6).value(), false);
  EXPECT_EQ(r.integer(0, 7).value(), std::nullopt);
}

TEST_F(PgQuery, ArrayReaderTakesOneDimensionalTextAndNameArrays) {
  auto s = live->lock();
  auto r = one(s.conn(),
               "SELECT ARRAY['a', '', 'c,d']::text[], ARRAY['x']::name[], '{}'::text[], "
               "ARRAY(SELECT relname FROM pg_class WHERE false), ARRAY[['a'], ['b']]::text[], "
               "ARRAY['a', NULL]::text[], NULL::text[]");
  using V = std::vector<std::string>;
  // The empty string stays an element and the comma inside 'c,d' does not split it, so three
  // elements come back.
  EXPECT_EQ(r.text_array(0, 0).value(), (V{"a", "", "c,d"}));
  EXPECT_EQ(r.text_array(0, 1).value(), V{"x"});
  EXPECT_EQ(r.text_array(0, 2).value(), V{});
  EXPECT_EQ(r.text_array(0, 3).value(), V{});
  // A nested array and an array with a NULL element have no faithful form as a flat vector of
  // strings, so they are refused rather than flattened or filled in. The name in the message is
  // the one PostgreSQL gives an unnamed ARRAY expression.
  EXPECT_EQ(r.text_array(0, 4).error(), "cannot read column array as a text array");
  EXPECT_EQ(r.text_array(0, 5).error(), "cannot read column array as a text array");
  EXPECT_EQ(r.text_array(0, 6).value(), std::nullopt);
}

TEST_F(PgQuery, ReadersRefuseColumnsOfAnotherTypeNamingThem) {
  auto s = live->lock();
  auto r = one(s.conn(), "SELECT 1 AS n, 'x'::text AS t, true AS b, ARRAY[1] AS a");
  EXPECT_EQ(r.text(0, 0).error(), "cannot read column n as text");
  EXPECT_EQ(r.integer(0, 1).error(), "cannot read column t as an integer");
  EXPECT_EQ(r.boolean(0, 0).error(), "cannot read column n as a boolean");
  EXPECT_EQ(r.text_array(0, 3).error(), "cannot read column a as a text array");
  // A boolean is not quietly turned into 0 or 1: the column's type has to match the reader.
  EXPECT_EQ(r.integer(0, 2).error(), "cannot read column b as an integer");
}

TEST_F(PgQuery, ErrorDisplayTextHasSeverityMessageDetailAndHint) {
  auto s = live->lock();
  auto plain = pg_exec(s.conn(), "SELECT * FROM no_such_table_here");
  EXPECT_EQ(plain.error(), "ERROR: relation \"no_such_table_here\" does not exist");
  auto full = pg_exec(s.conn(),
                      "DO $$ BEGIN RAISE EXCEPTION 'boom' USING DETAIL = 'the detail', "
                      "HINT = 'a hint'; END $$");
  // Each part that is present takes its own line. The CONTEXT that PL/pgSQL attaches to a raised
  // exception is not shown.
  EXPECT_EQ(full.error(), "ERROR: boom\nDETAIL: the detail\nHINT: a hint");
  // The session goes on after a failed statement.
  EXPECT_EQ(one(s.conn(), "SELECT 2::int4").integer(0, 0).value(), 2);
}

TEST_F(PgQuery, NulInAStatementOrParameterIsRefusedBeforeSending) {
  auto s = live->lock();
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL in the string; a plain literal would end at "pub"
  // and test nothing.
  EXPECT_EQ(pg_exec(s.conn(), "SELECT $1::text", {"pub\0x"s}).error(), kPgNulRefused);
  // libpq takes the statement as a C string, so without the refusal the server would see only
  // "SELECT 1".
  EXPECT_EQ(pg_exec(s.conn(), "SELECT 1\0; DROP TABLE x"s).error(), kPgNulRefused);
  // NULL parameters are not text and pass.
  auto r = one(s.conn(), "SELECT $1::text IS NULL", {std::nullopt});
  EXPECT_EQ(r.boolean(0, 0).value(), true);
}

TEST_F(PgQuery, AffectedCountsTheStatementsRows) {
  auto s = live->lock();
  auto r = pg_exec(s.conn(), "SELECT generate_series(1, 3)");
  ASSERT_TRUE(r);
  // A SELECT reports its row count in the command tag, here three rows from the series.
  EXPECT_EQ(r->affected(), 3u);
}

TEST_F(PgQuery, TypeNamesComeFromOneLookupAndAreKept) {
  auto s = live->lock();
  std::vector<Oid> oids{pg_oid::kInt4, pg_oid::kText, 4'000'000'000u};
  auto names = s.type_names(oids);
  ASSERT_TRUE(names) << names.error();
  // An oid that no type has gets an empty name in its own place, so names and oids still match by
  // position.
  EXPECT_EQ(*names, (std::vector<std::string>{"int4", "text", ""}));
  // In a failed transaction every statement fails: what is cached needs none.
  ASSERT_TRUE(pg_exec(s.conn(), "BEGIN"));
  ASSERT_FALSE(pg_exec(s.conn(), "SELECT 1/0"));
  // The empty name counts as known too: had 4000000000 been looked up again, the aborted
  // transaction would have refused the whole call.
  auto again = s.type_names(oids);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *names);
  // kBool has not been asked for yet, so it needs a statement, and the aborted transaction refuses
  // that. The same request succeeds after the ROLLBACK, so the failure itself is not kept.
  std::vector<Oid> unseen{pg_oid::kBool};
  EXPECT_FALSE(s.type_names(unseen));
  ASSERT_TRUE(pg_exec(s.conn(), "ROLLBACK"));
  EXPECT_EQ(s.type_names(unseen).value(), std::vector<std::string>{"bool"});
}

TEST_F(PgQuery, PipelinedStatementsGiveTheirResultsInOrderAndStopAtTheFirstFailure) {
  auto s = live->lock();
  PGconn* conn = s.conn();
  // The pg_temp prefix limits the DROP to this session's temporary table; a permanent table named
  // probe would be left alone.
  ASSERT_TRUE(
      pg_exec_batch(conn, "DROP TABLE IF EXISTS pg_temp.probe; CREATE TEMP TABLE probe (n int)"));
  const std::vector<PgParam> none, seven{"7"};

  const PgStatement both[] = {{"SELECT count(*) FROM probe WHERE n <> $1", seven},
                              {"SELECT $1::int + 1, NULL::text", seven}};
  auto ran = pg_exec_pipelined(conn, both);
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_EQ(ran->size(), 2u);
  // The empty table counts 0 and 7 + 1 gives 8, so swapped results would show up at once.
  EXPECT_EQ((*ran)[0].integer(0, 0).value(), 0);
  EXPECT_EQ((*ran)[1].integer(0, 0).value(), 8);
  EXPECT_EQ((*ran)[1].text(0, 1).value(), std::nullopt);

  // The statement after the failed one is skipped by the server; the session is idle after.
  const PgStatement failing[] = {{"SELECT 1/0", none}, {"INSERT INTO probe VALUES ($1)", seven}};
  auto refused = pg_exec_pipelined(conn, failing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "ERROR: division by zero");
  // PQexec is refused while a connection is in pipeline mode, so a failed run has to leave that
  // mode before anyone else uses the connection.
  EXPECT_EQ(PQpipelineStatus(conn), PQ_PIPELINE_OFF);
  EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
  EXPECT_EQ(one(conn, "SELECT count(*) FROM probe").integer(0, 0).value(), 0);

  // In a failed transaction block the server refuses every statement, and says so.
  ASSERT_TRUE(pg_exec_batch(conn, "BEGIN"));
  EXPECT_FALSE(pg_exec_batch(conn, "SELECT 1/0"));
  auto in_failed_block = pg_exec_pipelined(conn, both);
  ASSERT_FALSE(in_failed_block);
  // rfind with position 0 tests for a prefix, so the rest of the server's sentence is left open.
  EXPECT_EQ(in_failed_block.error().rfind("ERROR: current transaction is aborted", 0), 0u);
  ASSERT_TRUE(pg_exec_batch(conn, "ROLLBACK"));

  const std::vector<PgParam> nul{std::string("a\0b", 3)};
  const PgStatement with_nul[] = {{"SELECT $1::text", nul}};
  auto nul_refused = pg_exec_pipelined(conn, with_nul);
  ASSERT_FALSE(nul_refused);
  EXPECT_EQ(nul_refused.error(), std::string(kPgNulRefused));
}

// The server's own list of what this session has prepared with `sql`.
std::int64_t prepared_count(PGconn* conn, const std::string& sql) {
  // The text is matched exactly and passed as a parameter, so this query's own text never equals
  // the one it looks for. A failed query gives -1, which no real count can be.
  auto r = pg_exec(conn, "SELECT count(*) FROM pg_prepared_statements WHERE statement = $1", {sql});
  EXPECT_TRUE(r) << r.error();
  return r ? r->integer(0, 0).value().value_or(-1) : -1;
}

TEST_F(PgQuery, ASessionPlansAKeptStatementOnceAndPreparesItAgainWhenTheServerLostIt) {
  auto s = live->lock();
  const std::string doubled = "SELECT $1::int * 2";
  const std::vector<PgParam> none, seven{"7"};
  auto run_doubled = [&](std::span<const PgStatement> statements) {
    auto ran = s.pipelined(statements);
    EXPECT_TRUE(ran) << ran.error();
    return ran ? ran->front().integer(0, 0).value().value_or(-1) : -1;
  };
  // With the third member set, the statement is kept prepared: three runs each give 7 * 2 = 14 but
  // leave one entry on the server.
  const PgStatement kept[] = {{doubled, seven, true}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run_doubled(kept), 14);
  EXPECT_EQ(prepared_count(s.conn(), doubled), 1);

  // A failure later in the same trip keeps the preparation, and it is not made twice.
  const std::string tripled = "SELECT $1::int * 3";
  // Prepared statements are not transactional in PostgreSQL, so the one made before the division
  // fails outlives the failure.
  const PgStatement then_failing[] = {{tripled, seven, true}, {"SELECT 1/0", none}};
  auto refused = s.pipelined(then_failing);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "ERROR: division by zero");
  const PgStatement tripled_alone[] = {{tripled, seven, true}};
  EXPECT_EQ(run_doubled(tripled_alone), 21);
  EXPECT_EQ(prepared_count(s.conn(), tripled), 1);

  // The user's DISCARD ALL drops every prepared statement of the session.
  ASSERT_TRUE(pg_exec_batch(s.conn(), "DISCARD ALL"));
  // The session still believes the statement is prepared. The run has to notice the loss, prepare
  // it again and give the same answer, without an error reaching the caller.
  EXPECT_EQ(run_doubled(kept), 14);
  EXPECT_EQ(prepared_count(s.conn(), doubled), 1);

  // Lost twice, as behind a pooler that moves the session: nothing is prepared any more.
  ASSERT_TRUE(pg_exec_batch(s.conn(), "DEALLOCATE ALL"));
  EXPECT_EQ(run_doubled(kept), 14);
  EXPECT_EQ(prepared_count(s.conn(), doubled), 0);
  // The second run shows that the session has given up preparing for good, not just for the run
  // that met the loss.
  EXPECT_EQ(run_doubled(kept), 14);
  EXPECT_EQ(prepared_count(s.conn(), doubled), 0);
}

// Single-row mode armed for a statement that returned no rows stays armed in the client
// library; a pipelined read after it still gets its rows whole.
TEST_F(PgQuery, APipelinedReadAfterASingleRowStatementGetsItsRowsWhole) {
  auto s = live->lock();
  ASSERT_EQ(PQsendQuery(s.conn(), "SET application_name = 'probe'"), 1);
  // libpq accepts this call only right after the send, before any result is fetched.
  ASSERT_EQ(PQsetSingleRowMode(s.conn()), 1);
  // Results have to be read until null before the connection takes another command.
  while (PgResultPtr r{PQgetResult(s.conn())}) {
  }
  const std::vector<PgParam> none;
  const PgStatement rows[] = {{"SELECT * FROM generate_series(1, 3)", none}};
  auto ran = pg_exec_pipelined(s.conn(), rows);
  ASSERT_TRUE(ran) << ran.error();
  // With single-row mode still in force, the first result would hold one row instead of three.
  EXPECT_EQ(ran->front().rows(), 3);
}

}  // namespace
}  // namespace marovent::db
