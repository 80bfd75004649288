/*
 * Exports from a live MariaDB server and checks the bytes, the error texts, the events and the
 * state of the tables afterwards. The fixture keeps two ways in: the admin_ session creates tables
 * and looks at the server from outside, while connection "my" carries the exports under test
 * through the app. The session ids recorded in the app's state are checked too, since they must be
 * gone once an export ends, however it ended.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../mysql/mysql_server.hpp"
#include "../support/eventually.hpp"
#include "../support/export_app.hpp"
#include "db/live/export/validate_export.hpp"
#include "lib/app_state.hpp"

namespace {

using marovent::Json;
using marovent::db::kExportReadOnlyOnly;
using marovent::db::kExportSingleQuery;
using marovent::testing_env::mysql_scalar;
using marovent::testing_env::MySqlServer;
namespace ts = marovent::test_support;

// A live MariaDB connection "my", over a table of this test process's own.
class MySqlExport : public ExportAppTest {
 protected:
  // admin_ must be open before the first run, which dereferences it. The DROP clears a table left
  // by an earlier process that had the same process id.
  void SetUp() override {
    admin_ = marovent::db::open_mysql_session(my_.options(), std::chrono::seconds(10));
    ASSERT_TRUE(admin_) << admin_.error();
    ASSERT_EQ(run("DROP TABLE IF EXISTS " + table_), "");
    ASSERT_EQ(run("CREATE TABLE " + table_ +
                  " (id INT, name VARCHAR(20), amount DECIMAL(8,2), at DATETIME, doc JSON, "
                  "big BIGINT UNSIGNED, f DOUBLE)"),
              "");
    // 18446744073709551615 is 2^64 - 1, the largest BIGINT UNSIGNED, and does not fit a signed
    // 64-bit integer. The second row is mostly NULLs and negative numbers.
    ASSERT_EQ(run("INSERT INTO " + table_ +
                  " VALUES (1, 'a,b', 1.5, '2024-01-02 03:04:05', '{\"b\": 1, \"a\": [2]}', "
                  "18446744073709551615, 1.5), (2, NULL, -2, NULL, NULL, 0, -0.25)"),
              "");
    connect("my", {{"db_type", "mariadb"},
                   {"host", my_.host},
                   {"port", my_.port},
                   {"username", my_.user},
                   {"password", my_.password},
                   {"database", my_.database}});
  }
  // GoogleTest calls this even when SetUp failed, so admin_ may hold no session. IF EXISTS covers
  // the tests that never create the "_u" table.
  void TearDown() override {
    if (admin_) run("DROP TABLE IF EXISTS " + table_ + ", " + table_ + "_u");
  }
  // Returns an empty string on success and the server's message otherwise, so a failed ASSERT_EQ
  // against "" prints the reason. Use it only for statements without a result set: rows left
  // unread would block the session's next command.
  std::string run(const std::string& sql) {
    if (mysql_query(admin_->get(), sql.c_str()) == 0) return "";
    return mysql_error(admin_->get());
  }
  std::string scalar(const std::string& sql) { return mysql_scalar(admin_->get(), sql); }
  // Returns a copy, so what a caller holds does not follow later changes; ask again for the
  // current ids.
  marovent::db::MySqlCancelData cancel_data() {
    return std::get<marovent::db::MySqlCancelData>(*state->cancel.get("my"));
  }
  // The session ids recorded as running for the connection.
  std::vector<std::int64_t> recorded_ids() { return cancel_data().running; }

  MySqlServer my_;
  // The process id keeps test processes running at the same time out of each other's tables.
  std::string table_ = "export_items_" + std::to_string(::getpid());
  // Starts as a failure, so TearDown skips the cleanup if no session was opened.
  marovent::Result<marovent::db::MySqlPtr> admin_ = marovent::fail("not opened");
};

TEST_F(MySqlExport, WritesTheQueryRunnersCellsByteForByte) {
  std::string all = "SELECT id, name, amount, at, doc, big, f FROM " + table_ + " ORDER BY id";
  std::string none = "SELECT id, name FROM " + table_ + " WHERE id < 0";
  // DECIMAL values are strings that keep the column's scale: 1.5 in DECIMAL(8,2) gives "1.50". The
  // largest big is a string too, while 0 in the same column stays a number. The JSON column
  // arrives as text, so its quotes are escaped inside a string.
  std::string first = R"({"amount":"1.50","at":"2024-01-02 03:04:05","big":"18446744073709551615",)"
                      R"("doc":"{\"b\": 1, \"a\": [2]}","f":1.5,"id":1,"name":"a,b"})";
  std::string second =
      R"({"amount":"-2.00","at":null,"big":0,"doc":null,"f":-0.25,"id":2,"name":null})";
  struct Case {
    std::string sql;
    const char* format;
    std::uint64_t rows;
    std::string bytes;
  };
  // An empty result leaves the CSV file wholly empty, without byte order mark or header. MariaDB
  // names the columns of VALUES after the first row, so "1,x" appears twice, and SHOW TABLES puts
  // the LIKE pattern into its column name.
  const Case cases[] = {
      {all, "csv", 2,
       "\xEF\xBB\xBFid,name,amount,at,doc,big,f\n"
       "1,\"a,b\",1.50,2024-01-02 "
       "03:04:05,\"{\"\"b\"\": 1, \"\"a\"\": [2]}\",18446744073709551615,1.5\n"
       "2,,-2.00,,,0,-0.25\n"},
      {all, "jsonl", 2, first + "\n" + second + "\n"},
      {all, "json", 2, "[" + first + ",\n" + second + "]\n"},
      {none, "csv", 0, ""},
      {none, "jsonl", 0, ""},
      {none, "json", 0, "[]\n"},
      {"SELECT 1 AS a;", "csv", 1,
       "\xEF\xBB\xBF"
       "a\n1\n"},
      {"WITH x AS (SELECT 7 AS v) SELECT v FROM x", "csv", 1, "\xEF\xBB\xBFv\n7\n"},
      {"VALUES (1, 'x')", "csv", 1,
       "\xEF\xBB\xBF"
       "1,x\n1,x\n"},
      {"SHOW TABLES LIKE '" + table_ + "'", "jsonl", 1,
       "{\"Tables_in_" + my_.database + " (" + table_ + ")\":\"" + table_ + "\"}\n"},
  };
  for (const auto& c : cases) {
    auto from = progress_events().size();
    EXPECT_EQ(exported("my", c.sql, c.format, "out", c.rows), c.bytes) << c.sql;
    EXPECT_EQ(final_event(from), done(c.rows)) << c.sql;
  }
  // All cases wrote to the same name, so a single file must remain, and no session may still count
  // as running.
  EXPECT_EQ(ts::names_in(out_dir()), std::set<std::string>{"out"});
  EXPECT_TRUE(recorded_ids().empty());
}

// Binary data in its hex form, every byte kept; the empty string is not NULL; numbers are
// no formula, text that starts like one is guarded.
TEST_F(MySqlExport, KeepsBytesEmptyTextAndNumbersApart) {
  ASSERT_EQ(run("CREATE TABLE " + table_ +
                "_u (b BLOB, vb VARBINARY(8), bi BINARY(3), t VARCHAR(8), e VARCHAR(8), "
                "d DECIMAL(6,2), i INT)"),
            "");
  // x'41' is one byte in a BINARY(3) column, which the server pads with zero bytes, so it is
  // exported as 410000. The VARBINARY value keeps its own length.
  ASSERT_EQ(run("INSERT INTO " + table_ +
                "_u VALUES (x'89504e470d0a1a0a', x'00ff', x'41', '-5', '', -1.5, -3)"),
            "");
  std::string sql = "SELECT b, vb, bi, t, e, d, i FROM " + table_ + "_u";
  EXPECT_EQ(exported("my", sql, "csv", "u.csv", 1),
            "\xEF\xBB\xBF"
            "b,vb,bi,t,e,d,i\n\\x89504e470d0a1a0a,\\x00ff,\\x410000,'-5,\"\",-1.50,-3\n");
  EXPECT_EQ(exported("my", sql, "jsonl", "u.jsonl", 1),
            R"({"b":"\\x89504e470d0a1a0a","bi":"\\x410000","d":"-1.50","e":"","i":-3,)"
            R"("t":"-5","vb":"\\x00ff"})"
            "\n");
  const std::string text =
      "Column name id appears more than once; give each column its own name (AS \u2026) to export "
      "as JSON";
  EXPECT_EQ(refused("my", "SELECT 1 AS id, 2 AS id", "json"), text);
  // Returns no row, yet the repeated name is still refused.
  EXPECT_EQ(refused("my", "SELECT 1 AS id, 2 AS id FROM DUAL WHERE 0", "jsonl"), text);
}

TEST_F(MySqlExport, WritingStatementsAreRefusedAndChangeNothing) {
  struct Case {
    std::string sql;
    std::string text;
  };
  // The commented DELETE is refused as not read-only. ANALYZE DELETE, which MariaDB really
  // executes, gets as far as the server and is stopped there by the READ ONLY transaction, hence
  // the server's own error text.
  const Case cases[] = {
      {"/* x */ DELETE FROM " + table_, kExportReadOnlyOnly},
      {"ANALYZE DELETE FROM " + table_,
       "ERROR 1792 (25006): Cannot execute statement in a READ ONLY transaction"},
      // DDL commits on its own and runs even in a READ ONLY transaction: no result columns.
      {"RENAME TABLE " + table_ + " TO " + table_ + "_u", kExportReadOnlyOnly},
      {"GRANT SELECT ON " + table_ + " TO CURRENT_USER", kExportReadOnlyOnly},
      {"SELECT * FROM missing_" + table_,
       "ERROR 1146 (42S02): Table '" + my_.database + ".missing_" + table_ + "' doesn't exist"},
  };
  for (const auto& c : cases) {
    auto from = progress_events().size();
    EXPECT_EQ(refused("my", c.sql), c.text);
    EXPECT_EQ(final_event(from), failed(c.text)) << c.sql;
    EXPECT_TRUE(recorded_ids().empty());
  }
  // Read over the admin session under the original name, so it shows that neither a DELETE nor the
  // RENAME took effect.
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table_), "2");
}

