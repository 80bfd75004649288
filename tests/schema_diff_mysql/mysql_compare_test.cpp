/*
 * Checks schema comparison against a live MariaDB server. The round trip tests build a source and
 * a target database, compare them, run the generated statements on the target through the app and
 * compare again, expecting no differences beyond those deliberately left alone. Several also ask
 * the server itself, through SHOW INDEX, SHOW CREATE TABLE and information_schema, so that the
 * comparison code is not its own only judge. One test looks at the captured snapshot directly.
 * Setup scripts go through run, on a session apart from the app's connections.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../mysql/mysql_server.hpp"
#include "../support/schema_diff_app.hpp"
#include "db/schema/compare/capture.hpp"
#include "drivers/mysql/conn.hpp"

namespace marovent {
namespace {

using testing_env::MySqlServer;

// Databases of this test process's own: the round trip changes them.
std::string database(const std::string& suffix) {
  // For example, suffix a in process 4711 gives marovent_sd_a_4711. Letters, digits and
  // underscores alone let the scripts use the name without quoting it.
  return fmt::format("marovent_sd_{}_{}", suffix, getpid());
}

// Runs a script of several statements on a session of its own.
void run(const std::string& sql) {
  MySqlServer my;
  MYSQL* m = mysql_init(nullptr);
  // CLIENT_MULTI_STATEMENTS lets one mysql_query carry a whole script. A failed ASSERT leaves only
  // this function, not the test that called it, so tests check HasFatalFailure after calling run.
  ASSERT_TRUE(mysql_real_connect(m, "127.0.0.1", my.user.c_str(), my.password.c_str(), nullptr,
                                 my.port, nullptr, CLIENT_MULTI_STATEMENTS))
      << mysql_error(m);
  ASSERT_EQ(mysql_query(m, sql.c_str()), 0) << mysql_error(m);
  int next = 0;
  // Each result has to be taken before the next can be asked for. A statement without rows gives
  // no result set, so a null from mysql_store_result is an error only when mysql_errno says so.
  // mysql_next_result returns 0 while there is more, -1 at the end and a positive number on an
  // error.
  do {
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    ASSERT_EQ(mysql_errno(m), 0u) << mysql_error(m) << " in " << sql;
  } while ((next = mysql_next_result(m)) == 0);
  // A statement after the first that fails ends the results with its error.
  ASSERT_EQ(next, -1) << mysql_error(m) << " in " << sql;
  mysql_close(m);
}

// SHOW INDEX of every table of `db`, a line per key part in name order (the server lists them
// in the order they were made), without the database's name.
std::string show_indexes(const std::string& db) {
  MySqlServer my;
  auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
  // Errors are returned as the text itself, so they show up in the failure message of the
  // comparison that called this.
  if (!session) return session.error();
  MYSQL* m = session->get();
  std::vector<std::string> lines;
  // These are the tables the index test expects in both databases once the statements have run. If
  // one is missing, the server's message replaces the whole answer.
  for (const std::string table : {"genre", "track", "review"}) {
    const auto sql = fmt::format("SHOW INDEX FROM `{}` IN `{}`", table, db);
    if (mysql_query(m, sql.c_str()) != 0) return mysql_error(m);
    MYSQL_RES* res = mysql_store_result(m);
    // Table, Non_unique, Key_name, Seq_in_index, Column_name, Collation, Sub_part, Index_type,
    // Index_comment; Cardinality and the rest tell nothing of the definition.
    for (MYSQL_ROW row; (row = mysql_fetch_row(res));) {
      std::string line;
      // The numbers are positions in the row of SHOW INDEX, matching the names above in order; 6
      // is Cardinality and is skipped. An empty cell still adds its space, so a line without an
      // index comment ends in two spaces.
      for (int column : {0, 1, 2, 3, 4, 5, 7, 10, 12})
        line += std::string(row[column] ? row[column] : "NULL") + " ";
      lines.push_back(line);
    }
    mysql_free_result(res);
  }
  // Table, key name and position in the key come early in each line, so the sorted text does not
  // depend on the order in which the indexes were created.
  std::sort(lines.begin(), lines.end());
  return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string scalar(const std::string& sql) {
  MySqlServer my;
  auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
  // and an empty string is returned below.
  EXPECT_TRUE(session);
  return session ? testing_env::mysql_scalar(session->get(), sql) : "";
}

// Every row `sql` gives, each as its cells joined with "|", NULL written so.
std::vector<std::string> rows(const std::string& sql) {
  MySqlServer my;
  auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
  // A failed connection or query becomes the one row returned, so an equality check prints the
  // server's message instead of an empty list.
  if (!session) return {session.error()};
  MYSQL* m = session->get();
  if (mysql_query(m, sql.c_str()) != 0) return {mysql_error(m)};
  MYSQL_RES* res = mysql_store_result(m);
  std::vector<std::string> out;
  const unsigned n = mysql_num_fields(res);
  for (MYSQL_ROW row; (row = mysql_fetch_row(res));) {
    std::string line;
    for (unsigned i = 0; i < n; ++i) line += std::string(i ? "|" : "") + (row[i] ? row[i] : "NULL");
    out.push_back(line);
  }
  mysql_free_result(res);
  return out;
}

// What the server says of one table: SHOW CREATE TABLE (without the counter AUTO_INCREMENT=n,
// which is data), the table's row of information_schema.tables and its columns' rows.
std::string server_picture(const std::string& db, const std::string& table) {
  // The one row is the table's name, a "|" and the CREATE text. The database's name is not part of
  // it, which lets the pictures of two databases be compared.
  auto create = rows(fmt::format("SHOW CREATE TABLE `{}`.`{}`", db, table));
  std::string text = create.empty() ? "" : create[0];
  // Erases from the space before the option up to the next space or line end: "ENGINE=InnoDB
  // AUTO_INCREMENT=5 COMMENT='x'" becomes "ENGINE=InnoDB COMMENT='x'". The search starts at at + 1
  // to step over the option's own leading space. A column's AUTO_INCREMENT attribute has no equals
  // sign after it, so it stays in the picture.
  if (auto at = text.find(" AUTO_INCREMENT="); at != std::string::npos)
    text.erase(at, text.find_first_of(" \n", at + 1) - at);
  const auto where = fmt::format("WHERE table_schema = '{}' AND table_name = '{}'", db, table);
  // Table properties such as engine, collation and create options are read separately from the
  // CREATE text, so a property shown in just one of the two places still counts.
  const auto table_row = rows(
      "SELECT table_type, engine, table_collation, table_comment, create_options FROM "
      "information_schema.tables " +
      where);
  // ordinal_position is among the cells as well as the sort key, so a column in the wrong place
  // makes the pictures differ.
  const auto columns = rows(
      "SELECT column_name, ordinal_position, column_type, is_nullable, column_default, extra, "
      "character_set_name, collation_name, generation_expression, column_comment FROM "
      "information_schema.columns " +
      where + " ORDER BY ordinal_position");
  return fmt::format("{}\n{}\n{}", text, fmt::join(table_row, "\n"), fmt::join(columns, "\n"));
}

// Holds two databases shared by the tests that call compare: a is the source and b the target. The
// tests with other schemas make and drop databases of their own, so they do not depend on what the
// round trip leaves in b.
class MySqlCompare : public SchemaDiffAppTest {
 protected:
  // Runs once for the whole suite. Database b lacks orders, user_emails, ticket_seq, users.note,
  // two indexes and the CHECK of score, and it differs in the nullability of touched and the body
  // of counted. It also has users.gone and leftover, which a does not, so bringing b in line with
  // a needs both additions and removals.
  static void SetUpTestSuite() {
    run(fmt::format(R"(
      DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}; USE {0};
      CREATE TABLE users (
        id INT NOT NULL AUTO_INCREMENT COMMENT 'the key',
        email VARCHAR(100) COLLATE utf8mb4_bin NOT NULL,
        nick VARCHAR(20) NOT NULL DEFAULT '' COMMENT 'it''s a nick',
        note VARCHAR(50) DEFAULT 'x''; DROP TABLE users; --',
        touched TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP COMMENT 'stamp',
        score INT DEFAULT 5 CHECK (score >= 0),
        PRIMARY KEY (id),
        CONSTRAINT users_email_uq UNIQUE (email),
        KEY users_nick_ix (nick, id)
      );
      CREATE TABLE orders (
        id INT PRIMARY KEY, user_id INT, b INT, a INT,
        CONSTRAINT orders_user_fk FOREIGN KEY (user_id) REFERENCES users (id) ON DELETE CASCADE,
        CONSTRAINT orders_ba_uq UNIQUE (b, a),
        CONSTRAINT orders_pos CHECK (a > 0)
      );
      CREATE VIEW user_emails AS SELECT email FROM users;
      CREATE VIEW counted AS SELECT COUNT(*) AS n FROM orders;
      CREATE SEQUENCE ticket_seq;

      DROP DATABASE IF EXISTS {1}; CREATE DATABASE {1}; USE {1};
      CREATE TABLE users (
        id INT NOT NULL AUTO_INCREMENT COMMENT 'the key',
        email VARCHAR(100) COLLATE utf8mb4_bin NOT NULL,
        nick VARCHAR(20) NOT NULL DEFAULT '' COMMENT 'it''s a nick',
        touched TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP COMMENT 'stamp',
        score INT NULL DEFAULT 5,
        gone INT,
        PRIMARY KEY (id)
      );
      CREATE TABLE leftover (id INT);
      CREATE VIEW counted AS SELECT 1 AS n;
    )",
                    database("a"), database("b")));
  }
  // IF EXISTS lets this succeed even when the setup stopped before making both databases.
  static void TearDownTestSuite() {
    run(fmt::format("DROP DATABASE IF EXISTS {}; DROP DATABASE IF EXISTS {}", database("a"),
                    database("b")));
  }

  // The same server can be opened under either db_type, which is how a test gets a mariadb and a
  // mysql side from one server. The string returned is the connection id the later calls take.
  std::string open(const std::string& name, const std::string& db_type) {
    MySqlServer my;
    Json config{{"db_type", db_type},  {"host", my.host},         {"port", my.port},
                {"username", my.user}, {"password", my.password}, {"database", my.database}};
    return save_and_connect(name, config);
  }
  // The direction is fixed: the statements that come back change database b so that it becomes
  // like a.
  Result<Json> compare(const std::string& source, const std::string& target) {
    return compare_schemas(source, database("a"), target, database("b"));
  }
};

// Looks at the snapshot before any comparison is made from it, and only reads database a, so it
// can run before or after the round trip.
TEST_F(MySqlCompare, CaptureSeparatesViewsKeysAndIndexes) {
  MySqlServer my;
  auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
  ASSERT_TRUE(session) << session.error();
  auto s = db::schema_diff::capture_mysql(session->get(), "mariadb", database("a"));
  ASSERT_TRUE(s) << s.error();
  Strings tables;
  for (const auto& t : s->tables) tables.push_back(t.name);
  // The order is part of the expectation, since tables[0] and tables[1] are read below as orders
  // and users. The sequence ticket_seq must not turn up among the tables. The views are sorted
  // first because their captured order is not being tested.
  EXPECT_EQ(tables, (Strings{"orders", "users"}));
  Strings views;
  for (const auto& v : s->views) views.push_back(v.name);
  std::sort(views.begin(), views.end());
  EXPECT_EQ(views, (Strings{"counted", "user_emails"}));
  const auto& orders = s->tables[0];
  // A unique constraint is its index, with all the index says.
  EXPECT_TRUE(orders.unique_constraints.empty());
  // The server makes an index of its own for orders_user_fk on user_id. It must be left out, as
  // must the primary key, which leaves orders_ba_uq alone.
  ASSERT_EQ(orders.indexes.size(), 1u);
  EXPECT_TRUE(orders.indexes[0].unique);
  // The constraint is declared on (b, a), while the table has b before a as well as a different
  // set of columns around them; what counts is the order within the key.
  EXPECT_EQ(orders.indexes[0].columns, (Strings{"b", "a"}));
  EXPECT_EQ(
      orders.indexes[0].definition,
      fmt::format("CREATE UNIQUE INDEX `orders_ba_uq` ON `{}`.`orders` (`b`, `a`)", database("a")));
  ASSERT_EQ(orders.check_constraints.size(), 1u);
  // The condition was written as a > 0. The snapshot holds the server's own spelling, with the
  // name quoted and without the surrounding parentheses.
  EXPECT_EQ(orders.check_constraints[0].definition, "`a` > 0");
  ASSERT_EQ(orders.foreign_keys.size(), 1u);
  EXPECT_EQ(orders.foreign_keys[0].on_delete, "CASCADE");
  // An empty ref_schema stands for a parent in the same database, so the source database's name
  // does not travel with the key.
  EXPECT_EQ(orders.foreign_keys[0].ref_schema, "");
  const auto& users = s->tables[1];
  EXPECT_EQ(users.primary_key, (Strings{"id"}));
  ASSERT_EQ(users.indexes.size(), 2u);  // users_email_uq, users_nick_ix; no foreign key's own
  EXPECT_EQ(users.indexes[1].columns, (Strings{"nick", "id"}));
  EXPECT_EQ(
      users.indexes[1].definition,
      fmt::format("CREATE INDEX `users_nick_ix` ON `{}`.`users` (`nick`, `id`)", database("a")));
  // Defaults are kept as SQL expressions, not as plain values: DEFAULT '' is captured as two quote
  // characters, which keeps it apart from a column without a default. The comment on the next line
  // is a plain value, so its quote is not doubled.
  EXPECT_EQ(users.columns[2].default_value, "''");
  EXPECT_EQ(users.columns[2].comment, "it's a nick");
  EXPECT_EQ(users.columns[3].default_value, "'x''; DROP TABLE users; --'");
  EXPECT_EQ(users.columns[0].extra, "auto_increment");
  EXPECT_EQ(users.columns[1].collation, "utf8mb4_bin");
  EXPECT_FALSE(users.columns[5].default_value == std::nullopt);
  // A CHECK written with its column is the column's, as MODIFY COLUMN must restate it.
  EXPECT_TRUE(users.check_constraints.empty());
  // The column's condition is found in the column itself, while orders_pos above, declared as a
  // table constraint, is found in check_constraints.
  EXPECT_EQ(users.columns[5].check, "`score` >= 0");
}

// The source is opened as mariadb and the target as mysql, so the comparison crosses the two names
// while both reach the same server. Changes that are not destructive are applied, and only the
// removals should be left.
TEST_F(MySqlCompare, MariaDbAgainstMySqlAndRoundTrip) {
  auto a = open("a", "mariadb");
  auto b = open("b", "mysql");
  auto first = compare(a, b);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["source_label"], database("a") + " (mariadb) · " + a);
  for (const auto& item : (*first)["items"]) {
    // Skipping these keeps users.gone and leftover in the target, which makes the list expected
    // after the second comparison exact.
    if (item["destructive"].get<bool>()) continue;
    for (const auto& statement : item["sync_sql"]) {
      // The statement goes through the app's own execute_change, in the order in which the
      // comparison listed it, so a statement that depends on a later one fails here.
      auto ran = call(
          "execute_change",
          {{"connectionId", b}, {"change", {{"type", "ddl"}, {"id", "d"}, {"sql", statement}}}});
      ASSERT_TRUE(ran) << statement << ": " << ran.error();
    }
  }
  auto second = compare(a, b);
  ASSERT_TRUE(second) << second.error();
  Strings left;
  for (const auto& item : (*second)["items"]) {
    EXPECT_TRUE(item["destructive"].get<bool>()) << item.dump();
    left.push_back(item["object_type"].get<std::string>() + " " + item["name"].get<std::string>() +
                   " " + item["kind"].get<std::string>());
  }
  // A column is named with its table, as users.gone, and a table by its name alone. Anything else
  // in the list is a difference that the statements above did not settle.
  EXPECT_EQ(left, (Strings{"column users.gone removed", "table leftover removed"}));
  // A default holding a quote and a semicolon arrived as the one string it is.
  EXPECT_EQ(scalar(fmt::format("SELECT column_default FROM information_schema.columns WHERE "
                               "table_schema = '{}' AND table_name = 'users' AND column_name = "
                               "'note'",
                               database("b"))),
            "'x''; DROP TABLE users; --'");
  // The nullability change restated the whole column.
  EXPECT_EQ(scalar(fmt::format("SELECT concat_ws('|', is_nullable, column_default, extra, "
                               "column_comment) FROM information_schema.columns WHERE "
                               "table_schema = '{}' AND table_name = 'users' AND column_name = "
                               "'touched'",
                               database("b"))),
            "NO|current_timestamp()|on update current_timestamp()|stamp");
  // Nothing of the target reads the source's database.
  EXPECT_EQ(scalar(fmt::format("SELECT count(*) FROM information_schema.views WHERE "
                               "table_schema = '{}' AND view_definition LIKE '%{}%'",
                               database("b"), database("a"))),
            "0");
}

// Every index form MariaDB has, a serial and a view over a column whose type changes, a check
// on a column that goes, tables that go whose keys reference one another (round a cycle too):
// compared, every statement run (destructive ones too), compared again. Nothing is left, and
// SHOW INDEX says the same of both databases.
TEST_F(MySqlCompare, EveryIndexFormRoundTripsAndShowIndexAgrees) {
  const auto source = database("ix_a");
  const auto target = database("ix_b");
  // Each index of genre has the same name on both sides but another form. The table review exists
  // in the source alone, and its SERIAL brings a unique index beside the primary key. The tables
  // gone_artist and gone_record reference each other, so neither can be dropped while both keys
  // stand; the second key is added by ALTER because its parent does not exist yet when gone_artist
  // is created.
  run(fmt::format(R"(
    DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}; USE {0};
    CREATE TABLE genre (genre_id INT PRIMARY KEY, FirstName VARCHAR(40), LastName VARCHAR(40),
      total INT, body TEXT,
      KEY genre_first_prefix (FirstName(10)), KEY genre_total_desc (total DESC),
      FULLTEXT KEY genre_body_ft (body), KEY genre_names (LastName, FirstName(5) DESC),
      KEY genre_total_note (total) COMMENT 'it''s the total');
    CREATE TABLE track (track_id INT PRIMARY KEY, genre_id INT, milliseconds BIGINT,
      CONSTRAINT track_genre_fk FOREIGN KEY (genre_id) REFERENCES genre (genre_id)
        ON DELETE CASCADE);
    CREATE VIEW long_tracks AS SELECT track_id, milliseconds FROM track WHERE milliseconds > 300000;
    CREATE TABLE review (review_id SERIAL PRIMARY KEY, track_id INT, body TEXT,
      KEY review_body_prefix (body(30)));

    DROP DATABASE IF EXISTS {1}; CREATE DATABASE {1}; USE {1};
    CREATE TABLE genre (genre_id INT PRIMARY KEY, FirstName VARCHAR(40), LastName VARCHAR(40),
      total INT, body TEXT,
      KEY genre_first_prefix (FirstName), KEY genre_total_desc (total),
      KEY genre_body_ft (body(20)), KEY genre_names (LastName, FirstName),
      KEY genre_total_note (total));
    CREATE TABLE track (track_id INT PRIMARY KEY, genre_id INT, milliseconds INT, rating INT,
      CONSTRAINT track_rating_range CHECK (rating BETWEEN 1 AND 5),
      CONSTRAINT track_genre_fk FOREIGN KEY (genre_id) REFERENCES genre (genre_id));
    CREATE VIEW long_tracks AS SELECT track_id, milliseconds FROM track WHERE milliseconds > 300000;
    CREATE TABLE gone_label (label_id INT PRIMARY KEY);
    CREATE TABLE gone_artist (artist_id INT PRIMARY KEY, best_record INT);
    CREATE TABLE gone_record (record_id INT PRIMARY KEY, artist_id INT, label_id INT,
      CONSTRAINT gone_record_artist FOREIGN KEY (artist_id) REFERENCES gone_artist (artist_id),
      CONSTRAINT gone_record_label FOREIGN KEY (label_id) REFERENCES gone_label (label_id));
    ALTER TABLE gone_artist ADD CONSTRAINT gone_artist_best
      FOREIGN KEY (best_record) REFERENCES gone_record (record_id);
  )",
                  source, target));
  if (HasFatalFailure()) return;
  auto id = open("maria", "mariadb");
  // One connection serves both sides here, so the database name alone tells source from target.
  auto first = compare_schemas(id, source, id, target);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(item_names(*first).size(), 14u) << first->dump(1);
  run_every_statement(id, *first, sql::Dialect::MySql);
  if (HasFatalFailure()) return;
  auto second = compare_schemas(id, source, id, target);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{});
  // The server's own listing covers details that an empty second comparison would not reveal if
  // the capture did not read them, such as prefix lengths or the direction of a key part.
  EXPECT_EQ(show_indexes(target), show_indexes(source));
  // Read in order: table genre, not unique, key name, first part, column FirstName, ascending,
  // prefix of 10, BTREE, no comment. This shows that the two equal texts above are real listings
  // and not the same error twice. A line break can be expected at the end because the lines of
  // review and track sort after those of genre.
  EXPECT_NE(show_indexes(target).find("genre 1 genre_first_prefix 1 FirstName A 10 BTREE  \n"),
            std::string::npos)
      << show_indexes(target);
  // The fixture's teardown drops only a and b, so a test with other databases drops them itself.
  run(fmt::format("DROP DATABASE IF EXISTS {}; DROP DATABASE IF EXISTS {}", source, target));
}

// A table versioned by period columns of its own.
constexpr const char* kPeriodVersioned =
    "(id INT PRIMARY KEY, a INT, rs TIMESTAMP(6) GENERATED ALWAYS AS ROW START INVISIBLE, re "
    "TIMESTAMP(6) GENERATED ALWAYS AS ROW END INVISIBLE, PERIOD FOR SYSTEM_TIME (rs, re)) WITH "
    "SYSTEM VERSIONING";

// One table a pair, the source's and the target's differing in one property each: compared,
// every statement run, and then the server describes each target table as the source's, and
// a second comparison finds nothing.
TEST_F(MySqlCompare, EachPropertyIsComparedAndItsStatementsMakeTheSource) {
  // The source and target fields hold what follows the table's name in CREATE TABLE. An empty
  // target means that the table does not exist there and has to be created.
  struct Pair {
    std::string table, source, target;
  };
  // Some rows test what must survive a change and not just the change: p_check_kept widens a
  // column that has a CHECK, and p_unversioned_kept alters one that is WITHOUT SYSTEM VERSIONING.
  // In p_generated_plain the column z stands after g, so g has to end up in its old place. To add
  // a row, give it a table name not used yet, since all the pairs share the same two databases.
  const Pair pairs[] = {
      {"p_charset", "(c VARCHAR(10) CHARACTER SET latin1)",
       "(c VARCHAR(10) CHARACTER SET utf8mb4)"},
      {"p_collation", "(c VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)",
       "(c VARCHAR(10) CHARACTER SET utf8mb4)"},
      {"p_order", "(a INT, b INT, c INT)", "(b INT, c INT, a INT)"},
      {"p_order_added", "(a INT, n INT, b INT)", "(b INT, a INT)"},
      {"p_invisible", "(a INT, b INT INVISIBLE)", "(a INT, b INT)"},
      {"p_on_update",
       "(ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)",
       "(ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)"},
      {"p_default_on_update",
       "(ts TIMESTAMP NOT NULL DEFAULT '2000-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP)",
       "(ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)"},
      {"p_type_default_on_update",
       "(ts DATETIME(3) NOT NULL DEFAULT '2000-01-01' ON UPDATE CURRENT_TIMESTAMP(3))",
       "(ts DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)"},
      {"p_generated_expression", "(a INT, g INT AS (a + 1) VIRTUAL)",
       "(a INT, g INT AS (a + 2) VIRTUAL)"},
      {"p_generated_kind", "(a INT, g INT AS (a + 1) STORED)", "(a INT, g INT AS (a + 1) VIRTUAL)"},
      {"p_generated_plain", "(a INT, g INT AS (a * 2) VIRTUAL, z INT)", "(a INT, g INT, z INT)"},
      {"p_column_comment", "(a INT COMMENT 'it''s a')", "(a INT)"},
      {"p_column_check", "(a INT CHECK (a > 1))", "(a INT CHECK (a > 0))"},
      {"p_check_kept", "(a BIGINT CHECK (a > 0))", "(a INT CHECK (a > 0))"},
      {"p_table_comment", "(a INT) COMMENT='the table'", "(a INT)"},
      {"p_engine", "(a INT) ENGINE=Aria", "(a INT) ENGINE=InnoDB"},
      {"p_table_charset", "(a VARCHAR(5) CHARACTER SET utf8mb4) DEFAULT CHARSET=latin1",
       "(a VARCHAR(5)) DEFAULT CHARSET=utf8mb4"},
      {"p_ignored_index", "(a INT, KEY p_ia (a) IGNORED)", "(a INT, KEY p_ia (a))"},
      {"p_used_index", "(a INT, KEY p_ua (a))", "(a INT, KEY p_ua (a) IGNORED)"},
      {"p_unique_prefix", "(e VARCHAR(20), UNIQUE KEY p_ue (e(10)) COMMENT 'c')",
       "(e VARCHAR(20), UNIQUE KEY p_ue (e))"},
      {"p_versioned", "(id INT PRIMARY KEY, a INT) WITH SYSTEM VERSIONING",
       "(id INT PRIMARY KEY, a INT)"},
      {"p_unversioned", "(id INT PRIMARY KEY, a INT)",
       "(id INT PRIMARY KEY, a INT) WITH SYSTEM VERSIONING"},
      {"p_unversioned_column",
       "(id INT PRIMARY KEY, a INT WITHOUT SYSTEM VERSIONING) WITH SYSTEM VERSIONING",
       "(id INT PRIMARY KEY, a INT) WITH SYSTEM VERSIONING"},
      {"p_unversioned_kept",
       "(id INT PRIMARY KEY, a BIGINT NULL WITHOUT SYSTEM VERSIONING) WITH SYSTEM VERSIONING",
       "(id INT PRIMARY KEY, a BIGINT NOT NULL WITHOUT SYSTEM VERSIONING) WITH SYSTEM VERSIONING"},
      {"p_versioned_column", "(id INT PRIMARY KEY, a BIGINT) WITH SYSTEM VERSIONING",
       "(id INT PRIMARY KEY, a INT) WITH SYSTEM VERSIONING"},
      {"p_period_added", kPeriodVersioned, "(id INT PRIMARY KEY, a INT)"},
      {"p_period_removed", "(id INT PRIMARY KEY, a INT)", kPeriodVersioned},
      {"p_period_created", kPeriodVersioned, ""},
      {"p_auto_increment", "(id INT AUTO_INCREMENT PRIMARY KEY)", "(id INT PRIMARY KEY)"},
      {"p_primary_key", "(id INT, k INT, PRIMARY KEY (id, k))",
       "(id INT, k INT, PRIMARY KEY (id))"},
      {"p_added",
       "(id INT PRIMARY KEY, a INT, g INT AS (a + 1) STORED INVISIBLE, c VARCHAR(3) CHARACTER "
       "SET latin1 COMMENT 'c') ENGINE=Aria DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin "
       "COMMENT='added' WITH SYSTEM VERSIONING",
       ""},
  };
  const auto source = database("pp_a");
  const auto target = database("pp_b");
  // Both databases are made first and each table is written with its database's name, so the
  // script needs no USE and the pairs can follow in any order.
  std::string script = fmt::format(
      "DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}; DROP DATABASE IF EXISTS {1}; CREATE "
      "DATABASE {1};",
      source, target);
  auto create = [](const std::string& db, const std::string& table, const std::string& body) {
    // An empty body adds nothing to the script, which leaves that table out of that database.
    return body.empty() ? "" : fmt::format(" CREATE TABLE `{}`.`{}` {};", db, table, body);
  };
  for (const auto& p : pairs)
    script += create(source, p.table, p.source) + create(target, p.table, p.target);
  run(script);
  if (HasFatalFailure()) return;
  auto id = open("pairs", "mariadb");
  auto first = compare_schemas(id, source, id, target);
  ASSERT_TRUE(first) << first.error();
  // Checked before any statement runs, so a property that the comparison overlooks is reported
  // under its own table's name.
  for (const auto& p : pairs) EXPECT_TRUE(reports_table(*first, p.table)) << p.table;
  // Whether the optimizer may use an index is switched in place.
  for (const auto& item : (*first)["items"])
    if (item["name"] == "p_ignored_index.p_ia" || item["name"] == "p_used_index.p_ua") {
      EXPECT_FALSE(item["destructive"].get<bool>()) << item.dump();
    }
  run_every_statement(id, *first, sql::Dialect::MySql);
  if (HasFatalFailure()) return;
  // The server describes both tables without the comparison code taking part. A property missing
  // from the snapshot would leave the second comparison empty, yet it would still show here if the
  // picture covers it.
  for (const auto& p : pairs)
    EXPECT_EQ(server_picture(target, p.table), server_picture(source, p.table)) << p.table;
  auto second = compare_schemas(id, source, id, target);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{}) << second->dump(1);
  run(fmt::format("DROP DATABASE IF EXISTS {}; DROP DATABASE IF EXISTS {}", source, target));
}

// A default changed next to ON UPDATE, alone and with the type, and the nullability of a
// column with its own CHECK: the items that are not destructive, run alone, keep ON UPDATE and
// the CHECK.
TEST_F(MySqlCompare, NoSafeItemTakesOnUpdateAway) {
  // In t, a differs in its default alone, b in type and default together, and c in nullability
  // beside a CHECK that is the same on both sides.
  const auto source = database("ou_a");
  const auto target = database("ou_b");
  run(fmt::format(R"(
    DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0};
    CREATE TABLE {0}.t (id INT PRIMARY KEY,
      a TIMESTAMP NOT NULL DEFAULT '2001-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP,
      b DATETIME(2) NULL DEFAULT NULL ON UPDATE CURRENT_TIMESTAMP(2),
      c INT NOT NULL CHECK (c > 0));
    DROP DATABASE IF EXISTS {1}; CREATE DATABASE {1};
    CREATE TABLE {1}.t (id INT PRIMARY KEY,
      a TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
      b DATETIME NULL DEFAULT '2001-01-01' ON UPDATE CURRENT_TIMESTAMP,
      c INT NULL CHECK (c > 0));
  )",
                  source, target));
  if (HasFatalFailure()) return;
  auto id = open("on_update", "mariadb");
  auto first = compare_schemas(id, source, id, target);
  ASSERT_TRUE(first) << first.error();
  // With no items the loop below would run nothing and its checks would pass unseen.
  ASSERT_FALSE((*first)["items"].empty());
  int n = 0;
  for (const auto& item : (*first)["items"]) {
    if (item["destructive"].get<bool>()) continue;
    for (const auto& statement : item["sync_sql"]) {
      const auto text = statement.get<std::string>();
      // ALTER COLUMN ... SET DEFAULT names the default without ON UPDATE. The statements have to
      // restate the column whole, so this form must not appear for any of them.
      EXPECT_EQ(text.find("SET DEFAULT"), std::string::npos) << text;
      auto ran = call("execute_change",
                      {{"connectionId", id},
                       {"change", {{"type", "ddl"}, {"id", std::to_string(++n)}, {"sql", text}}}});
      ASSERT_TRUE(ran) << text << ": " << ran.error();
    }
  }
  // The precision has to follow the type: b becomes DATETIME(2), so its ON UPDATE must read
  // current_timestamp(2), while a has no precision and shows empty parentheses.
  EXPECT_EQ(rows(fmt::format("SELECT column_name, extra FROM information_schema.columns WHERE "
                             "table_schema = '{}' AND table_name = 't' AND column_name IN "
                             "('a', 'b') ORDER BY column_name",
                             target)),
            (Strings{"a|on update current_timestamp()", "b|on update current_timestamp(2)"}));
  // The query above reads only a and b; this one also covers c with its CHECK and its nullability.
  // Since destructive items were skipped, it also shows that none of these changes depends on one.
  EXPECT_EQ(server_picture(target, "t"), server_picture(source, "t"));
  run(fmt::format("DROP DATABASE IF EXISTS {}; DROP DATABASE IF EXISTS {}", source, target));
}

// A shop as the field's sample databases have it, every column clause, a trigger and a
// system-versioned table, and fifteen alterations on the target: after every statement runs,
// SHOW CREATE TABLE of every table says the same of both databases.
TEST_F(MySqlCompare, AShopSchemaComesBackWhole) {
  const auto source = database("shop_a");
  const auto target = database("shop_b");
  // Both databases start from this one text, so the drift alone makes them differ. A parent table
  // comes before the tables that reference it: customer, then orders, then order_line. The
  // generated columns depend on others, for example gross: a price of 10.00 at the default rate of
  // 19.00 gives 11.90, while the drifted expression would give 10.00.
  const std::string shop = R"(
    CREATE TABLE customer (
      customer_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
      email VARCHAR(120) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL COMMENT 'login',
      first_name VARCHAR(45) NOT NULL,
      last_name VARCHAR(45) NOT NULL,
      full_name VARCHAR(91) AS (CONCAT(first_name, ' ', last_name)) VIRTUAL,
      active TINYINT(1) NOT NULL DEFAULT 1,
      internal_note TEXT INVISIBLE,
      created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
      updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
      PRIMARY KEY (customer_id),
      UNIQUE KEY customer_email_uq (email),
      KEY customer_name_ix (last_name, first_name)
    ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci COMMENT='who buys';
    CREATE TABLE product (
      product_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
      sku CHAR(12) CHARACTER SET ascii NOT NULL,
      title VARCHAR(200) NOT NULL,
      price DECIMAL(10,2) NOT NULL DEFAULT 0.00,
      vat_rate DECIMAL(4,2) NOT NULL DEFAULT 19.00,
      gross DECIMAL(12,2) AS (ROUND(price * (1 + vat_rate / 100), 2)) STORED,
      PRIMARY KEY (product_id),
      KEY product_price_ix (price) IGNORED,
      CONSTRAINT product_price_positive CHECK (price >= 0)
    ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 WITH SYSTEM VERSIONING;
    CREATE TABLE orders (
      order_id INT UNSIGNED NOT NULL AUTO_INCREMENT,
      customer_id INT UNSIGNED NOT NULL,
      status ENUM('new','paid','shipped') NOT NULL DEFAULT 'new',
      placed_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
      changed_at TIMESTAMP NULL DEFAULT NULL ON UPDATE CURRENT_TIMESTAMP,
      PRIMARY KEY (order_id),
      KEY orders_customer_ix (customer_id),
      CONSTRAINT orders_customer_fk FOREIGN KEY (customer_id) REFERENCES customer (customer_id)
        ON DELETE CASCADE
    ) ENGINE=InnoDB COMMENT='orders';
    CREATE TABLE order_line (
      order_id INT UNSIGNED NOT NULL,
      line_no SMALLINT UNSIGNED NOT NULL,
      product_id INT UNSIGNED NOT NULL,
      quantity INT NOT NULL DEFAULT 1,
      PRIMARY KEY (order_id, line_no),
      CONSTRAINT order_line_order_fk FOREIGN KEY (order_id) REFERENCES orders (order_id)
    ) ENGINE=InnoDB;
    CREATE TABLE audit_log (
      id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
      what VARCHAR(50) NOT NULL,
      at TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3)
    ) ENGINE=Aria;
    CREATE TRIGGER orders_audit AFTER INSERT ON orders FOR EACH ROW
      INSERT INTO audit_log (what) VALUES ('order');
  )";
  // Fifteen alterations, as a schema drifts.
  const std::string drift = R"(
    ALTER TABLE customer MODIFY email VARCHAR(120) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci NOT NULL;
    ALTER TABLE customer MODIFY internal_note TEXT;
    ALTER TABLE customer MODIFY updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP;
    ALTER TABLE customer MODIFY last_name VARCHAR(45) NOT NULL AFTER active;
    ALTER TABLE customer DROP COLUMN full_name;
    ALTER TABLE customer COMMENT='';
    SET STATEMENT system_versioning_alter_history=KEEP FOR ALTER TABLE product MODIFY gross DECIMAL(12,2) AS (price) STORED;
    SET STATEMENT system_versioning_alter_history=KEEP FOR ALTER TABLE product ALTER INDEX product_price_ix NOT IGNORED;
    ALTER TABLE product DROP SYSTEM VERSIONING;
    ALTER TABLE orders MODIFY changed_at TIMESTAMP NULL DEFAULT '2001-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP;
    ALTER TABLE orders MODIFY status ENUM('new','paid') NOT NULL DEFAULT 'paid';
    ALTER TABLE orders COMMENT='all orders', ADD COLUMN gone INT;
    ALTER TABLE order_line MODIFY quantity INT NOT NULL DEFAULT 1 COMMENT 'pieces';
    ALTER TABLE audit_log ENGINE=InnoDB;
    ALTER TABLE audit_log DEFAULT CHARSET=latin1;
  )";
  // The shop goes into both databases as {2}, and the drift, {3}, into the second alone. Within
  // the drift, product is altered before its versioning is dropped; MariaDB by default refuses
  // such an ALTER on a versioned table, hence system_versioning_alter_history=KEEP. The character
  // set is named for both databases so that tables without a charset clause do not take the
  // server's default.
  run(
      fmt::format("DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0} CHARACTER SET utf8mb4; USE "
                  "{0}; {2} DROP DATABASE IF EXISTS {1}; CREATE DATABASE {1} CHARACTER SET "
                  "utf8mb4; USE {1}; {2} {3}",
                  source, target, shop, drift));
  if (HasFatalFailure()) return;
  const Strings tables{"audit_log", "customer", "order_line", "orders", "product"};
  auto id = open("shop", "mariadb");
  auto first = compare_schemas(id, source, id, target);
  ASSERT_TRUE(first) << first.error();
  // A lower bound and not an exact number, because one alteration can make several differences:
  // the one on orders changes the comment and adds the column gone.
  EXPECT_GE(item_names(*first).size(), 15u) << first->dump(1);
  run_every_statement(id, *first, sql::Dialect::MySql);
  if (HasFatalFailure()) return;
  auto second = compare_schemas(id, source, id, target);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(item_names(*second), Strings{}) << second->dump(1);
  // Tables are checked one at a time and named on failure. The trigger is outside this picture,
  // which reads only the table and its columns.
  for (const auto& t : tables) EXPECT_EQ(server_picture(target, t), server_picture(source, t)) << t;
  run(fmt::format("DROP DATABASE IF EXISTS {}; DROP DATABASE IF EXISTS {}", source, target));
}

}  // namespace
}  // namespace marovent
