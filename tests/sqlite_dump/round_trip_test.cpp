#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/file_probe.hpp"
#include "../support/source_tree.hpp"
#include "../support/sqlite_cli.hpp"
#include "../support/sqlite_probe.hpp"
#include "db/jobs/sqlite_dump/restore.hpp"
#include "dump_fixture.hpp"

namespace {

using marovent::test_support::read_file;
using marovent::test_support::sqlite3_script;
using marovent::test_support::sqlite3_shell;
using marovent::test_support::write_file;

// Every stored value of every table with its storage class and bytes, the counters and the
// schema: what a restore must bring back exactly.
std::vector<std::vector<std::string>> contents(const std::filesystem::path& file) {
  SqliteProbe db(file);
  std::vector<std::vector<std::string>> out = db.rows(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name <> 'sqlite_stat1' "
      "ORDER BY type, name");
  for (const auto& table : db.rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    std::string select;
    for (const auto& column : db.rows("SELECT name FROM pragma_table_xinfo('" + table[0] + "')")) {
      std::string quoted = "\"";
      for (char c : column[0]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      quoted += '"';
      select += (select.empty() ? "" : ", ") + ("typeof(" + quoted + "), hex(" + quoted + ")");
    }
    auto rows = db.rows("SELECT " + select + " FROM \"" + table[0] + "\"");
    std::sort(rows.begin(), rows.end());
    out.push_back({"rows of " + table[0]});
    out.insert(out.end(), rows.begin(), rows.end());
  }
  return out;
}

class SqliteRoundTrip : public DumpTest {
 protected:
  // The sample database, made by the sqlite3 shell from a script.
  std::filesystem::path sample() {
    auto file = dir.path() / "sample.db";
    EXPECT_EQ(
        sqlite3_script(file, marovent::test_support::fixtures_dir() + "/sqlite_dump/sample.sql"),
        "");
    return file;
  }
};

TEST_F(SqliteRoundTrip, ARestoredDumpHoldsEveryValueAndObjectAsTheSourceDid) {
  auto source_file = sample();
  auto source = open("sample.db");
  std::string text = dump(source);
  ASSERT_TRUE(text.ends_with(kFooter)) << text;

  auto restored = open("restored.db");
  auto done = marovent::db::restore_sqlite(restored, text, false);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(contents(dir.path() / "restored.db"), contents(source_file));
  // The engine's own shell sees the same database in both files.
  EXPECT_EQ(sqlite3_shell(dir.path() / "restored.db", ".dump"),
            sqlite3_shell(source_file, ".dump"));
  // And a dump of the copy is the dump of the original, byte for byte.
  EXPECT_EQ(dump(restored), text);
}

TEST_F(SqliteRoundTrip, TheShellRunsTheDumpToTheSameDatabase) {
  auto source_file = sample();
  auto source = open("sample.db");
  write_file(dir.path() / "dump.sql", dump(source));
  EXPECT_EQ(sqlite3_script(dir.path() / "by_shell.db", dir.path() / "dump.sql"), "");
  EXPECT_EQ(contents(dir.path() / "by_shell.db"), contents(source_file));
  EXPECT_EQ(sqlite3_shell(dir.path() / "by_shell.db", ".dump"),
            sqlite3_shell(source_file, ".dump"));
}

TEST_F(SqliteRoundTrip, RestoredObjectsWork) {
  sample();
  auto source = open("sample.db");
  auto restored = open("restored.db");
  std::string text = dump(source);
  ASSERT_TRUE(marovent::db::restore_sqlite(restored, text, false));
  SqliteProbe probe(dir.path() / "restored.db");
  // The INSTEAD OF trigger on the view, the AUTOINCREMENT counter past the deleted row, the
  // AFTER trigger and the generated columns.
  probe.exec("INSERT INTO customer_names VALUES ('Bea')");
  EXPECT_EQ(probe.rows("SELECT id, placed FROM orders WHERE customer = 'Bea'"),
            (std::vector<std::vector<std::string>>{{"6", "1970-01-01"}}));
  EXPECT_EQ(probe.scalar("SELECT twice || label FROM measures WHERE id = 1"), "14#1");
  EXPECT_EQ(probe.scalar("SELECT count(*) FROM big_orders"), "2");
  EXPECT_EQ(probe.scalar("PRAGMA integrity_check"), "ok");
}

}  // namespace
