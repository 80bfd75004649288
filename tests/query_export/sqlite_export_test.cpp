/*
 * Exports query results from SQLite databases and checks the file's bytes, the reply, the progress
 * events and what is left in the output folder. The fixture fills a small table, connects it as
 * "db" and sends exports through the app, using the shared helpers of ExportAppTest. Tests that
 * run several exports note the event count beforehand, so that each looks only at its own events.
 * The last test bypasses the app and calls run_sqlite_export directly, to see each progress call
 * it makes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <future>

#include "../support/eventually.hpp"
#include "../support/export_app.hpp"
#include "../support/live_sqlite.hpp"
#include "../support/sqlite_probe.hpp"
#include "db/live/export/export_runners.hpp"
#include "db/live/export/validate_export.hpp"
#include "lib/app_state.hpp"

namespace {

using marovent::Json;
using marovent::db::kExportPathNotAbsolute;
using marovent::db::kExportReadOnlyOnly;
using marovent::db::kExportSingleQuery;
namespace ts = marovent::test_support;

class SqliteExport : public ExportAppTest {
 protected:
  // The rows are picked for their output: a comma that needs quoting, NULLs, a blob, text starting
  // with '=', and a number written with an exponent. The probe is a temporary, gone before connect
  // opens the same file.
  void SetUp() override {
    SqliteProbe(file, true)
        .exec(
            "CREATE TABLE t (id INTEGER, name TEXT, score REAL, data BLOB);"
            "INSERT INTO t VALUES (1, 'a,b', 1.5, x'0102'), (2, NULL, -2.0, NULL),"
            "  (3, '=x', 1e20, NULL);");
    connect("db", {{"db_type", "sqlite"}, {"host", file.string()}});
  }
  // Counts through a probe of its own, independent of the connection under test.
  std::string rows_in_t() const { return SqliteProbe(file).rows("SELECT count(*) FROM t")[0][0]; }

  // Can use dir because base class members are constructed before those of this class.
  std::filesystem::path file = dir.path() / "data.db";
};

// The ORDER BY fixes the row order, which a byte comparison depends on.
const char* kAll = "SELECT id, name, score, data FROM t ORDER BY id";
// No id exceeds 3, so this gives the same columns and no rows.
const char* kNone = "SELECT id, name, score, data FROM t WHERE id > 9";

TEST_F(SqliteExport, WritesEachFormatByteForByte) {
  struct Case {
    const char* sql;
    const char* format;
    std::uint64_t rows;
    std::string bytes;
  };
  // CSV starts with the UTF-8 byte order mark, writes NULL as nothing and puts an apostrophe
  // before "=x", but not before the number -2.0. JSON members come in alphabetical order, not in
  // the order of the SELECT. A JSON array opens on the first row's line and closes on the last
  // one's.
  const Case cases[] = {
      {kAll, "csv", 3,
       "\xEF\xBB\xBFid,name,score,data\n1,\"a,b\",1.5,\\x0102\n2,,-2.0,\n3,'=x,1e20,\n"},
      {kAll, "jsonl", 3,
       "{\"data\":\"\\\\x0102\",\"id\":1,\"name\":\"a,b\",\"score\":1.5}\n"
       "{\"data\":null,\"id\":2,\"name\":null,\"score\":-2.0}\n"
       "{\"data\":null,\"id\":3,\"name\":\"=x\",\"score\":1e20}\n"},
      {kAll, "json", 3,
       "[{\"data\":\"\\\\x0102\",\"id\":1,\"name\":\"a,b\",\"score\":1.5},\n"
       "{\"data\":null,\"id\":2,\"name\":null,\"score\":-2.0},\n"
       "{\"data\":null,\"id\":3,\"name\":\"=x\",\"score\":1e20}]\n"},
      // The header is written before the first step, so an empty result still has it.
      {kNone, "csv", 0, "\xEF\xBB\xBFid,name,score,data\n"},
      {kNone, "jsonl", 0, ""},
      {kNone, "json", 0, "[]\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto from = progress_events().size();
    std::string name = "out" + std::to_string(n++);
    EXPECT_EQ(exported("db", c.sql, c.format, name, c.rows), c.bytes) << c.format;
    EXPECT_EQ(final_event(from), done(c.rows));
    EXPECT_EQ(ts::names_in(out_dir()).count(name), 1u);
  }
  // Each case wrote to a name of its own, so the folder must hold exactly as many files as there
  // are cases.
  EXPECT_EQ(ts::names_in(out_dir()).size(), std::size(cases));  // no file left beside them
}

TEST_F(SqliteExport, ReadingStatementsOfEveryKindExport) {
  struct Case {
    const char* sql;
    std::string bytes;
  };
  // The byte order mark is a separate literal where the next character is a hex digit: "\xBFc"
  // would be read as one longer escape. VALUES has no column names of its own, so SQLite supplies
  // column1 and column2.
  const Case cases[] = {
      {"  select id from t where id = 1;", "\xEF\xBB\xBFid\n1\n"},
      {"WITH x AS (SELECT 7 AS v) SELECT v FROM x", "\xEF\xBB\xBFv\n7\n"},
      {"VALUES (1, 'x')",
       "\xEF\xBB\xBF"
       "column1,column2\n1,x\n"},
      {"SELECT 1 AS one -- all", "\xEF\xBB\xBFone\n1\n"},
      {"PRAGMA foreign_keys",
       "\xEF\xBB\xBF"
       "foreign_keys\n1\n"},
  };
  for (const auto& c : cases) {
    // Each case writes to x.csv again, so this also covers replacing an earlier export.
    EXPECT_EQ(exported("db", c.sql, "csv", "x.csv", 1), c.bytes) << c.sql;
  }
  // One row per column of t. Only the start is compared, enough to show the header and the first
  // column.
  auto info = exported("db", "PRAGMA table_info(t)", "csv", "info.csv", 4);
  EXPECT_TRUE(
      info.starts_with("\xEF\xBB\xBF"
                       "cid,name,type,notnull,dflt_value,pk\n0,id,INTEGER"))
      << info;
}

TEST_F(SqliteExport, RefusalsAndFailuresSendOneErrorEventAndLeaveNoFile) {
  // Gives the last case a directory to name as its target. It is there before each export, so the
  // folder listings include it.
  std::filesystem::create_directories(out_dir() / "folder");
  struct Case {
    std::string sql;
    std::string path;  // relative to the output folder unless it is itself relative
    std::string text;
  };
  const Case cases[] = {
      {"SELECT 1", "relative.csv", kExportPathNotAbsolute},
      {"delete from t", "/x.csv", kExportReadOnlyOnly},
      {"/* x */ DELETE FROM t", "/x.csv", kExportReadOnlyOnly},
      // SQLite rates these read-only, but they have no result columns.
      {"PRAGMA foreign_keys=OFF", "/x.csv", kExportReadOnlyOnly},
      {"PRAGMA main.user_version = 7", "/x.csv", kExportReadOnlyOnly},
      {"BEGIN", "/x.csv", kExportReadOnlyOnly},
      {"ATTACH '" + (dir.path() / "other.db").string() + "' AS other", "/x.csv",
       kExportReadOnlyOnly},
      {"SELECT 1; SELECT 2", "/x.csv", kExportSingleQuery},
      {"-- nothing", "/x.csv", kExportSingleQuery},
      {"SELECT * FROM missing", "/x.csv", "no such table: missing"},
      {"SELECT ?", "/x.csv", "wrong number of parameters: 0 given, 1 needed"},
      {"SELECT :name", "/x.csv", "wrong number of parameters: 0 given, 1 needed"},
      {"SELECT 1", "/no/such/folder/x.csv", "cannot create file: No such file or directory"},
      {"SELECT 1", "/folder", "not a regular file: " + out("folder")},
  };
  for (const auto& c : cases) {
    // A leading slash marks a path to be placed under the output folder, so "/x.csv" becomes a
    // full path there. "relative.csv" is passed on unchanged to reach the absolute-path rule.
    std::string path = c.path.front() == '/' ? out_dir().string() + c.path : c.path;
    auto from = progress_events().size();
    auto before = ts::names_in(out_dir());
    auto reply = export_query("db", c.sql, "csv", path);
    ASSERT_FALSE(reply) << c.sql;
    EXPECT_EQ(reply.error(), c.text) << c.sql;
    EXPECT_EQ(final_event(from), failed(c.text)) << c.sql;
    EXPECT_EQ(ts::names_in(out_dir()), before) << c.sql;
  }
  // The refused statements left no trace: ATTACH made no other.db, t still has its three rows
  // after the DELETEs, and user_version is 0, not 7.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "other.db"));
  EXPECT_FALSE(std::filesystem::exists("relative.csv"));
  EXPECT_EQ(rows_in_t(), "3");
  EXPECT_EQ(SqliteProbe(file).rows("PRAGMA user_version")[0][0], "0");
  // The connection still enforces foreign keys.
  EXPECT_EQ(exported("db", "PRAGMA foreign_keys", "csv", "fk.csv", 1),
            "\xEF\xBB\xBF"
            "foreign_keys\n1\n");
}