TEST_F(MySqlExport, ACancelStopsTheRunningExport) {
  // Set after reply is stored, and lets the wait below stop early if the export ends too soon.
  // reply itself is read only after join, so it needs no lock.
  std::atomic<bool> finished{false};
  marovent::Result<Json> reply;
  std::thread worker([&] {
    reply = export_query("my", "SELECT SLEEP(30) AS slept", "csv", out("long.csv"));
    finished = true;
  });
  // Cancel once the statement is seen running on the recorded session.
  std::vector<std::int64_t> ids;
  // Waits until exactly one session id is recorded and the server lists that session as running
  // the SLEEP. An export that ended early also stops the wait, and the closing !finished turns
  // that into a failure.
  bool sleeping =
      ts::eventually([&] {
        if (finished) return true;
        ids = recorded_ids();
        return ids.size() == 1 &&
               scalar("SELECT count(*) FROM information_schema.processlist WHERE id = " +
                      std::to_string(ids[0]) + " AND info LIKE 'SELECT SLEEP%'") == "1";
      }) &&
      !finished;
  // Must not be a fatal ASSERT: returning here would destroy a thread that was not joined, which
  // terminates the whole program.
  EXPECT_TRUE(sleeping) << "the export's SLEEP was never seen running";
  EXPECT_EQ(ok("cancel_query", {{"connectionId", "my"}}), Json());
  worker.join();
  ASSERT_EQ(ids.size(), 1u) << (reply ? reply->dump() : reply.error());
  std::string text = "ERROR 1317 (70100): Query execution was interrupted";
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), text);
  EXPECT_EQ(final_event(), failed(text));
  EXPECT_TRUE(ts::names_in(out_dir()).empty());
  EXPECT_TRUE(recorded_ids().empty());
}

