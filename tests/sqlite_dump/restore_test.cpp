#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <string>

#include <fmt/format.h>

#include "../support/sqlite_probe.hpp"
#include "../support/turkish_locale.hpp"
#include "db/jobs/sqlite_dump/restore.hpp"
#include "dump_fixture.hpp"

namespace {

using marovent::db::restore_sqlite;
using marovent::db::restore_sqlite_file;

class SqliteRestore : public DumpTest {
 protected:
  // A target with a table, an index, a view and a trigger of its own, and rows.
  marovent::db::SqliteConnection populated(const std::string& name) {
    return seeded(name, R"(
      CREATE TABLE keep(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);
      INSERT INTO keep(v) VALUES ('one'), ('two');
      CREATE INDEX keep_v ON keep(v);
      CREATE VIEW keep_view AS SELECT v FROM keep;
      CREATE TRIGGER keep_log AFTER DELETE ON keep BEGIN SELECT 1; END;
      CREATE TABLE SQLiteData(x);
      INSERT INTO SQLiteData VALUES (1);
    )");
  }
  std::string restore_error(marovent::db::SqliteConnection& db, std::string text, bool clean) {
    auto done = restore_sqlite(db, text, clean);
    return done ? "ok" : done.error();
  }
};

const std::string kSmallDump =
    kHeader + "CREATE TABLE fresh(a);\nINSERT INTO \"fresh\" (\"a\") VALUES (1);\n" + kFooter;

TEST_F(SqliteRestore, CleanLeavesOnlyTheTextsObjects) {
  auto db = populated("target.db");
  EXPECT_EQ(restore_error(db, kSmallDump, true), "ok");
  // SQLite's own sqlite_sequence stays; user objects of any name, "SQLiteData" too, are gone.
  EXPECT_EQ(dump(db), kHeader +
                          "CREATE TABLE fresh(a);\nINSERT INTO \"fresh\" (\"a\") VALUES (1);\n"
                          "DELETE FROM sqlite_sequence;\n" +
                          kFooter);
}

TEST_F(SqliteRestore, AnyFailureLeavesTheTargetAsItWas) {
  struct Case {
    std::string name, text;
    bool clean;
    std::string error;
  };
  const Case cases[] = {
      {"last statement fails",
       kHeader + "CREATE TABLE fresh(a);\nINSERT INTO nowhere VALUES (1);\n", true,
       "restore failed: no such table: nowhere"},
      {"table exists", kSmallDump + "CREATE TABLE keep(x);\n", false,
       "restore failed: table keep already exists"},
      {"NUL", kHeader + "CREATE TABLE fresh(a);\n" + std::string(1, '\0') + "DROP TABLE keep;\n",
       true, "restore failed: the dump holds a NUL character at byte 67"},
      {"NUL in a value", "INSERT INTO keep(v) VALUES ('a" + std::string(1, '\0') + "b');", false,
       "restore failed: the dump holds a NUL character at byte 30"},
      {"ROLLBACK", "DELETE FROM keep;\nROLLBACK;\n", false,
       "restore failed: the dump ends the restore's transaction with ROLLBACK"},
      {"ROLLBACK TRANSACTION", "delete from keep; /* c */ rollback transaction", false,
       "restore failed: the dump ends the restore's transaction with ROLLBACK"},
      // A script without a transaction of its own is all or nothing as well.
      {"foreign script", "DELETE FROM keep;\nDROP VIEW keep_view;\nSELECT nope;\n", false,
       "restore failed: no such column: nope"},
      {"syntax", "DELETE FROM keep;\nCREATE TABLE (;\n", false,
       "restore failed: near \"(\": syntax error"},
  };
  for (const auto& c : cases) {
    auto db = populated(c.name + ".db");
    std::string before = dump(db);
    EXPECT_EQ(restore_error(db, c.text, c.clean), c.error) << c.name;
    EXPECT_EQ(dump(db), before) << c.name;
    EXPECT_EQ(sqlite3_get_autocommit(db.raw()), 1) << c.name;
  }
}

// A restore reaches only its own database, and only through SQL: attaching another file and
// writing the schema table as a table are refused, with the refused statement, before anything
// is changed; loading an extension stays refused. The program's own dump is not touched by it.
TEST_F(SqliteRestore, OnlyItsOwnDatabaseIsReached) {
  const std::string other = path("other.db");
  struct Case {
    std::string name, text, error;
  };
  const std::string refused = "restore failed: not allowed in a restore: ";
  const Case cases[] = {
      {"attach",
       kHeader + "DELETE FROM keep;\nATTACH DATABASE '" + other +
           "' AS a;\nCREATE TABLE a.t(x);\n" + kFooter,
       refused + "ATTACH DATABASE '" + other + "' AS a;"},
      {"attach behind a comment", "/* a; b */ attach '" + other + "' as \"b;\" ",
       refused + "attach '" + other + "' as \"b;\" "},
      {"detach", "DETACH DATABASE temp;", refused + "DETACH DATABASE temp;"},
      {"writable_schema",
       "DELETE FROM keep;\nPRAGMA writable_schema=ON;\nUPDATE sqlite_master SET sql = 'CREATE "
       "TABLE keep(x)' WHERE name = 'keep';\n",
       refused + "PRAGMA writable_schema=ON;"},
      {"writable_schema of a schema", "PRAGMA main.Writable_Schema = 1",
       refused + "PRAGMA main.Writable_Schema = 1"},
      // The process's own folders and limits, and the schema's version, which can corrupt
      // the file, are no restore's to set.
      {"temp_store_directory",
       "DELETE FROM keep;\nPRAGMA temp_store_directory = '" + dir.path().string() + "';\n",
       refused + "PRAGMA temp_store_directory = '" + dir.path().string() + "';"},
      {"data_store_directory", "PRAGMA data_store_directory='/tmp';",
       refused + "PRAGMA data_store_directory='/tmp';"},
      {"schema_version written", "DELETE FROM keep;\nPRAGMA main.schema_version = 1;",
       refused + "PRAGMA main.schema_version = 1;"},
      {"schema_version as a call", "PRAGMA SCHEMA_VERSION(7)",
       refused + "PRAGMA SCHEMA_VERSION(7)"},
      {"soft_heap_limit", "PRAGMA soft_heap_limit=1;", refused + "PRAGMA soft_heap_limit=1;"},
      {"hard_heap_limit", "PRAGMA hard_heap_limit=1;", refused + "PRAGMA hard_heap_limit=1;"},
      {"load_extension", "SELECT load_extension('" + path("nowhere.so") + "');",
       "restore failed: not authorized"},
  };
  for (const auto& c : cases) {
    auto db = populated(c.name + ".db");
    std::string before = dump(db);
    EXPECT_EQ(restore_error(db, c.text, false), c.error) << c.name;
    EXPECT_EQ(dump(db), before) << c.name;
    EXPECT_FALSE(std::filesystem::exists(other)) << c.name;
  }
  EXPECT_EQ(sqlite3_temp_directory, nullptr);
  EXPECT_EQ(sqlite3_data_directory, nullptr);
  // Reading them is no change.
  auto reader = populated("reader.db");
  EXPECT_EQ(restore_error(reader, "PRAGMA schema_version;\nPRAGMA temp_store_directory;", false),
            "ok");
  // After a restore the connection is as it was: the refusals were the restore's own.
  auto db = populated("after.db");
  ASSERT_EQ(restore_error(db, kSmallDump, false), "ok");
  EXPECT_TRUE(db.execute("ATTACH DATABASE '" + other + "' AS a"));

  auto source = populated("source.db");
  const std::string text = dump(source);
  auto copy = open("copy.db");
  ASSERT_EQ(restore_error(copy, text, true), "ok");
  EXPECT_EQ(dump(copy), text);
}

TEST_F(SqliteRestore, TheTextsOwnTransactionStatementsArePassedOver) {
  // Its BEGIN, COMMIT and END, in any case and behind comments; a savepoint's ROLLBACK TO stays
  // inside; a statement of comments only does nothing.
  const std::string text =
      "begin immediate; -- c\n/* x */ Commit Transaction; BEGIN;\nINSERT INTO keep(v) VALUES "
      "('three');\nSAVEPOINT s; DELETE FROM keep; ROLLBACK TO s; RELEASE s;\n-- only a "
      "comment\n;\nEND;\n;; -- and empty statements before the end\n ;END;";
  auto expect_restored = [&](const char* locale) {
    std::filesystem::remove(path("target.db"));
    auto db = populated("target.db");
    EXPECT_EQ(restore_error(db, text, false), "ok") << locale;
    SqliteProbe probe(path("target.db"));
    EXPECT_EQ(probe.scalar("SELECT group_concat(v) FROM keep"), "one,two,three") << locale;
  };
  expect_restored("C");
  // In a Turkish locale too, where the C library would upper-case "begin" as "BEGiN".
  TurkishLocale turkish;
  expect_restored("tr_TR.UTF-8");
}

TEST_F(SqliteRestore, EmptyTextWithCleanEmptiesTheTarget) {
  for (const std::string text : {"", "  \n-- nothing\n"}) {
    auto db = populated("target.db");
    EXPECT_EQ(restore_error(db, text, true), "ok");
    EXPECT_EQ(dump(db), kHeader + "DELETE FROM sqlite_sequence;\n" + kFooter);
    std::filesystem::remove(path("target.db"));
  }
}

TEST_F(SqliteRestore, OnlyEachStatementCountsAgainstTheLengthLimit) {
  auto db = open("target.db");
  // Long enough for the statements SQLite runs inside CREATE TABLE, far shorter than the text.
  sqlite3_limit(db.raw(), SQLITE_LIMIT_SQL_LENGTH, 1000);
  std::string text = "CREATE TABLE t(a);\n";
  for (int i = 0; i < 1000; ++i) text += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  EXPECT_EQ(restore_error(db, text, false), "ok");
  EXPECT_EQ(SqliteProbe(path("target.db")).scalar("SELECT count(*) FROM t"), "1000");
  std::string long_one = "INSERT INTO t VALUES ('" + std::string(2000, 'x') + "');";
  EXPECT_EQ(restore_error(db, long_one, false), "restore failed: string or blob too big");
}

TEST_F(SqliteRestore, ForeignKeysAreOffForTheText) {
  auto db = open("target.db");
  // Children before their parents, as a dump in name order writes them.
  std::string text = kHeader +
                     "CREATE TABLE a_child(p REFERENCES z_parent(id));\nINSERT INTO \"a_child\" "
                     "(\"p\") VALUES (1);\nCREATE TABLE z_parent(id INTEGER PRIMARY KEY);\n"
                     "INSERT INTO \"z_parent\" (\"id\") VALUES (1);\n" +
                     kFooter;
  EXPECT_EQ(restore_error(db, text, false), "ok");
}

// A script whose statements hold the places a reader in pieces could cut wrongly: a ";" ending a
// line inside a literal and inside a trigger's body, characters of several bytes, and a
// statement longer than a piece.
const std::string kAwkwardScript =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);\n"
    "INSERT INTO t VALUES (1, 'one;\ntwo;\n');\n"
    "CREATE TABLE log(x);\n"
    "CREATE TRIGGER t_log AFTER INSERT ON t BEGIN\n  INSERT INTO log VALUES (new.id);\n"
    "  INSERT INTO log VALUES (-new.id);\nEND;\n"
    "INSERT INTO t VALUES (2, 'caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x98');\n"
    "INSERT INTO t VALUES (3, '" +
    std::string(3000, 'x') + "');\n-- the end, without a line break";