// An empty string is not NULL, a negative number is no formula and a blob's every byte
// reaches the file.
TEST_F(SqliteExport, KeepsEmptyTextNumbersAndBytesApart) {
  // In CSV the empty string is written as a quoted "" and NULL as nothing; the text '-5' gets an
  // apostrophe while the number -5 does not. JSON needs no such guard, since quotes already tell
  // text from number. The blob begins with a zero byte, which would cut short anything treating it
  // as a C string.
  const char* sql = "SELECT '' AS e, NULL AS n, -5 AS i, '-5' AS t, -0.5 AS r, x'00ff89' AS b";
  EXPECT_EQ(exported("db", sql, "csv", "v.csv", 1),
            "\xEF\xBB\xBF"
            "e,n,i,t,r,b\n\"\",,-5,'-5,-0.5,\\x00ff89\n");
  EXPECT_EQ(exported("db", sql, "jsonl", "v.jsonl", 1),
            "{\"b\":\"\\\\x00ff89\",\"e\":\"\",\"i\":-5,\"n\":null,\"r\":-0.5,\"t\":\"-5\"}\n");
}

// As PostgreSQL's int8: an integer that a JSON number would round keeps its digits, as a string
// in JSON.
TEST_F(SqliteExport, IntegersBeyondWhatADoubleHoldsKeepTheirDigits) {
  // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992. The third value, 2^53
  // - 1, is still exact and stays a JSON number. CSV is plain text and needs no quotes for either.
  const char* sql =
      "SELECT 9007199254740993 AS big, -9007199254740993 AS neg, 9007199254740991 AS safe";
  EXPECT_EQ(exported("db", sql, "csv", "b.csv", 1),
            "\xEF\xBB\xBF"
            "big,neg,safe\n9007199254740993,-9007199254740993,9007199254740991\n");
  EXPECT_EQ(exported("db", sql, "jsonl", "b.jsonl", 1),
            "{\"big\":\"9007199254740993\",\"neg\":\"-9007199254740993\","
            "\"safe\":9007199254740991}\n");
}