// MariaDB reads a backslash as an escape inside quotes: text that hides a second statement from
// another reading is still refused, and nothing is deleted.
TEST_F(MySqlExport, StatementsHiddenByBackslashesAreReadAsTheServerReadsThem) {
  // The first query reaches the server as 'a\'; DELETE ...; -- ' where the backslash escapes the
  // quote, so the literal runs on to the last quote. A reading without escapes would end it after
  // the backslash and see a DELETE.
  const std::string delete_all = "DELETE FROM " + table_;
  // One string literal to the server: a single query that writes nothing.
  auto one = export_query("my", "SELECT 'a\\'; " + delete_all + "; -- '", "csv", out("one.csv"));
  EXPECT_TRUE(one) << one.error();
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table_), "2");
  // Three statements to the server, the second a DELETE.
  auto from = progress_events().size();
  // The reverse trap: in 'x\'' the backslash escapes the first quote and the second closes the
  // string, so the DELETE is a real statement. Without escapes the two quotes would read as one
  // doubled quote, hiding the DELETE inside the literal.
  EXPECT_EQ(refused("my", "SELECT 'x\\''; " + delete_all + "; -- '"), kExportSingleQuery);
  EXPECT_EQ(final_event(from), failed(kExportSingleQuery));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table_), "2");
}

}  // namespace