// A text restored from a file or from memory, in pieces of a given size.
enum class Source { File, Memory };

class SqliteRestoreInPieces : public SqliteRestore {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  std::string pieces_restore_error(marovent::db::SqliteConnection& db, const std::string& text,
                                   bool clean, std::size_t piece, Source source) {
    if (source == Source::File) {
      auto done = restore_sqlite_file(db, write("dump.sql", text), clean, {}, piece);
      return done ? "ok" : done.error();
    }
    std::string in_memory = text;
    auto done = restore_sqlite(db, in_memory, clean, {}, piece);
    // Run where it lies, the text is given back as it was.
    EXPECT_EQ(in_memory, text);
    return done ? "ok" : done.error();
  }
};

TEST_F(SqliteRestoreInPieces, ReadInPiecesGivesWhatTheWholeTextGives) {
  auto whole = open("whole.db");
  ASSERT_EQ(restore_error(whole, kAwkwardScript, false), "ok");
  const std::string expected = dump(whole);
  EXPECT_EQ(SqliteProbe(path("whole.db")).scalar("SELECT count(*) FROM log"), "4");
  for (Source source : {Source::File, Source::Memory}) {
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
      const std::string name = fmt::format("piece-{}-{}.db", static_cast<int>(source), piece);
      auto db = open(name);
      EXPECT_EQ(pieces_restore_error(db, kAwkwardScript, false, piece, source), "ok") << name;
      EXPECT_EQ(dump(db), expected) << name;
    }
  }
}

