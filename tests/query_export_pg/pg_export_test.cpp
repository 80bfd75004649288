#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../pg/fixture_db.hpp"
#include "../ssh/ssh_test_env.hpp"
#include "../support/eventually.hpp"
#include "../support/export_app.hpp"
#include "commands/live/live_frame.hpp"
#include "db/live/export/validate_export.hpp"
#include "drivers/pg/query.hpp"
#include "lib/app_state.hpp"
#include "ssh/libssh_backend.hpp"
#include "store/store.hpp"

namespace {

using marovent::Json;
using marovent::db::kExportReadOnlyOnly;
using marovent::testing_env::pg_open;
using marovent::testing_env::pg_run_script;
using marovent::testing_env::pg_scalar;
using marovent::testing_env::PgServer;
namespace ts = marovent::test_support;

std::string export_db() {
  static std::string name =
      marovent::testing_env::fixture_database("marovent_export", {"pg/export.sql"});
  return name;
}

// A live connection "pg" to the export fixture: plainly, over TLS (the TLS case checks it is),
// or through the test services' SSH tunnel.
class PgExport : public ExportAppTest, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    PgServer pg;
    Json config = {{"db_type", "postgresql"}, {"host", pg.host},         {"port", pg.port},
                   {"username", pg.user},     {"password", pg.password}, {"database", export_db()}};
    config["ssl_mode"] = tls() ? "require" : "disable";
    if (GetParam() == "tunnel") {
      using marovent::testing::need_env;
      home_.emplace(need_env("MAROVENT_SSH_KNOWN_HOSTS"));
      config["ssh_host"] = need_env("MAROVENT_SSH_HOST");
      config["ssh_port"] = std::stoi(need_env("MAROVENT_SSH_PORT"));
      config["ssh_user"] = need_env("MAROVENT_SSH_USER");
      config["ssh_auth_method"] = "key";
      config["ssh_private_key_path"] = need_env("MAROVENT_SSH_KEY_RSA_OPENSSH");
      // The same catalog, with tunnels that really open.
      state.reset();
      auto store = marovent::Store::open((dir.path() / "data" / "marovent.db").string());
      ASSERT_TRUE(store) << store.error();
      state = std::make_shared<marovent::AppState>(std::move(*store),
                                                   std::make_shared<marovent::LibsshBackend>());
      app.register_state(state);
    }
    connect("pg", config);
    if (GetParam() == "tunnel") {
      ASSERT_TRUE((*state->ssh.lock())->get_local_port("pg"));
    }
  }
  bool tls() const { return GetParam() == "tls"; }

  // Runs a script on the editor's session, as the query editor's runs do.
  std::string on_session(const std::string& sql) {
    auto handle = marovent::commands::find_live(*state, "pg");
    auto editor = std::get<std::shared_ptr<marovent::db::PgLivePool>>(*handle)->editor();
    auto ran = marovent::db::pg_exec_batch(editor.session().conn(), sql);
    return ran ? "" : ran.error();
  }
  PGTransactionStatusType session_status() {
    auto handle = marovent::commands::find_live(*state, "pg");
    auto editor = std::get<std::shared_ptr<marovent::db::PgLivePool>>(*handle)->editor();
    return PQtransactionStatus(editor.session().conn());
  }
  std::string scalar_elsewhere(const char* sql) {
    auto conn = pg_open(PgServer(), export_db());
    return pg_scalar(conn.get(), sql);
  }

  std::optional<marovent::testing::TemporaryHome> home_;
};

const char* kItems = "SELECT id, name, amount, flag, at, doc FROM items ORDER BY id";
const char* kNoItems = "SELECT id, name FROM items WHERE id < 0";

TEST_P(PgExport, WritesTheServersTextFormsByteForByte) {
  std::string first = R"({"amount":"1.50","at":"2024-01-02 03:04:05","doc":"{\"a\": 2, \"b\": 1}",)"
                      R"("flag":"t","id":"1","name":"a,b"})";
  std::string second = R"({"amount":"-2.00","at":null,"doc":null,"flag":"f","id":"2","name":null})";
  struct Case {
    const char* sql;
    const char* format;
    std::uint64_t rows;
    std::string bytes;
  };
  const Case cases[] = {
      {kItems, "csv", 2,
       "\xEF\xBB\xBFid,name,amount,flag,at,doc\n"
       "1,\"a,b\",1.50,t,2024-01-02 03:04:05,\"{\"\"a\"\": 2, \"\"b\"\": 1}\"\n"
       "2,,-2.00,f,,\n"},
      {kItems, "jsonl", 2, first + "\n" + second + "\n"},
      {kItems, "json", 2, "[" + first + ",\n" + second + "]\n"},
      // The header comes with the first row: no row, no header.
      {kNoItems, "csv", 0, ""},
      {kNoItems, "jsonl", 0, ""},
      {kNoItems, "json", 0, "[]\n"},
      // The splitter's statement, without its semicolon; a trailing line comment ends its line.
      {"SELECT 1 AS a;", "csv", 1,
       "\xEF\xBB\xBF"
       "a\n1\n"},
      {"SELECT 1 AS a -- all", "csv", 1,
       "\xEF\xBB\xBF"
       "a\n1\n"},
      {"VALUES (1, 'x')", "csv", 1,
       "\xEF\xBB\xBF"
       "column1,column2\n1,x\n"},
  };
  for (const auto& c : cases) {
    auto from = progress_events().size();
    EXPECT_EQ(exported("pg", c.sql, c.format, "out", c.rows), c.bytes) << c.sql;
    EXPECT_EQ(final_event(from), done(c.rows)) << c.sql;
  }
  EXPECT_EQ(ts::names_in(out_dir()), std::set<std::string>{"out"});
  EXPECT_EQ(
      exported("pg", "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()", "csv", "tls", 1),
      std::string("\xEF\xBB\xBFssl\n") + (tls() ? "t" : "f") + "\n");
  EXPECT_EQ(session_status(), PQTRANS_IDLE);
}

