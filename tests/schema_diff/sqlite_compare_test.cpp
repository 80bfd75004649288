/*
 * Runs schema comparison on real SQLite files: what a capture reads, which items a comparison
 * reports, and whether their statements turn the target into the source. The fixture writes a file
 * from a script, saves and opens a connection to it, and compares two connections by id. The
 * larger tests take one path: compare, run the reported statements on the target, compare again,
 * then set the two files side by side by their schema text and by the answers to the same queries.
 * A file must be made and its connection opened before it can be compared.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../support/schema_diff_app.hpp"
#include "../support/sqlite_cli.hpp"
#include "db/schema/compare/capture.hpp"
#include "db/schema/compare/report_scope.hpp"
#include "db/schema/compare/sync_sql.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent {
namespace {

using db::schema_diff::SchemaSnapshot;

// Saved connections and SQLite files of the test's own, compared through the command table.
class SqliteCompare : public SchemaDiffAppTest {
 protected:
  // Stores a connection and returns its id without connecting to it. For SQLite the host holds the
  // file's path and no port is sent; the other engines get 5432 whichever they are, which does no
  // harm because these tests never connect to them. A failed call marks the test as failed and
  // gives an empty id.
  std::string saved(const std::string& name, const std::string& db_type, const std::string& host) {
    Json input{{"name", name}, {"db_type", db_type}, {"host", host}, {"tag_ids", Json::array()}};
    if (db_type != "sqlite") input["port"] = 5432;
    auto r = call("create_connection", {{"input", input}});
    EXPECT_TRUE(r) << r.error();
    return r ? (*r)["id"].get<std::string>() : "";
  }
  // Runs the script on a file in the test's directory and returns the file's path, even if a step
  // failed and was reported. The flags open an existing file as it is, so using a name twice
  // within one directory would run the second script on top of the first one's tables.
  std::string file(const std::string& name, const std::string& script) {
    auto path = (dir.path() / name).string();
    auto db = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
    EXPECT_TRUE(db) << db.error();
    if (db) {
      auto done = db->execute(script);
      EXPECT_TRUE(done) << done.error();
    }
    return path;
  }
  // A saved SQLite connection to a new file made by `script`, opened.
  std::string open_file(const std::string& name, const std::string& script) {
    // The name serves as both the connection's name and the file's stem, so a test can find the
    // file again as name + ".db" under dir.path().
    auto path = file(name + ".db", script);
    auto id = saved(name, "sqlite", path);
    // Saving alone is not enough: a comparison answers "not connected" for a connection that was
    // never opened.
    connect(id, {{"db_type", "sqlite"}, {"host", path}});
    return id;
  }
  // The schema arguments x and y name nothing in these files. The report still labels both sides
  // main, as LabelsAndAnIdenticalPair shows, so for SQLite they do not choose what is read.
  Result<Json> compare(const std::string& source, const std::string& target) {
    return compare_schemas(source, "x", target, "y");
  }
  // Calls capture_sqlite directly, past the saved connections and the command table, for tests
  // that look at the snapshot itself. A failed capture is reported and gives an empty snapshot.
  SchemaSnapshot capture(const std::string& script) {
    auto path = file("capture.db", script);
    auto db = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
    EXPECT_TRUE(db) << db.error();
    auto snapshot = db::schema_diff::capture_sqlite(*db);
    EXPECT_TRUE(snapshot) << snapshot.error();
    return snapshot ? *snapshot : SchemaSnapshot{};
  }
};

TEST_F(SqliteCompare, CaptureReadsTheCatalogAsStored) {
  // The script gathers names and shapes that are easy to misread: a doubled quote in an
  // identifier, tables whose names begin like SQLite's own but lack the underscore, an index with
  // an expression part, a column without a type, and a foreign key that names no target columns.
  auto s = capture(R"(
    CREATE TABLE parent (b INT, a INT, PRIMARY KEY (b, a));
    CREATE TABLE sqlitedata (id INTEGER PRIMARY KEY AUTOINCREMENT, loose, u TEXT UNIQUE CHECK (u <> ''));
    CREATE TABLE SQLite2 (x);
    CREATE TABLE "we""ird" (n INT NOT NULL DEFAULT 'it''s');
    CREATE UNIQUE INDEX "we""ird_n" ON "we""ird" (n);
    CREATE INDEX by_expr ON SQLite2 (x, lower(x));
    CREATE TABLE orders (pa INT, pb INT, other INT REFERENCES parent ON DELETE CASCADE,
                         FOREIGN KEY (pa, pb) REFERENCES parent (a, b));
    CREATE VIEW v AS SELECT 1;
    INSERT INTO sqlitedata (loose) VALUES (1);
  )");
  EXPECT_EQ(s.db_type, "sqlite");
  EXPECT_EQ(s.schema, "main");
  Strings tables;
  for (const auto& t : s.tables) tables.push_back(t.name);
  // Byte order; SQLite's own sqlite_sequence is left out, tables named like it are not.
  EXPECT_EQ(tables, (Strings{"SQLite2", "orders", "parent", "sqlitedata", "we\"ird"}));
  ASSERT_EQ(s.views.size(), 1u);
  EXPECT_EQ(s.views[0].definition, "CREATE VIEW v AS SELECT 1");

  // The positions used from here on follow the sorted names: SQLite2 is 0, orders 1, parent 2,
  // sqlitedata 3 and we"ird 4. A table added to the script can shift them.
  const auto& parent = s.tables[2];
  EXPECT_EQ(parent.primary_key, (Strings{"b", "a"}));  // column order
  const auto& data = s.tables[3];
  // For SQLite the UNIQUE and CHECK clauses are not broken out into the constraint lists. They are
  // kept in the stored CREATE TABLE text, which is why sql is searched for the check below.
  EXPECT_TRUE(data.unique_constraints.empty());
  EXPECT_TRUE(data.check_constraints.empty());
  EXPECT_TRUE(data.indexes.empty());  // the UNIQUE clause's index is SQLite's own
  EXPECT_EQ(data.columns[1].data_type, "");
  EXPECT_NE(data.sql.find("CHECK (u <> '')"), std::string::npos);
  const auto& weird = s.tables[4];
  // A default is captured as SQL text, with its quotes and doubled quotes, not as the value it
  // stands for.
  EXPECT_EQ(weird.columns[0].default_value, "'it''s'");
  EXPECT_FALSE(weird.columns[0].nullable);
  ASSERT_EQ(weird.indexes.size(), 1u);
  EXPECT_TRUE(weird.indexes[0].unique);
  EXPECT_EQ(weird.indexes[0].name, "we\"ird_n");
  EXPECT_EQ(s.tables[0].indexes[0].columns, (Strings{"x"}));  // the expression part is left out

  const auto& orders = s.tables[1];
  ASSERT_EQ(orders.foreign_keys.size(), 2u);
  // The key declared last comes first, because SQLite lists a table's foreign keys in reverse
  // order of declaration. The generated name carries the position in that list, here 0.
  EXPECT_EQ(orders.foreign_keys[0].name, "fk_orders_0");
  EXPECT_EQ(orders.foreign_keys[0].columns, (Strings{"pa", "pb"}));
  EXPECT_EQ(orders.foreign_keys[0].ref_columns, (Strings{"a", "b"}));
  EXPECT_EQ(orders.foreign_keys[0].on_delete, "NO ACTION");
  EXPECT_EQ(orders.foreign_keys[0].on_update, "NO ACTION");
  // Declared without columns: the parent's primary key, in key order.
  EXPECT_EQ(orders.foreign_keys[1].ref_columns, (Strings{"b", "a"}));
  EXPECT_EQ(orders.foreign_keys[1].on_delete, "CASCADE");
  EXPECT_EQ(orders.foreign_keys[1].ref_schema, "main");
}

// The capture reads within the session's own open transaction and leaves it open: its table,
// not yet committed, is captured and can still be rolled back.
TEST_F(SqliteCompare, CaptureInsideAnOpenTransactionLeavesItOpen) {
  auto path = file("open_transaction.db", "CREATE TABLE kept (a)");
  auto db = db::SqliteConnection::open(path, db::sqlite_read_write_flags());
  ASSERT_TRUE(db) << db.error();
  // The table pending exists only inside this transaction, so finding it in the snapshot proves
  // that the capture read through the same connection.
  ASSERT_TRUE(db->execute("BEGIN; CREATE TABLE pending (b)"));
  // SQLite refuses a BEGIN inside an open transaction, so a capture that always started its own
  // would fail here.
  auto snapshot = db::schema_diff::capture_sqlite(*db);
  ASSERT_TRUE(snapshot) << snapshot.error();
  Strings tables;
  for (const auto& t : snapshot->tables) tables.push_back(t.name);
  EXPECT_EQ(tables, (Strings{"kept", "pending"}));
  // sqlite3_get_autocommit gives 0 while a transaction is open, so the capture has neither
  // committed nor rolled back the session's work.
  EXPECT_EQ(sqlite3_get_autocommit(db->raw()), 0);
  // ROLLBACK itself fails when no transaction is open, so its success is a second proof. The
  // capture after it runs with no transaction around it, the other case to cover.
  ASSERT_TRUE(db->execute("ROLLBACK"));
  snapshot = db::schema_diff::capture_sqlite(*db);
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->tables.size(), 1u);
  EXPECT_EQ(snapshot->tables[0].name, "kept");
  EXPECT_NE(sqlite3_get_autocommit(db->raw()), 0);  // nor is one left open after
}

TEST_F(SqliteCompare, CommandTexts) {
  auto pg = saved("pg", "postgresql", "h");
  auto my = saved("my", "mysql", "h");
  auto maria = saved("maria", "mariadb", "h");
  auto r1 = saved("r1", "redis", "h");
  auto r2 = saved("r2", "redis", "h");
  struct Case {
    std::string source, target, error;
  };
  // The messages show the order of the checks. Both saved connections are looked up first: pg with
  // gone reports the missing target although pg is not open either. Then the families are
  // compared, mysql and mariadb counting as one, and only after that is a live connection asked
  // for, the source before the target.
  const Case cases[] = {
      {pg, my,
       "Schema diff requires the same engine family — source is postgresql, target is mysql"},
      {maria, my, "Source connection failed: not connected (open it in the DB viewer first)"},
      {r1, r2, "Source connection failed: not connected (open it in the DB viewer first)"},
      {"no such 'id'", pg, "Source connection failed: connection no such 'id' not found"},
      {pg, "gone", "Target connection failed: connection gone not found"},
  };
  for (const auto& c : cases) {
    auto r = compare(c.source, c.target);
    ASSERT_FALSE(r) << r->dump();
    EXPECT_EQ(r.error(), c.error);
  }
  auto open = open_file("open", "CREATE TABLE t (a)");
  // The path is never opened, since this connection is only saved. With the source open, the check
  // gets as far as the target, whose message lacks the hint that the source's has.
  auto closed = saved("closed", "sqlite", "/nowhere.db");
  EXPECT_EQ(compare(open, closed).error(), "Target connection failed: not connected");
}

TEST_F(SqliteCompare, LabelsAndAnIdenticalPair) {
  auto a = open_file("a", "CREATE TABLE t (a INT PRIMARY KEY); CREATE VIEW v AS SELECT a FROM t");
  // One id on both sides also covers the case where source and target share a single live
  // connection.
  auto r = compare(a, a);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (Json{{"items", Json::array()},
                      {"source_label", "main (sqlite) · " + a},
                      {"target_label", "main (sqlite) · " + a},
                      {"truncated", false},
                      {"scope", db::schema_diff::report_scope(sql::Dialect::Sqlite)}}));
}

TEST_F(SqliteCompare, AnotherConnectionsLockDoesNotStopIt) {
  auto a = open_file("a", "CREATE TABLE t (a)");
  auto b = open_file("b", "CREATE TABLE t (a)");
  auto c = open_file("c", "CREATE TABLE t (a, b)");
  // The guard that pools.lock() returns is a temporary and is gone after this statement, so the
  // pools are free again for the comparison below; only the entry for a is kept.
  auto live = state->pools.lock()->get(a);
  ASSERT_TRUE(live);
  // Held to the end of the test. A comparison of b and c that waited for this mutex would hang
  // here rather than fail, since nothing else releases it.
  std::lock_guard held(std::get<std::shared_ptr<db::SqliteLive>>(*live)->mutex);
  auto r = compare(b, c);
  ASSERT_TRUE(r) << r.error();
  // The two files differ only in column b of t, hence a single item.
  EXPECT_EQ((*r)["items"].size(), 1u);
}

// Every safe statement run on the target through the pending-change road, then compared again:
// only what cannot be brought over by a statement is left.
TEST_F(SqliteCompare, RoundTripLeavesOnlyDestructiveItemsAndNotes) {
  // The pair covers an object missing from the target (parent, names), columns missing from it (p
  // with a reference, q with a default, r NOT NULL without one), a column of another type (note),
  // a changed index and a changed view. The target in turn has a column and a view that the source
  // lacks, gone and old.
  auto source = open_file("source", R"(
    CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, CHECK (name <> ''));
    CREATE TABLE child (id INTEGER PRIMARY KEY, p INT REFERENCES parent ON DELETE CASCADE,
                        q INT NOT NULL DEFAULT 0, r TEXT NOT NULL, note TEXT);
    CREATE INDEX child_p ON child (p);
    CREATE UNIQUE INDEX child_q ON child (q, p);
    CREATE VIEW names AS SELECT name FROM parent;
    CREATE VIEW changed AS SELECT 2 AS two;
  )");
  auto target = open_file("target", R"(
    CREATE TABLE child (id INTEGER PRIMARY KEY, note INT, gone TEXT);
    CREATE INDEX child_q ON child (note);
    CREATE VIEW changed AS SELECT 1 AS one;
    CREATE VIEW old AS SELECT 1;
  )");
  auto first = compare(source, target);
  ASSERT_TRUE(first) << first.error();
  // Counts up so that each change is sent under an id of its own.
  int n = 0;
  for (const auto& item : (*first)["items"]) {
    // Skipping the destructive items keeps the rebuild of child from running, so whatever depends
    // on it must turn up again in the second report.
    if (item["destructive"].get<bool>()) continue;
    for (const auto& statement : item["sync_sql"]) {
      auto ran =
          call("execute_change",
               {{"connectionId", target},
                {"change", {{"type", "ddl"}, {"id", std::to_string(++n)}, {"sql", statement}}}});
      ASSERT_TRUE(ran) << statement << ": " << ran.error();
    }
  }
  auto second = compare(source, target);
  ASSERT_TRUE(second) << second.error();
  Strings left;
  for (const auto& item : (*second)["items"]) {
    EXPECT_TRUE(item["destructive"].get<bool>() || item["sync_sql"].empty()) << item.dump();
    // Builds a line such as "column child.gone removed" from type, name and kind, so that the
    // expected list below can be read and compared as plain text.
    left.push_back(item["object_type"].get<std::string>() + " " + item["name"].get<std::string>() +
                   " " + item["kind"].get<std::string>());
  }
  // What the table's rebuild makes waits for it, each item saying so; the rebuild itself is
  // destructive.
  EXPECT_EQ(left, (Strings{"column child.gone removed", "column child.note changed",
                           "column child.p added", "column child.q added", "column child.r added",
                           "table child changed", "index child.child_p added",
                           "index child.child_q changed", "table child changed",
                           "view changed changed", "view old removed"}));
}

// Every index form SQLite has, a key checked at commit, an autoincrement key and a view over a
// column whose type changes, an index on a column that goes, a key that goes and one whose
// timing changes: compared, every statement run (destructive ones too), compared again. Only
// the type and key changes SQLite cannot make are left, each saying so without a statement,
// and sqlite_master holds the same index statements in both files.
TEST_F(SqliteCompare, EveryIndexFormRoundTripsAndTheStoredIndexesAgree) {
  // The indexes on genre have the same names in both files, but the target's forms lack the
  // expression and UNIQUE, the WHERE, the COLLATE or the DESC. genre_total_desc covers total on
  // both sides, so comparing column names alone would miss the difference.
  auto source = open_file("every_source", R"(
    CREATE TABLE genre (genre_id INTEGER PRIMARY KEY, name TEXT NOT NULL, LastName TEXT, total INT);
    CREATE UNIQUE INDEX genre_name_uq ON genre (lower(name));
    CREATE INDEX genre_total_partial ON genre (total) WHERE total > 10;
    CREATE INDEX genre_last_nocase ON genre (LastName COLLATE NOCASE);
    CREATE INDEX genre_total_desc ON genre (total DESC);
    CREATE TABLE track (track_id INTEGER PRIMARY KEY,
                        genre_id INT REFERENCES genre DEFERRABLE INITIALLY DEFERRED,
                        milliseconds BIGINT);
    CREATE TABLE playlist (playlist_id INTEGER PRIMARY KEY, track_id INT);
    CREATE VIEW long_tracks AS SELECT track_id, milliseconds FROM track WHERE milliseconds > 300000;
    CREATE TABLE review (review_id INTEGER PRIMARY KEY AUTOINCREMENT,
                         track_id INT REFERENCES track DEFERRABLE INITIALLY DEFERRED, body TEXT);
    CREATE INDEX review_body_ix ON review (lower(body)) WHERE body IS NOT NULL;
  )");
  // SQLite refuses to drop a column that an index still uses, so rating and track_rating_ix cannot
  // go in just any order. The view long_tracks reads milliseconds, whose type changes, and has to
  // survive the change to track.
  auto target = open_file("every_target", R"(
    CREATE TABLE genre (genre_id INTEGER PRIMARY KEY, name TEXT NOT NULL, LastName TEXT, total INT);
    CREATE INDEX genre_name_uq ON genre (name);
    CREATE INDEX genre_total_partial ON genre (total);
    CREATE INDEX genre_last_nocase ON genre (LastName);
    CREATE INDEX genre_total_desc ON genre (total);
    CREATE TABLE track (track_id INTEGER PRIMARY KEY, genre_id INT REFERENCES genre,
                        milliseconds INT, rating INT);
    CREATE TABLE playlist (playlist_id INTEGER PRIMARY KEY, track_id INT REFERENCES track);
    CREATE INDEX track_rating_ix ON track (rating);
    CREATE VIEW long_tracks AS SELECT track_id, milliseconds FROM track WHERE milliseconds > 300000;
  )");
  auto first = compare(source, target);
  ASSERT_TRUE(first) << first.error();
  // The order of the list is checked too. An added table comes before its index, which needs the
  // table to exist, while the item for a changed table follows those for its columns and indexes.
  EXPECT_EQ(
      item_names(*first),
      (Strings{"index genre.genre_last_nocase changed", "index genre.genre_name_uq changed",
               "index genre.genre_total_desc changed", "index genre.genre_total_partial changed",
               "column playlist.track_id changed", "table playlist changed", "table review added",
               "index review.review_body_ix added", "column track.genre_id changed",
               "column track.milliseconds changed", "column track.rating removed",
               "index track.track_rating_ix removed", "table track changed"}));
  run_every_statement(target, *first, sql::Dialect::Sqlite);
  // A fatal assertion in a helper ends only that helper, not the test that called it. Without this
  // return the second comparison would run on a half-changed target and bury the first error under
  // later ones.
  if (HasFatalFailure()) return;
  // The key and type changes SQLite's ALTER TABLE cannot make came with the tables' rebuilds.
  auto second = compare(source, target);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{}) << second->dump(1);
  // The two results are compared directly, without schema_as_read: no column is added to an
  // existing table here, so the spacing that ADD COLUMN leaves behind cannot get in the way.
  EXPECT_EQ(test_support::schema_objects(dir.path() / "every_target.db"),
            test_support::schema_objects(dir.path() / "every_source.db"));

  // Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY have no stored text; sql IS NOT
  // NULL leaves them out, so only those made by a CREATE INDEX are listed.
  auto stored = [&](const std::string& name) {
    return test_support::sqlite3_shell(
        dir.path() / (name + ".db"),
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY "
        "name");
  };
  EXPECT_EQ(stored("every_target"), stored("every_source"));
  // Two empty outputs would be equal as well, so one index is also looked for by its full text.
  EXPECT_NE(stored("every_target")
                .find("genre_name_uq|CREATE UNIQUE INDEX genre_name_uq ON "
                      "genre (lower(name))"),
            std::string::npos);
  // The table review exists only in the source at first, so this shows that creating it carried
  // the timing of its key along.
  EXPECT_NE(test_support::sqlite3_shell(dir.path() / "every_target.db",
                                        "SELECT sql FROM sqlite_master WHERE name = 'review'")
                .find("DEFERRABLE INITIALLY DEFERRED"),
            std::string::npos);
}

// SQLite's catalog does not tell when a key is checked: its CREATE TABLE text does, and a key
// that differs only there is a changed key.
TEST_F(SqliteCompare, ForeignKeyTimingIsReadFromTheTableText) {
  // The timing clause stands in a different place in each key: after a bare table name, after a
  // quoted name with a column list, after a CHECK on the same column, and after ON DELETE in a key
  // declared at table level.
  auto s = capture(R"(
    CREATE TABLE p (id INTEGER PRIMARY KEY, code TEXT UNIQUE);
    CREATE TABLE c (a INT REFERENCES p DEFERRABLE INITIALLY DEFERRED,
                    b INT REFERENCES "p" (id) NOT DEFERRABLE INITIALLY DEFERRED,
                    d INT CHECK (d > 0) REFERENCES p (id) DEFERRABLE INITIALLY IMMEDIATE,
                    e TEXT, FOREIGN KEY (e) REFERENCES p (code) ON DELETE CASCADE DEFERRABLE);
  )");
  ASSERT_EQ(s.tables.size(), 2u);
  Strings timings;
  // The table c sorts before p, so it is at position 0.
  for (const auto& fk : s.tables[0].foreign_keys)
    timings.push_back(fk.columns[0] + " " + db::schema_diff::fk_timing(fk));
  // The keys come in reverse order of declaration, e first. Timings with the same effect are given
  // one form: INITIALLY IMMEDIATE is the default and is dropped for d, and b loses its INITIALLY
  // DEFERRED because a key that is NOT DEFERRABLE is checked at once anyway.
  EXPECT_EQ(timings, (Strings{"e DEFERRABLE", "d DEFERRABLE", "b NOT DEFERRABLE",
                              "a DEFERRABLE INITIALLY DEFERRED"}));

  auto source = open_file("timing_source", R"(
    CREATE TABLE p (id INTEGER PRIMARY KEY);
    CREATE TABLE c (a INT REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED);
  )");
  auto target = open_file("timing_target", R"(
    CREATE TABLE p (id INTEGER PRIMARY KEY);
    CREATE TABLE c (a INT REFERENCES p (id));
  )");
  auto r = compare(source, target);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(item_names(*r), (Strings{"column c.a changed", "table c changed"}));
  // In a detail, old is the target's text and new the source's, since the report describes what
  // turns the target into the source.
  EXPECT_EQ((*r)["items"][0]["detail"][0],
            (Json{{"label", "definition"},
                  {"old", "INT REFERENCES p (id)"},
                  {"new", "INT REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED"}}));
}

// What `.schema` prints, each statement with its blanks made single and its names unquoted:
// ADD COLUMN writes its own spacing and quotes into the stored statement.
std::set<std::string> schema_as_read(const std::filesystem::path& db) {
  // A set ignores the order of the statements, which may differ once tables have been dropped and
  // made again in the target.
  std::set<std::string> out;
  for (const auto& statement : test_support::schema_objects(db)) {
    std::string text;
    // For example, `a  INT , "b" TEXT )` becomes `a INT, b TEXT)`: quotes are skipped, a run of
    // blanks or line breaks shrinks to one blank, and the blank before a comma or closing bracket
    // is taken back. A blank after an opening bracket stays.
    for (char c : statement) {
      if (c == '"') continue;
      // The cast is needed because std::isspace is undefined for negative values, which a byte
      // outside ASCII has where char is signed.
      if (std::isspace(static_cast<unsigned char>(c))) {
        // Nothing is added while text is empty, so leading blanks vanish.
        if (!text.empty() && text.back() != ' ') text += ' ';
        continue;
      }
      if ((c == ')' || c == ',') && !text.empty() && text.back() == ' ') text.pop_back();
      text += c;
    }
    out.insert(text);
  }
  return out;
}

// One table a pair, differing in one property each, the same rows in both files: compared,
// every statement run, and then each target table behaves as the source's (its default,
// check, collation, computed value, strictness, rowid, key, order answer a probe alike), and
// `.schema` says the same of both; a second comparison finds nothing.
TEST_F(SqliteCompare, EachPropertyIsComparedAndItsStatementsMakeTheSource) {
  struct Pair {
    // source and target are what follows the table's name in CREATE TABLE, so they can also carry
    // STRICT or WITHOUT ROWID. rows follows the name in INSERT INTO and has to suit both
    // definitions; p_order names its columns because they stand in a different order in the
    // target. probe is run on both files at the end.
    std::string table, source, target, rows, probe;
  };
  // A probe tries what the property controls. For p_check it inserts -1, which the source's check
  // refuses, so the count stays 1; a target still without the check would take the row and answer
  // 2.
  const Pair pairs[] = {
      {"p_default", "(a INT DEFAULT 1, b INT)", "(a INT DEFAULT 2, b INT)", "(b) VALUES (1)",
       "INSERT INTO p_default (b) VALUES (2); SELECT a FROM p_default WHERE b = 2;"},
      {"p_check", "(a INT CHECK (a > 0))", "(a INT)", "VALUES (1)",
       "INSERT INTO p_check VALUES (-1); SELECT count(*) FROM p_check;"},
      {"p_table_check", "(a INT, CHECK (a < 10))", "(a INT)", "VALUES (1)",
       "INSERT INTO p_table_check VALUES (11); SELECT count(*) FROM p_table_check;"},
      {"p_collate", "(a TEXT COLLATE NOCASE)", "(a TEXT)", "VALUES ('A')",
       "SELECT count(*) FROM p_collate WHERE a = 'a';"},
      {"p_generated", "(a INT, g INT AS (a + 1))", "(a INT, g INT AS (a + 2))", "(a) VALUES (1)",
       "SELECT * FROM p_generated;"},
      {"p_generated_kind", "(a INT, g INT AS (a + 1) STORED)", "(a INT, g INT AS (a + 1))",
       "(a) VALUES (1)", "SELECT * FROM pragma_table_xinfo('p_generated_kind');"},
      {"p_generated_added", "(a INT, g INT AS (a * 2))", "(a INT)", "(a) VALUES (3)",
       "SELECT * FROM p_generated_added;"},
      {"p_generated_plain", "(a INT, g INT AS (a * 2))", "(a INT, g INT)", "(a) VALUES (4)",
       "SELECT * FROM p_generated_plain;"},
      {"p_checked_removed", "(a INT)", "(a INT, b INT, CHECK (b > 0))", "(a) VALUES (1)",
       "SELECT * FROM p_checked_removed;"},
      {"p_added_time", "(a INT, at TEXT DEFAULT CURRENT_TIMESTAMP)", "(a INT)", "(a) VALUES (1)",
       "SELECT count(*) FROM p_added_time WHERE at IS NOT NULL;"},
      {"p_added_literal", "(a INT, b INT DEFAULT (5))", "(a INT)", "(a) VALUES (1)",
       "SELECT * FROM p_added_literal;"},
      {"p_strict", "(a INT) STRICT", "(a INT)", "VALUES (1)",
       "INSERT INTO p_strict VALUES ('x'); SELECT count(*) FROM p_strict;"},
      {"p_rowid", "(id INT PRIMARY KEY, a INT) WITHOUT ROWID", "(id INT PRIMARY KEY, a INT)",
       "VALUES (1, 2)", "SELECT rowid FROM p_rowid;"},
      {"p_not_null", "(a INT NOT NULL, b INT)", "(a INT, b INT)", "VALUES (1, 1)",
       "INSERT INTO p_not_null (b) VALUES (2); SELECT count(*) FROM p_not_null;"},
      {"p_order", "(a INT, b INT)", "(b INT, a INT)", "(a, b) VALUES (1, 2)",
       "SELECT * FROM p_order;"},
      {"p_key", "(a INT PRIMARY KEY, b INT)", "(a INT, b INT)", "VALUES (1, 1)",
       "INSERT INTO p_key VALUES (1, 2); SELECT count(*) FROM p_key;"},
      {"p_reference", "(p INT REFERENCES p_parent (id))", "(p INT)", "VALUES (1)",
       "PRAGMA foreign_keys = ON; INSERT INTO p_reference VALUES (9); SELECT count(*) FROM "
       "p_reference;"},
      {"p_added_column", "(a INT, b TEXT DEFAULT 'x' COLLATE NOCASE CHECK (b <> ''))", "(a INT)",
       "(a) VALUES (1)",
       "INSERT INTO p_added_column VALUES (2, ''); SELECT * FROM p_added_column;"},
  };
  // A virtual table only the source has: its content tables come with it.
  std::string source_script =
      "CREATE TABLE p_parent (id INTEGER PRIMARY KEY); INSERT INTO p_parent VALUES (1); CREATE "
      "VIRTUAL TABLE p_docs USING fts5(title, body);";
  // The table p_parent is the same in both files and so makes no item of its own. It holds only id
  // 1, so the row that p_reference starts with has its parent, while the 9 its probe inserts has
  // none. The virtual table p_docs is left out here.
  std::string target_script =
      "CREATE TABLE p_parent (id INTEGER PRIMARY KEY); INSERT INTO p_parent VALUES (1);";
  for (const auto& p : pairs) {
    source_script +=
        "CREATE TABLE " + p.table + " " + p.source + ";INSERT INTO " + p.table + " " + p.rows + ";";
    target_script +=
        "CREATE TABLE " + p.table + " " + p.target + ";INSERT INTO " + p.table + " " + p.rows + ";";
  }
  auto source = open_file("pairs_source", source_script);
  auto target = open_file("pairs_target", target_script);
  auto first = compare(source, target);
  ASSERT_TRUE(first) << first.error();
  // A property the comparison cannot see would leave the second report empty as well, so each pair
  // has to show up in this first one before the empty result can mean anything.
  for (const auto& p : pairs) EXPECT_TRUE(reports_table(*first, p.table)) << p.table;
  // A computed column is compared as one, never taken for a column the source lacks.
  const auto names = item_names(*first);
  EXPECT_EQ(std::count(names.begin(), names.end(), "column p_generated_plain.g removed"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "column p_generated_plain.g changed"), 1);
  // A column with a literal default is added in place; one whose default is a time is not.
  for (const auto& item : (*first)["items"]) {
    // The default (5) is written in brackets but is constant, so ADD COLUMN accepts it and the
    // rows already there read 5.
    if (item["name"] == "p_added_literal.b") {
      EXPECT_FALSE(item["destructive"].get<bool>());
    }
    // ADD COLUMN refuses CURRENT_TIMESTAMP as a default when the table holds rows, since there is
    // no constant to give them. The column's item therefore has no statement, and the column must
    // arrive through another item's statements.
    if (item["name"] == "p_added_time.at") {
      EXPECT_TRUE(item["sync_sql"].empty());
    }
  }
  run_every_statement(target, *first, sql::Dialect::Sqlite);
  if (HasFatalFailure()) return;
  auto second = compare(source, target);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{}) << second->dump(1);
  const auto source_db = dir.path() / "pairs_source.db";
  const auto target_db = dir.path() / "pairs_target.db";
  EXPECT_EQ(schema_as_read(target_db), schema_as_read(source_db));
  // The probes come last because several of them insert rows, which belong in neither comparison
  // above. The source's answer serves as the expected value, so the table of pairs needs no result
  // column.
  for (const auto& p : pairs)
    EXPECT_EQ(test_support::sqlite3_printed(target_db, p.probe),
              test_support::sqlite3_printed(source_db, p.probe))
        << p.table;
}

// A film rental as the field's sample databases have it: computed columns, checks, collations,
// a STRICT and a WITHOUT ROWID table, an AUTOINCREMENT key, keys between the tables, a view and
// a trigger, and fifteen ways the target drifted from it, with rows. After every statement,
// `.schema` says the same of both files, the rows are all there, the trigger still fires and
// the AUTOINCREMENT counter gives out no key twice.
TEST_F(SqliteCompare, ARentalSchemaComesBackWhole) {
  // The objects lean on one another: film refers to category, rental to customer and film, payment
  // to rental, customer_list reads full_name, and the trigger on rental writes to rental_log.
  // Changing or rebuilding one table must leave the others, and what points to it, intact.
  const std::string rental = R"(
    CREATE TABLE category (category_id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE,
      last_update TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
    CREATE TABLE film (
      film_id INTEGER PRIMARY KEY AUTOINCREMENT,
      title TEXT NOT NULL COLLATE NOCASE,
      release_year INTEGER CHECK (release_year BETWEEN 1900 AND 2100),
      rental_rate REAL NOT NULL DEFAULT 4.99,
      length INTEGER,
      rating TEXT DEFAULT 'G' CHECK (rating IN ('G', 'PG', 'PG-13', 'R', 'NC-17')),
      length_hours REAL AS (length / 60.0) VIRTUAL,
      category_id INTEGER REFERENCES category (category_id) ON DELETE SET NULL
    );
    CREATE INDEX film_title_ix ON film (title);
    CREATE TABLE customer (
      customer_id INTEGER PRIMARY KEY,
      email TEXT NOT NULL COLLATE NOCASE,
      first_name TEXT NOT NULL,
      last_name TEXT NOT NULL,
      full_name TEXT AS (first_name || ' ' || last_name) STORED,
      active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1))
    ) STRICT;
    CREATE UNIQUE INDEX customer_email_uq ON customer (email);
    CREATE TABLE rental (
      rental_id INTEGER PRIMARY KEY,
      rented_at TEXT NOT NULL DEFAULT (datetime('now')),
      returned_at TEXT,
      customer_id INTEGER NOT NULL REFERENCES customer (customer_id),
      film_id INTEGER NOT NULL REFERENCES film (film_id),
      CHECK (returned_at IS NULL OR returned_at >= rented_at)
    );
    CREATE INDEX rental_customer_ix ON rental (customer_id);
    CREATE TABLE film_category (film_id INTEGER NOT NULL, category_id INTEGER NOT NULL,
      PRIMARY KEY (film_id, category_id)) WITHOUT ROWID;
    CREATE TABLE payment (payment_id INTEGER PRIMARY KEY,
      rental_id INTEGER REFERENCES rental (rental_id) ON DELETE CASCADE,
      amount REAL NOT NULL CHECK (amount >= 0), note TEXT DEFAULT '');
    CREATE TABLE rental_log (id INTEGER PRIMARY KEY, rental_id INTEGER);
    CREATE VIEW customer_list AS SELECT customer_id, full_name, email FROM customer;
    CREATE TRIGGER rental_logged AFTER INSERT ON rental BEGIN
      INSERT INTO rental_log (rental_id) VALUES (NEW.rental_id); END;
  )";
  // Fifteen drifts of the same model.
  const std::string drifted = R"(
    CREATE TABLE category (category_id INTEGER PRIMARY KEY, name TEXT NOT NULL,
      last_update TEXT NOT NULL DEFAULT '2000-01-01');
    CREATE TABLE film (
      film_id INTEGER PRIMARY KEY AUTOINCREMENT,
      title TEXT NOT NULL COLLATE NOCASE,
      release_year INTEGER,
      rental_rate REAL NOT NULL DEFAULT 2.99,
      length INTEGER,
      rating TEXT DEFAULT 'G' CHECK (rating IN ('G', 'PG', 'R')),
      length_hours REAL AS (length / 60) VIRTUAL,
      category_id INTEGER REFERENCES category (category_id) ON DELETE SET NULL
    );
    CREATE INDEX film_title_ix ON film (title, length);
    CREATE TABLE customer (
      customer_id INTEGER PRIMARY KEY,
      email TEXT NOT NULL COLLATE NOCASE,
      first_name TEXT NOT NULL,
      last_name TEXT NOT NULL,
      full_name TEXT AS (first_name || ' ' || last_name) VIRTUAL,
      active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
      gone TEXT
    );
    CREATE UNIQUE INDEX customer_email_uq ON customer (email);
    CREATE TABLE rental (
      rental_id INTEGER PRIMARY KEY,
      rented_at TEXT NOT NULL DEFAULT (datetime('now')),
      returned_at TEXT,
      customer_id INTEGER NOT NULL REFERENCES customer (customer_id),
      film_id INTEGER NOT NULL REFERENCES film (film_id)
    );
    CREATE TABLE film_category (film_id INTEGER NOT NULL, category_id INTEGER NOT NULL,
      PRIMARY KEY (film_id, category_id));
    CREATE TABLE payment (payment_id INTEGER PRIMARY KEY,
      rental_id INTEGER REFERENCES rental (rental_id) ON DELETE CASCADE, amount REAL);
    CREATE TABLE rental_log (id INTEGER PRIMARY KEY, rental_id INTEGER);
    CREATE VIEW customer_list AS SELECT customer_id, email FROM customer;
    CREATE TRIGGER rental_logged AFTER INSERT ON rental BEGIN
      INSERT INTO rental_log (rental_id) VALUES (NEW.rental_id); END;
  )";
  // The rows have to be valid under both definitions: PG, R and G are in both rating lists, and no
  // amount is negative. The inserts into customer name their columns because the target has an
  // extra one and full_name is computed. Gamma gets film_id 3 and is deleted again, which leaves
  // two films while the AUTOINCREMENT counter stays at 3.
  const std::string rows = R"(
    INSERT INTO category VALUES (1, 'Drama', '2020-01-01');
    INSERT INTO film (title, release_year, length, rating, category_id)
      VALUES ('Alpha', 1999, 90, 'PG', 1), ('Beta', 2005, 120, 'R', 1), ('Gamma', 2010, 60, 'G', 1);
    DELETE FROM film WHERE title = 'Gamma';
    INSERT INTO customer (customer_id, email, first_name, last_name) VALUES (1, 'a@x', 'Ann', 'Lee');
    INSERT INTO rental (rental_id, customer_id, film_id) VALUES (1, 1, 1), (2, 1, 2);
    INSERT INTO film_category VALUES (1, 1), (2, 1);
    INSERT INTO payment (payment_id, rental_id, amount) VALUES (1, 1, 2.5), (2, 2, 3);
  )";
  auto source = open_file("rental_source", rental + rows);
  auto target = open_file("rental_target", drifted + rows);
  auto first = compare(source, target);
  ASSERT_TRUE(first) << first.error();
  // A lower bound, because one drift can give more than one item, such as a changed column
  // together with its changed table.
  EXPECT_GE(item_names(*first).size(), 15u) << first->dump(1);
  run_every_statement(target, *first, sql::Dialect::Sqlite);
  if (HasFatalFailure()) return;
  auto second = compare(source, target);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{}) << second->dump(1);
  const auto source_db = dir.path() / "rental_source.db";
  const auto target_db = dir.path() / "rental_target.db";
  EXPECT_EQ(schema_as_read(target_db), schema_as_read(source_db));
  // Alpha's length of 90 gives 1.5 hours when divided by 60.0 but 1 when divided by 60, so the
  // drifted expression would show. The new rental fires the trigger and takes rental_log from 2
  // rows to 3. Delta must get film_id 4: had the counter been lost when film was changed, SQLite
  // would go by the highest key left, 2, and give out Gamma's 3 again. The table rental is only
  // counted, because rented_at holds the time of each file's own insert.
  const std::string probe =
      "SELECT count(*) FROM film; SELECT count(*) FROM rental; SELECT count(*) FROM payment; "
      "SELECT * FROM customer_list; SELECT title, length_hours FROM film ORDER BY film_id; "
      "INSERT INTO rental (rental_id, customer_id, film_id) VALUES (3, 1, 1); "
      "SELECT count(*) FROM rental_log; INSERT INTO film (title) VALUES ('Delta'); "
      "SELECT film_id FROM film WHERE title = 'Delta';";
  EXPECT_EQ(test_support::sqlite3_printed(target_db, probe),
            test_support::sqlite3_printed(source_db, probe));
}

}  // namespace
}  // namespace marovent