TEST_F(SqliteRestoreInPieces, AFailureInALaterPieceLeavesTheTargetAsItWas) {
  struct Case {
    std::string name, text, error;
  };
  const std::string start = kAwkwardScript + "\nDELETE FROM t;\n";
  const Case cases[] = {
      {"NUL", start + "INSERT INTO keep(v) VALUES ('a" + std::string(1, '\0') + "');\n",
       "restore failed: the dump holds a NUL character at byte " +
           std::to_string(start.size() + 30)},
      {"not UTF-8", start + "INSERT INTO keep(v) VALUES ('caf\xE9');\n",
       "read dump: stream did not contain valid UTF-8"},
      {"statement", start + "INSERT INTO nowhere VALUES (1);\n",
       "restore failed: no such table: nowhere"},
      {"unfinished", start + "INSERT INTO keep(v) VALUES ('open",
       "restore failed: unrecognized token: \"'open\""},
  };
  for (const auto& c : cases) {
    for (Source source : {Source::File, Source::Memory}) {
      for (bool clean : {false, true}) {
        const std::string name =
            fmt::format("{}-{}{}.db", c.name, static_cast<int>(source), clean ? "-clean" : "");
        auto db = populated(name);
        const std::string before = dump(db);
        EXPECT_EQ(pieces_restore_error(db, c.text, clean, 64, source), c.error) << name;
        EXPECT_EQ(dump(db), before) << name;
        EXPECT_EQ(sqlite3_get_autocommit(db.raw()), 1) << name;
      }
    }
  }
  auto db = populated("missing.db");
  auto done = restore_sqlite_file(db, path("absent.sql"), false);
  EXPECT_EQ(done ? "ok" : done.error(), "read dump: No such file or directory (os error 2)");
}

}  // namespace
