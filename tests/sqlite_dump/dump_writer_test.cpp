/*
 * Pins the text of a SQLite dump. The tests build a small database from SQL, dump it into memory
 * and compare the complete output, so the order of statements, the quoting and the spelling of
 * values are all part of what is checked. The last test covers a dump that stops halfway and keeps
 * what it had already written.
 */
#include <gtest/gtest.h>

#include "dump_fixture.hpp"

namespace {

using SqliteDump = DumpTest;

TEST_F(SqliteDump, AnEmptyDatabaseGivesThreeStatements) {
  auto db = open("empty.db");
  // Written out instead of kHeader + kFooter, so that it also checks the constants on which the
  // other tests build.
  EXPECT_EQ(dump(db), "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\nCOMMIT;\n");
}

TEST_F(SqliteDump, ValuesOfEveryStorageClass) {
  // Column a has no declared type and so keeps the class of what is inserted: 0 stays an integer
  // and 100.0 a real.
  auto db = seeded("values.db", R"(
    CREATE TABLE t(a, b REAL, c TEXT);
    INSERT INTO t VALUES (NULL, 1.5, 'it''s');
    INSERT INTO t VALUES (0, 100.0, 'a
b');
    INSERT INTO t VALUES (-42, 0.5, X'00ab');
    INSERT INTO t VALUES (9223372036854775807, 9e999, CAST(X'ff41' AS TEXT));
    INSERT INTO t VALUES (-9223372036854775808, -9e999, CAST(X'610062' AS TEXT));
    INSERT INTO t VALUES (100.0, 1e20, X'');
    INSERT INTO t VALUES (1e18, 1e-7, '');
    INSERT INTO t VALUES (0.1, 1.5e300, 'caf' || char(233));
  )");
  // Reals keep a point or an exponent so that they load as reals again, and 9e999 overflows to
  // infinity, which has no literal of its own. Text goes through a CAST from hex where it is not
  // valid UTF-8 (ff41) or holds a NUL (610062). char(233) is valid text and stays a literal; its
  // two bytes stand outside the raw string, which would not read the escapes.
  EXPECT_EQ(dump(db), kHeader +
                          R"(CREATE TABLE t(a, b REAL, c TEXT);
INSERT INTO "t" ("a", "b", "c") VALUES (NULL, 1.5, 'it''s');
INSERT INTO "t" ("a", "b", "c") VALUES (0, 100.0, 'a
b');
INSERT INTO "t" ("a", "b", "c") VALUES (-42, 0.5, X'00ab');
INSERT INTO "t" ("a", "b", "c") VALUES (9223372036854775807, 9e999, CAST(X'ff41' AS TEXT));
INSERT INTO "t" ("a", "b", "c") VALUES (-9223372036854775808, -9e999, CAST(X'610062' AS TEXT));
INSERT INTO "t" ("a", "b", "c") VALUES (100.0, 1e20, X'');
INSERT INTO "t" ("a", "b", "c") VALUES (1e18, 1e-7, '');
INSERT INTO "t" ("a", "b", "c") VALUES (0.1, 1.5e300, 'caf)"
                          "\xC3\xA9"
                          R"(');
)" + kFooter);
}

TEST_F(SqliteDump, QuotesInNamesAreDoubledWhereTheyAreQuoted) {
  auto db = seeded("quotes.db", R"(
    CREATE TABLE "a""b" ("x""y" INTEGER PRIMARY KEY AUTOINCREMENT, 'it''s' TEXT);
    INSERT INTO "a""b" VALUES (7, 'v');
    CREATE TABLE "it's" (id INTEGER PRIMARY KEY AUTOINCREMENT);
    INSERT INTO "it's" VALUES (3);
  )");
  // A name is doubled for the quotes around it: a"b becomes "a""b" as an identifier but 'a"b' as a
  // string in sqlite_sequence, while it's needs doubling only in the string. The CREATE texts keep
  // the quoting they were written with.
  EXPECT_EQ(
      dump(db),
      kHeader + R"(CREATE TABLE "a""b" ("x""y" INTEGER PRIMARY KEY AUTOINCREMENT, 'it''s' TEXT);
INSERT INTO "a""b" ("x""y", "it's") VALUES (7, 'v');
CREATE TABLE "it's" (id INTEGER PRIMARY KEY AUTOINCREMENT);
INSERT INTO "it's" ("id") VALUES (3);
DELETE FROM sqlite_sequence;
INSERT INTO sqlite_sequence VALUES ('a"b', 7);
INSERT INTO sqlite_sequence VALUES ('it''s', 3);
)" + kFooter);
}

TEST_F(SqliteDump, GeneratedColumnsStayInTheTableButNotInTheRows) {
  auto db = seeded("generated.db", R"(
    CREATE TABLE g(a INTEGER, b INTEGER GENERATED ALWAYS AS (a * 2) VIRTUAL, c TEXT,
                   d AS (c || '!') STORED);
    INSERT INTO g(a, c) VALUES (1, 'x');
  )");
  // SQLite refuses an INSERT that names a generated column, so b and d are missing from the column
  // list; loading the dump computes them again as 2 and 'x!'.
  EXPECT_EQ(
      dump(db),
      kHeader + R"(CREATE TABLE g(a INTEGER, b INTEGER GENERATED ALWAYS AS (a * 2) VIRTUAL, c TEXT,
                   d AS (c || '!') STORED);
INSERT INTO "g" ("a", "c") VALUES (1, 'x');
)" + kFooter);
}

TEST_F(SqliteDump, TablesInByteOrderAndOnlySqlitesOwnLeftOut) {
  // The first three names after alpha lack the underscore of the reserved sqlite_ prefix, so they
  // are ordinary tables. In byte order capitals come before small letters, which puts SQLite2 and
  // Zeta ahead of alpha.
  auto db = seeded("names.db", R"(
    CREATE TABLE alpha(x);
    CREATE TABLE sqlite(x);
    CREATE TABLE sqliteData(x);
    CREATE TABLE SQLite2(x);
    CREATE TABLE Zeta(x);
    INSERT INTO Zeta VALUES (1);
    CREATE TABLE counter(id INTEGER PRIMARY KEY AUTOINCREMENT);
    ANALYZE;
  )");
  // sqlite_sequence and sqlite_stat1 are SQLite's; empty counters still reset the table.
  EXPECT_EQ(dump(db), kHeader + R"(CREATE TABLE SQLite2(x);
CREATE TABLE Zeta(x);
INSERT INTO "Zeta" ("x") VALUES (1);
CREATE TABLE alpha(x);
CREATE TABLE counter(id INTEGER PRIMARY KEY AUTOINCREMENT);
CREATE TABLE sqlite(x);
CREATE TABLE sqliteData(x);
DELETE FROM sqlite_sequence;
)" + kFooter);
}

TEST_F(SqliteDump, IndexesThenViewsThenTriggersEachByName) {
  auto db = seeded("objects.db", R"(
    CREATE TABLE t(a UNIQUE, b);
    CREATE TABLE log(m);
    CREATE INDEX t_b ON t(b);
    CREATE INDEX a_idx ON t(a, b);
    CREATE VIEW zv AS SELECT a FROM t;
    CREATE VIEW av AS SELECT * FROM zv -- reads zv
;
    CREATE TRIGGER on_zv INSTEAD OF INSERT ON zv BEGIN INSERT INTO t(a) VALUES (new.a); END;
    CREATE TRIGGER logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('it''s'); END;
  )");
  // The index that SQLite makes for UNIQUE has no SQL text and does not appear. av may come before
  // zv, which it reads, because SQLite resolves a view's tables when the view is used. Its
  // semicolon needs a new line, or the trailing comment would swallow it.
  EXPECT_EQ(dump(db), kHeader + R"(CREATE TABLE log(m);
CREATE TABLE t(a UNIQUE, b);
CREATE INDEX a_idx ON t(a, b);
CREATE INDEX t_b ON t(b);
CREATE VIEW av AS SELECT * FROM zv -- reads zv
;
CREATE VIEW zv AS SELECT a FROM t;
CREATE TRIGGER logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES ('it''s'); END;
CREATE TRIGGER on_zv INSTEAD OF INSERT ON zv BEGIN INSERT INTO t(a) VALUES (new.a); END;
)" + kFooter);
}

TEST_F(SqliteDump, WithoutRowidTablesAndMultiLineDefinitions) {
  auto db = seeded("kinds.db", R"(
    CREATE TABLE kv(
      k TEXT PRIMARY KEY, -- the key
      v BLOB
    ) WITHOUT ROWID;
    INSERT INTO kv VALUES ('b', X'01'), ('a', NULL);
  )");
  // Such a table has no rowid to read or sort by; its rows come in primary key order, so 'a'
  // precedes 'b' although it was inserted later.
  EXPECT_EQ(dump(db), kHeader + R"(CREATE TABLE kv(
      k TEXT PRIMARY KEY, -- the key
      v BLOB
    ) WITHOUT ROWID;
INSERT INTO "kv" ("k", "v") VALUES ('a', NULL);
INSERT INTO "kv" ("k", "v") VALUES ('b', X'01');
)" + kFooter);
}

TEST_F(SqliteDump, AVirtualTableStopsTheDumpBeforeItsText) {
  struct Case {
    std::string name, sql, written;
  };
  // Tables go by name, so a is written with its row, b stops the dump and c is not reached. No
  // COMMIT follows the partial text.
  const Case cases[] = {
      {"rtree",
       "CREATE TABLE a(x); INSERT INTO a VALUES (1);"
       "CREATE VIRTUAL TABLE b USING rtree(id, x0, x1); CREATE TABLE c(x);",
       kHeader + "CREATE TABLE a(x);\nINSERT INTO \"a\" (\"x\") VALUES (1);\n"},
      // The words alone are enough, in any letter case.
      {"default", "CREATE TABLE d(x DEFAULT 'Create VIRTUAL table');", kHeader},
  };
  for (const auto& c : cases) {
    auto db = seeded(c.name + ".db", c.sql);
    // The table named in the message: b is the virtual one, d the ordinary one whose default value
    // contains the words.
    std::string table = c.name == "rtree" ? "b" : "d";
    EXPECT_EQ(dump(db), c.written +
                            "failed: SQLite virtual tables are not supported for .dump in v0.7.8 "
                            "(table: " +
                            table + ")")
        << c.name;
  }
}

}  // namespace