// A JSON object keeps one member per name: such a result is refused before anything is
// written; CSV has room for both.
TEST_F(SqliteExport, RepeatedColumnNamesAreRefusedForJson) {
  const std::string text =
      "Column name id appears more than once; give each column its own name (AS \u2026) to export "
      "as JSON";
  // The second query returns no rows and is refused all the same, so the decision rests on the
  // column names and not on the data.
  for (const char* format : {"json", "jsonl"}) {
    auto from = progress_events().size();
    EXPECT_EQ(refused("db", "SELECT 1 AS id, 2 AS name, 3 AS id", format), text) << format;
    EXPECT_EQ(final_event(from), failed(text));
    EXPECT_EQ(refused("db", "SELECT 1 AS id, 2 AS id FROM t WHERE 0", format), text) << format;
  }
  EXPECT_EQ(exported("db", "SELECT 1 AS id, 2 AS id", "csv", "both.csv", 1),
            "\xEF\xBB\xBFid,id\n1,2\n");
}

TEST_F(SqliteExport, FailuresBeforeTheRunnerSendNoEvent) {
  // A wrong format name or an unknown connection is answered in the reply alone, and no file is
  // created for either.
  EXPECT_EQ(
      error("export_query_to_file",
            {{"connectionId", "db"}, {"sql", kAll}, {"format", "CSV"}, {"path", out("a.csv")}}),
      "unsupported export format: CSV (csv | jsonl | json)");
  EXPECT_EQ(
      error("export_query_to_file",
            {{"connectionId", "nope"}, {"sql", kAll}, {"format", "csv"}, {"path", out("a.csv")}}),
      "Connection not found");
  EXPECT_TRUE(progress_events().empty());
  EXPECT_TRUE(ts::names_in(out_dir()).empty());
}