// The CSV that the server's own COPY writes for the same row: the empty string quoted, NULL
// nothing, numbers with their sign as they are.
std::string copy_csv(const std::string& sql) {
  auto conn = pg_open(PgServer(), export_db());
  marovent::db::PgResultPtr started(
      PQexec(conn.get(), ("COPY (" + sql + ") TO STDOUT WITH (FORMAT csv)").c_str()));
  EXPECT_EQ(PQresultStatus(started.get()), PGRES_COPY_OUT) << PQerrorMessage(conn.get());
  std::string out;
  char* chunk = nullptr;
  for (int n; (n = PQgetCopyData(conn.get(), &chunk, 0)) > 0; PQfreemem(chunk))
    out.append(chunk, n);
  while (PGresult* rest = PQgetResult(conn.get())) PQclear(rest);
  return out;
}

TEST_P(PgExport, CsvTellsTheEmptyStringFromNullAndKeepsSignsAsCopyDoes) {
  const std::string sql =
      "SELECT ''::text AS e, NULL::text AS n, -5 AS i, -1.50::numeric AS d, -2.5::float8 AS f, "
      "-7::int8 AS b, 'x y'::text AS t";
  EXPECT_EQ(exported("pg", sql, "csv", "v.csv", 1),
            "\xEF\xBB\xBF"
            "e,n,i,d,f,b,t\n" +
                copy_csv(sql));
  // Text is still guarded, numbers' texts never.
  EXPECT_EQ(exported("pg", "SELECT '-5'::text AS t, '=1'::varchar AS v, -5::numeric AS n", "csv",
                     "t.csv", 1),
            "\xEF\xBB\xBFt,v,n\n'-5,'=1,-5\n");
}

// A JSON object keeps one member per name: the export is refused once the cursor is declared,
// before any row is read, also for a result without rows; CSV takes both columns.
TEST_P(PgExport, RepeatedColumnNamesAreRefusedForJson) {
  const std::string text =
      "Column name id appears more than once; give each column its own name (AS \u2026) to export "
      "as JSON";
  for (const char* format : {"json", "jsonl"}) {
    for (const char* sql : {"SELECT a.id, b.id FROM items a JOIN items b USING (id)",
                            "SELECT 1 AS id, 2 AS id WHERE false"}) {
      auto from = progress_events().size();
      EXPECT_EQ(refused("pg", sql, format), text) << sql;
      EXPECT_EQ(final_event(from), failed(text));
      EXPECT_EQ(session_status(), PQTRANS_IDLE);
    }
  }
  EXPECT_EQ(exported("pg", "SELECT 1 AS id, 2 AS id", "csv", "both.csv", 1),
            "\xEF\xBB\xBFid,id\n1,2\n");
}

TEST_P(PgExport, ReadsEveryBatchOfTheCursor) {
  auto bytes =
      exported("pg", "SELECT n, repeat('x', n % 7) AS pad FROM generate_series(1, 34567) n",
               "jsonl", "many.jsonl", 34567);
  std::string expected;
  for (int n = 1; n <= 34567; ++n)
    expected +=
        "{\"n\":\"" + std::to_string(n) + "\",\"pad\":\"" + std::string(n % 7, 'x') + "\"}\n";
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(final_event(), done(34567));
}