TEST_F(SqliteExport, AFailedExportLeavesTheOldFileAsItWas) {
  // The refused export must not touch this file. The later one writes JSON lines into it although
  // it is called old.csv: the format argument decides, not the extension.
  ts::write_file(out_dir() / "old.csv", "old bytes\n");
  EXPECT_EQ(refused("db", "SELECT * FROM missing", "csv", "old.csv"), "no such table: missing");
  EXPECT_EQ(ts::read_file(out_dir() / "old.csv"), "old bytes\n");
  // A successful one replaces it.
  EXPECT_EQ(exported("db", "SELECT 1 AS a", "jsonl", "old.csv", 1), "{\"a\":1}\n");
}

// The last write-out reaches the file size limit: the system's text, the old file untouched
// and nothing else in the folder.
TEST_F(SqliteExport, AFailedFinalFlushLeavesTheOldFileAndNothingElse) {
  ts::write_file(out_dir() / "old.csv", "the file that was there before\n");
  // Runs in a child process because the file size limit and the ignored signal apply to a whole
  // process and would disturb the tests after this one. SIGXFSZ would by default end the process;
  // ignored, it lets the write fail with EFBIG instead.
  std::string outcome = ts::in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The output cannot fit in 16 bytes: the byte order mark and the header line alone take 3 + 19
    // = 22.
    rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto reply = export_query("db", kAll, "csv", out("old.csv"));
    if (reply) return std::string("exported");
    // The child hands back one string, so the reply's error and the event's error are joined with
    // '|' and compared together below.
    return reply.error() + "|" + final_event()["error"].get<std::string>();
  });
  std::string text = std::strerror(EFBIG);
  EXPECT_EQ(outcome, text + "|" + text);
  EXPECT_EQ(ts::read_file(out_dir() / "old.csv"), "the file that was there before\n");
  EXPECT_EQ(ts::names_in(out_dir()), std::set<std::string>{"old.csv"});
}

TEST_F(SqliteExport, ACancelStopsARunningExport) {
  // The export blocks until it ends, so it needs its own thread while this one cancels. The
  // recursive query has no limit and cannot finish by itself in any useful time.
  auto exporting = std::async(std::launch::async, [&] {
    return export_query("db",
                        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                        "SELECT count(*) FROM c",
                        "csv", out("long.csv"));
  });
  // An interrupt only reaches a statement that runs: keep asking until the export ends.
  ts::nudge_until_ready(
      exporting,
      [&] {
        // A cancel that comes too early to interrupt anything must still answer null, since this
        // runs repeatedly.
        EXPECT_EQ(ok("cancel_query", {{"connectionId", "db"}}), Json());
      },
      "the cancelled export");
  // Only a finished export gets here, so reading its reply, its last event and the folder cannot
  // race with it.
  auto reply = exporting.get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "interrupted");
  EXPECT_EQ(final_event(), failed("interrupted"));
  EXPECT_TRUE(ts::names_in(out_dir()).empty());
}

// The runner reports every 5000th row and once more with the final count.
TEST(SqliteExportRunner, ReportsProgressAtEvery5000RowsAndAtTheEnd) {
  ScratchDir dir;
  auto live = ts::live_sqlite();
  struct Case {
    int rows;
    std::vector<std::uint64_t> calls;
  };
  // 4999 rows reach no multiple of 5000 and give only the final call. Exactly 5000 give two equal
  // calls, one for the row and one for the end. 12000 give 5000, 10000 and the final 12000.
  const Case cases[] = {{4999, {4999}}, {5000, {5000, 5000}}, {12000, {5000, 10000, 12000}}};
  for (const auto& c : cases) {
    std::vector<std::uint64_t> calls;
    // The LIMIT inside the recursive part stops the recursion, so the query yields exactly c.rows
    // rows.
    std::string sql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT " +
                      std::to_string(c.rows) + ") SELECT x FROM c";
    std::string path = (dir.path() / "p.jsonl").string();
    // The callback writes into calls by reference, so calls has to live until the runner returns.
    // No time throttling happens at this level: each call is recorded.
    marovent::db::ExportRequest request{sql, marovent::exports::ExportFormat::JsonLines, path,
                                        [&](std::uint64_t rows) { calls.push_back(rows); }};
    auto written = marovent::db::run_sqlite_export(live->connection, request);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, static_cast<std::uint64_t>(c.rows));
    EXPECT_EQ(calls, c.calls) << c.rows;
  }
}

}  // namespace