TEST_P(PgExport, FailuresEndTheTransactionAndLeaveNoFile) {
  struct Case {
    const char* sql;
    std::string text;
  };
  const Case cases[] = {
      {"SELECT id / 0 FROM items", "export fetch failed: ERROR: division by zero"},
      // A FETCH well after the first, with the ones queued behind it skipped.
      {"SELECT 1 / (33500 - n) FROM generate_series(1, 40000) n",
       "export fetch failed: ERROR: division by zero"},
      {"SELECT write_audit()",
       "export fetch failed: ERROR: cannot execute INSERT in a read-only transaction"},
      {"/* x */ DELETE FROM items", kExportReadOnlyOnly},
      {"SELECT * FROM missing",
       "export declare failed: ERROR: relation \"missing\" does not exist"},
      {"WITH d AS (DELETE FROM items RETURNING *) SELECT * FROM d",
       "export declare failed: ERROR: DECLARE CURSOR must not contain data-modifying statements in "
       "WITH"},
  };
  for (const auto& c : cases) {
    auto from = progress_events().size();
    EXPECT_EQ(refused("pg", c.sql), c.text);
    EXPECT_EQ(final_event(from), failed(c.text)) << c.sql;
    EXPECT_EQ(session_status(), PQTRANS_IDLE) << c.sql;
  }
  EXPECT_EQ(scalar_elsewhere("SELECT count(*) FROM items"), "2");
  EXPECT_EQ(scalar_elsewhere("SELECT count(*) FROM audit"), "0");
}

// An export inside the user's open transaction reads its uncommitted rows, cannot write, and
// leaves the transaction open and usable, also when it fails.
TEST_P(PgExport, KeepsTheUsersTransactionOpen) {
  std::string table = "tx_" + std::to_string(::getpid()) + "_" + GetParam();
  ASSERT_EQ(on_session("DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (v int)"),
            "");
  ASSERT_EQ(on_session("BEGIN; INSERT INTO " + table + " VALUES (1)"), "");
  EXPECT_EQ(exported("pg", "SELECT v FROM " + table, "csv", "tx.csv", 1), "\xEF\xBB\xBFv\n1\n");
  EXPECT_EQ(session_status(), PQTRANS_INTRANS);
  EXPECT_EQ(refused("pg", "SELECT v / 0 FROM " + table),
            "export fetch failed: ERROR: division by zero");
  EXPECT_EQ(session_status(), PQTRANS_INTRANS);
  EXPECT_EQ(refused("pg", "SELECT write_audit()"),
            "export fetch failed: ERROR: cannot execute INSERT in a read-only transaction");
  // The read-only setting ended with the savepoint: the user's transaction still writes.
  ASSERT_EQ(on_session("INSERT INTO " + table + " VALUES (2); COMMIT"), "");
  EXPECT_EQ(scalar_elsewhere(("SELECT string_agg(v::text, ',' ORDER BY v) FROM " + table).c_str()),
            "1,2");
  EXPECT_EQ(scalar_elsewhere("SELECT count(*) FROM audit"), "0");

  // In a failed transaction the savepoint is refused and nothing else is sent.
  ASSERT_NE(on_session("BEGIN; SELECT 1 / 0"), "");
  auto from = progress_events().size();
  std::string text =
      "export begin failed: ERROR: current transaction is aborted, commands ignored until end of "
      "transaction block";
  EXPECT_EQ(refused("pg", "SELECT 1"), text);
  EXPECT_EQ(final_event(from), failed(text));
  EXPECT_EQ(session_status(), PQTRANS_INERROR);
  EXPECT_EQ(on_session("ROLLBACK; DROP TABLE " + table), "");
}

// The export's FETCH waits for an advisory lock that the test holds, so the cancel meets it
// running however late the export gets there; the lock's waiter is the export's own session,
// whatever other tests run on the server meanwhile.
TEST_P(PgExport, ACancelStopsTheRunningFetch) {
  const std::string key = std::to_string(::getpid());
  auto admin = pg_open(PgServer(), export_db());
  ASSERT_EQ(pg_run_script(admin.get(), "SELECT pg_advisory_lock(" + key + ")"), "");
  std::atomic<bool> finished{false};
  marovent::Result<Json> reply;
  std::thread worker([&] {
    reply = export_query("pg", "SELECT pg_advisory_xact_lock_shared(" + key + ") AS waited", "csv",
                         out("slow.csv"));
    finished = true;
  });
  const std::string fetch_waits =
      "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid) WHERE l.locktype = "
      "'advisory' AND NOT l.granted AND l.objid = " +
      key + " AND a.state = 'active' AND a.query LIKE 'FETCH FORWARD 1000 FROM _marovent_export;%'";
  bool waits = ts::eventually([&] {
                 return finished || pg_scalar(admin.get(), fetch_waits.c_str()) == "1";
               }) &&
               !finished;
  EXPECT_TRUE(waits) << "the export's FETCH was never seen waiting";
  if (waits) {
    EXPECT_EQ(ok("cancel_query", {{"connectionId", "pg"}}), Json());
  }
  // Whatever happened, the export may now go on to its end.
  pg_run_script(admin.get(), "SELECT pg_advisory_unlock(" + key + ")");
  worker.join();
  std::string text = "export fetch failed: ERROR: canceling statement due to user request";
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), text);
  EXPECT_EQ(final_event(), failed(text));
  EXPECT_TRUE(ts::names_in(out_dir()).empty());
  EXPECT_EQ(session_status(), PQTRANS_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Transport, PgExport, testing::Values("plain", "tls", "tunnel"),
                         [](const auto& info) { return info.param; });

}  // namespace
