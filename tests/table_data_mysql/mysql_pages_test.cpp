/*
 * Checks table pages, foreign-key previews, DDL, single-cell lookups and row edits against a live
 * MySQL-protocol server. The suite's setup fills one database through a raw client connection, and
 * before each test the app is connected to it under the id "my". Tests build a request with
 * args(), send it through page(), ok() or error(), and compare the JSON reply with literals or
 * with what the mariadb client prints. The tables are shared by the whole suite, so a test that
 * changes a row has to put it back. Positions in rows and columns follow the order of the CREATE
 * TABLE statements in the setup.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "../mysql/mysql_server.hpp"
#include "../support/cancelled_page.hpp"
#include "../support/live_app.hpp"
#include "../support/mariadb_cli.hpp"
#include "../support/pattern_filters.hpp"
#include "../support/uncounted_page.hpp"

namespace {

using marovent::Json;
using marovent::testing_env::MySqlServer;

// A database of this test process's own, filled once and dropped at the end.
class MySqlPages : public LiveAppTest {
 protected:
  // The process id stays the same for the whole run, so setup, tests and teardown agree on the
  // name, while test processes running side by side on one machine get different databases.
  static std::string database() { return fmt::format("marovent_td_{}", getpid()); }

  // Runs once, before the first test of the suite. The leading DROP clears a database left behind
  // by an earlier process that had the same id and did not reach its teardown.
  static void SetUpTestSuite() {
    // Only the first line goes through fmt::format. The raw string is appended afterwards, because
    // the braces of its JSON literals would otherwise be read as format fields.
    run(fmt::format("DROP DATABASE IF EXISTS `{0}`; CREATE DATABASE `{0}`; USE `{0}`;",
                    database()) +
        R"(
      CREATE TABLE cells (
        id INT PRIMARY KEY, t TINYINT, s SMALLINT, m MEDIUMINT, i INT, big BIGINT,
        ubig BIGINT UNSIGNED, b8 BIT(8), b64 BIT(64), y YEAR, d DECIMAL(10,2), f FLOAT,
        dbl DOUBLE, dt DATE, tm TIME, dtm DATETIME(3), ts TIMESTAMP NULL, c CHAR(3),
        v_null VARCHAR(10), v_quoted VARCHAR(10), v_num VARCHAR(10), txt TEXT,
        e ENUM('a','b'), st SET('x','y'), j JSON, bin VARBINARY(4), bl BLOB);
      INSERT INTO cells VALUES (1, -128, 32767, -8388608, 2147483647, 9223372036854775807,
        18446744073709551615, b'101', b'1111111111111111111111111111111111111111111111111111111111111111',
        2024, 12.50, 1.5, 0.1, '2024-01-02', '-12:34:56', '2024-01-02 03:04:05.678',
        '2024-05-06 07:08:09', 'ab', 'null', '"x"', '42', 'true', 'b', 'x,y',
        '{"b":1,"a":[1,2]}', X'FF41', X'616263');
      INSERT INTO cells (id, big) VALUES (2, -9007199254740991), (3, 9007199254740992);
      INSERT INTO cells (id) VALUES (4);
      CREATE TABLE with_id (code VARCHAR(5), id INT, status VARCHAR(10), `a b` INT);
      INSERT INTO with_id VALUES ('c', 3, 'open', 1), ('a', 1, 'open', 2), ('b', 2, 'closed', 3);
      CREATE TABLE no_id (name VARCHAR(5), code VARCHAR(5));
      INSERT INTO no_id VALUES ('x', 'b'), ('y', 'a'), ('z', 'c');
      CREATE TABLE `odd``name` (id INT PRIMARY KEY, note VARCHAR(5));
      INSERT INTO `odd``name` VALUES (7, 'seven');
      CREATE TABLE nul_values (id INT PRIMARY KEY, v VARCHAR(10));
      INSERT INTO nul_values VALUES (1, CONCAT('a', CHAR(0), 'b')), (2, 'a');
      CREATE TABLE patterns (id INT PRIMARY KEY, v VARCHAR(5));
      INSERT INTO patterns VALUES (1, 'a%b'), (2, 'a_b'), (3, CONCAT('a', CHAR(92), 'b')),
        (4, 'axb'), (5, 'ab');
      CREATE FUNCTION first_row_only(i INT) RETURNS INT NOT DETERMINISTIC
      BEGIN
        IF i > 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'read past the first row'; END IF;
        RETURN 1;
      END;
      CREATE TABLE numbered (id INT PRIMARY KEY, label VARCHAR(10));
      INSERT INTO numbered VALUES (1, 'one'), (2, 'two'), (3, 'three');
      CREATE VIEW slow_page AS SELECT SLEEP(60) AS nap, 1 AS n;
      CREATE TABLE hinted (id INT PRIMARY KEY, at DATETIME, k INT, a INT, b INT, t TEXT,
        KEY (k DESC), KEY (a, b), FULLTEXT (t));
      INSERT INTO hinted VALUES (1, NULL, 1, 1, 1, 'x'), (2, NULL, 2, 2, 2, 'y');
      ANALYZE TABLE hinted;
      CREATE VIEW hinted_view AS SELECT * FROM hinted;
      CREATE VIEW first_only AS SELECT id, label FROM numbered WHERE first_row_only(id) = 1;
      CREATE TABLE inv3 (audit INT INVISIBLE DEFAULT 0, id INT PRIMARY KEY, qty INT);
      INSERT INTO inv3 VALUES (1, 2), (2, 1), (3, 50);
      CREATE TABLE docs (id INT PRIMARY KEY, j JSON);
      INSERT INTO docs VALUES (1, '{"n": 12345678901234567890123, "p": 2.50, "b": 1, "a": [1, 2]}'),
        (2, '[1.10, -0, 3E+2]'), (3, '"text"');
      CREATE TABLE long_cells (id INT PRIMARY KEY, t LONGTEXT, j JSON, bl LONGBLOB);
      INSERT INTO long_cells VALUES (1, REPEAT('x', 100000),
        CONCAT('[', REPEAT('"abcdefgh",', 10000), '1]'), REPEAT('z', 40000)), (2, 's', '[1]', 'b');
    )");
  }
  static void TearDownTestSuite() { run(fmt::format("DROP DATABASE IF EXISTS `{}`", database())); }

  // Sends a whole script as one query over a connection of its own. The server splits the
  // statements, so the function body with its inner semicolons needs no DELIMITER, which is a
  // command of the client program and not SQL.
  static void run(const std::string& sql) {
    MySqlServer my;
    MYSQL* m = mysql_init(nullptr);
    // CLIENT_MULTI_STATEMENTS is needed below: without it the server takes a single statement per
    // query and rejects the script at its second one.
    unsigned port = my.port;
    ASSERT_TRUE(mysql_real_connect(m, "127.0.0.1", my.user.c_str(), my.password.c_str(), nullptr,
                                   port, nullptr, CLIENT_MULTI_STATEMENTS))
        << mysql_error(m);
    ASSERT_EQ(mysql_query(m, sql.c_str()), 0) << mysql_error(m);
    // Each statement leaves a result that must be fetched before the connection can go on. Most
    // have no rows, but ANALYZE TABLE returns a result set, which has to be stored and freed.
    do {
      if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
      // mysql_store_result gives null both for a statement without rows and for a failure, so the
      // error number is what tells the two apart.
      ASSERT_EQ(mysql_errno(m), 0u) << mysql_error(m);
    } while (mysql_next_result(m) == 0);
    mysql_close(m);
  }

  // Runs before each test. The id "my" given here is the one args() and the direct requests pass
  // as connectionId, so the two must stay the same.
  void SetUp() override {
    MySqlServer my;
    connect("my", {{"db_type", "mysql"},
                   {"host", my.host},
                   {"port", my.port},
                   {"username", my.user},
                   {"password", my.password},
                   {"database", database()}});
  }

  // Entries of extra are merged last, so they add to the three standard fields and would replace
  // one of the same name.
  Json args(const std::string& table, Json extra = Json::object()) {
    Json a = {{"connectionId", "my"}, {"schema", database()}, {"table", table}};
    a.update(extra);
    return a;
  }
  // For requests that should succeed. A test that expects a refusal passes the same args() to
  // error() instead.
  Json page(const std::string& table, Json extra = Json::object()) {
    return ok("get_table_data", args(table, std::move(extra)));
  }
  // The value is a string whatever the column's type is, so a filter on an INT column sends "1"
  // and not 1.
  static Json filter(const std::string& column, const std::string& op, const std::string& value) {
    return {{"id", "f"}, {"column", column}, {"operator", op}, {"value", value}};
  }
  // The order is passed on as written, which lets a test send "Desc" or a word that is no order at
  // all.
  static Json sort(const std::string& column, const std::string& order) {
    return {{"id", "s"}, {"column", column}, {"order", order}};
  }
};

// A cancel of the connection, or of the page's own run, kills a page while it runs, and the page
// is refused with the cancel's text; a cancel with nothing running says so.
TEST_F(MySqlPages, ACancelledPageIsRefusedAndACancelOfNothingSaysSo) {
  // Selecting from slow_page sleeps for 60 seconds, which leaves time for a cancel to arrive while
  // the page is still running. The runId is the name by which that one run can be cancelled.
  marovent::test_support::expect_pages_cancelled(
      [&](const std::string& name, const Json& a) { return call(name, a); }, "my",
      {args("slow_page", {{"runId", "page-1"}})});
  // After the cancels the same connection must still serve an ordinary page.
  EXPECT_EQ(page("numbered")["total_rows"], 3);
}

// Asked for, a page says what an unasked sort would cost: the columns that lead a BTREE index
// (not a FULLTEXT or later-column one), and the engine's row estimate; a view has neither.
TEST_F(MySqlPages, SortHintsNameTheIndexedColumnsAndTheEstimatedRows) {
  // In the hinted table, b is only the second column of KEY (a, b), t has only a FULLTEXT index
  // and "at" has none. That leaves a, id and k, where k counts although its index is descending.
  const Json asked{{"pageSize", 1}, {"sortHints", true}};
  auto hints = page("hinted", asked)["sort_hints"];
  EXPECT_EQ(hints["indexed_columns"], Json::parse(R"(["a", "id", "k"])"));
  // The expected number is read from the catalog and not written as 2, because TABLE_ROWS is an
  // estimate for InnoDB tables. The ANALYZE TABLE in the setup refreshes the statistics behind it.
  EXPECT_EQ(hints["estimated_rows"], std::stoll(marovent::test_support::mariadb_client(
                                         database(),
                                         "SELECT TABLE_ROWS FROM information_schema.TABLES WHERE "
                                         "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'hinted'")));
  EXPECT_EQ(page("hinted_view", asked)["sort_hints"],
            Json::parse(R"({"indexed_columns": [], "estimated_rows": null})"));
  // Without sortHints in the request the key is absent from the reply, not null.
  EXPECT_FALSE(page("hinted").contains("sort_hints"));
}

// Row 0 holds an extreme or awkward value for each type. Integers beyond 2^53 - 1 come as strings
// because a double cannot hold them all exactly, decimals come as text so that 12.50 keeps its
// zero, and the text 'null' stays a string and does not become a JSON null.
TEST_F(MySqlPages, EveryTypeArrivesAsItsValue) {
  auto reply = page("cells");
  ASSERT_EQ(reply["rows"].size(), 4u);
  Json named = Json::object();
  // Keys the first row by column name, so that a mismatch is reported with the name of the column
  // and not just its position.
  for (std::size_t i = 0; i < reply["columns"].size(); ++i)
    named[reply["columns"][i]["name"].get<std::string>()] = reply["rows"][0][i];
  // The raw string is parsed as JSON, so "\\xff41" stands for one backslash followed by xff41. The
  // bit value b'101' arrives as the number 5.
  EXPECT_EQ(named, Json::parse(R"({
    "id": 1, "t": -128, "s": 32767, "m": -8388608, "i": 2147483647,
    "big": "9223372036854775807", "ubig": "18446744073709551615", "b8": 5,
    "b64": "18446744073709551615", "y": 2024, "d": "12.50", "f": 1.5, "dbl": 0.1,
    "dt": "2024-01-02", "tm": "-12:34:56", "dtm": "2024-01-02 03:04:05.678",
    "ts": "2024-05-06 07:08:09", "c": "ab", "v_null": "null", "v_quoted": "\"x\"",
    "v_num": "42", "txt": "true", "e": "b", "st": "x,y", "j": "{\"b\":1,\"a\":[1,2]}",
    "bin": "\\xff41", "bl": "\\x616263"})"));
  EXPECT_EQ(reply["rows"][1][5], -9007199254740991);  // the last exact integers are numbers
  // Column 5 is big. This value is 2^53, one above the last integer sent as a number, so it
  // arrives as text.
  EXPECT_EQ(reply["rows"][2][5], "9007199254740992");
  // Row 4 was inserted with nothing but its id, so the loop starts at 1. The ts column is declared
  // NULL explicitly, since a plain TIMESTAMP may otherwise be NOT NULL and default to the current
  // time.
  Json nulls = reply["rows"][3];
  for (std::size_t i = 1; i < nulls.size(); ++i) EXPECT_EQ(nulls[i], nullptr) << i;
  EXPECT_EQ(reply["total_rows"], 4);
}

TEST_F(MySqlPages, OrderByIdElseTheFirstColumnAndAnyCaseOfDesc) {
  // The rows were inserted as c, a, b with ids 3, 1, 2, so finding a first and c last shows that
  // the page was sorted and not returned in insertion order.
  auto by_id = page("with_id");
  EXPECT_EQ(by_id["rows"][0][0], "a");
  EXPECT_EQ(by_id["rows"][2][0], "c");
  EXPECT_EQ(page("no_id")["rows"][0][0], "x");  // ordered by name, its first column
  // The codes are b, a, c in insertion order. "Desc" puts c first in spite of its capital letter,
  // while the unknown word "sideways" below falls back to ascending and puts a first.
  auto desc = page("no_id", {{"sorts", {sort("code", "Desc")}}});
  EXPECT_EQ(desc["rows"][0][1], "c");
  auto odd = page("no_id", {{"sorts", {sort("code", "sideways")}}});
  EXPECT_EQ(odd["rows"][0][1], "a");
}

TEST_F(MySqlPages, FiltersUseEveryRuleAndBindTheirValues) {
  // Two of the three rows are open. The total is 2 and not 3, so the count applies the filter just
  // as the page does.
  auto open = page("with_id", {{"filters", {filter("status", "eq", "open")}}});
  EXPECT_EQ(open["total_rows"], 2);
  EXPECT_EQ(open["rows"].size(), 2u);
  // The column name holds a space, so it works only when quoted. Of the values 1, 2 and 3, two are
  // greater than 1.
  EXPECT_EQ(page("with_id", {{"filters", {filter("a b", "gt", "1")}}})["total_rows"], 2);
  // An unknown operator is refused, not read as "eq".
  EXPECT_EQ(error("get_table_data", args("with_id", {{"filters", {filter("code", "like", "b")}}})),
            "unknown filter operator \"like\"");
  // The quotes in the value are plain characters to compare with. Spliced into the statement, the
  // text would end the literal and the OR would match all three rows, so a total of 0 shows that
  // it was bound.
  EXPECT_EQ(page("with_id", {{"filters", {filter("code", "eq", "b' OR '1'='1")}}})["total_rows"],
            0);
  // Pages are counted from 1. With three rows ordered by id and two to a page, page 2 holds just
  // the row with id 3.
  auto second = page("with_id", {{"page", 2}, {"pageSize", 2}});
  EXPECT_EQ(second["rows"].size(), 1u);
  EXPECT_EQ(second["rows"][0][1], 3);
  // A NUL is bound with the value's length and kept.
  EXPECT_EQ(
      page("nul_values", {{"filters", {filter("v", "eq", std::string("a\0b", 3))}}})["total_rows"],
      1);
  // An unknown column is reported in the server's own words, with its error number and SQLSTATE in
  // front.
  EXPECT_TRUE(error("get_table_data", args("with_id", {{"filters", {filter("nope", "eq", "1")}}}))
                  .starts_with("ERROR 1054 (42S22): Unknown column 'nope'"));
}

// The LIKE operators match the value as it is written, on every engine.
// A lookup of the first rows skips the count: the view pages without it and fails with it, so
// no count ran. The reply's total is null.
TEST_F(MySqlPages, APageWithoutItsCountNeverCountsTheRows) {
  // first_row_only raises an error for an id above 1, and numbered holds the ids 1 to 3. A count
  // has to visit id 2 and fails there, even though the page itself asks for one row only.
  EXPECT_EQ(error("get_table_data", args("first_only", {{"pageSize", 1}})),
            "ERROR 1644 (45000): read past the first row");
  marovent::test_support::expect_uncounted_page(
      page("first_only", {{"pageSize", 1}, {"countRows", false}}), Json::parse(R"([[1, "one"]])"),
      1, 2);

  // The filter still applies when the count is skipped: both open rows arrive and only the total
  // is missing.
  auto open =
      page("with_id", {{"filters", {filter("status", "eq", "open")}}, {"countRows", false}});
  EXPECT_EQ(open["rows"].size(), 2u);
  EXPECT_EQ(open["total_rows"], nullptr);
  // An explicit true behaves like leaving countRows out.
  EXPECT_EQ(page("with_id", {{"countRows", true}})["total_rows"], 3);
}

// The helper supplies the filter rules, and the callback returns the values each one matches. In
// the table, 'axb' and 'ab' are there to be matched wrongly: as a wildcard, a%b would match both
// and a_b would match 'axb'. CHAR(92) in the setup is a backslash, written that way to avoid
// escaping.
TEST_F(MySqlPages, PatternCharactersInAValueMatchThemselves) {
  marovent::test_support::expect_pattern_cases([&](const Json& rule) {
    std::vector<std::string> values;
    // Sorting by id gives the matches a fixed order, so they can be compared as a list.
    Json rows = page("patterns", {{"filters", {rule}}, {"sorts", {sort("id", "asc")}}})["rows"];
    for (const auto& row : rows) values.push_back(row[1].get<std::string>());
    return values;
  });
}

TEST_F(MySqlPages, ThePreviewAndTheDdlNameTablesWithBackticks) {
  // The request carries the bare name with one backtick, and doubling it is left to the code that
  // builds the SQL. The value is the text "7" although id is an INT.
  auto found = ok("get_fk_preview", args("odd`name", {{"column", "id"}, {"value", "7"}}));
  EXPECT_EQ(found["rows"], Json::parse(R"([[7, "seven"]])"));
  EXPECT_EQ(found["total_rows"], 1);
  EXPECT_EQ(found["columns"].size(), 2u);
  // A value that no row has gives an empty list and not an error.
  auto missing = ok("get_fk_preview", args("odd`name", {{"column", "id"}, {"value", "8"}}));
  EXPECT_EQ(missing["rows"], Json::array());

  auto ddl = ok("get_table_ddl", args("odd`name"));
  EXPECT_TRUE(ddl.get<std::string>().starts_with("CREATE TABLE `odd``name`")) << ddl;
  // Error 1146 is the server's answer for a table that does not exist.
  EXPECT_TRUE(error("get_table_ddl", args("absent")).starts_with("ERROR 1146 (42S02)"));
}

// The cells as the mariadb client prints them: tab-separated, a row a line.
std::string client_text(const Json& rows) {
  std::string out;
  for (const auto& row : rows) {
    // Strings are written without JSON quotes and numbers through dump(). A null would come out as
    // "null" where the client prints NULL, so this suits only rows without nulls, as in inv3 and
    // docs.
    for (std::size_t i = 0; i < row.size(); ++i)
      out += (i ? "\t" : "") + (row[i].is_string() ? row[i].get<std::string>() : row[i].dump());
    out += "\n";
  }
  return out;
}

// An INVISIBLE column is left out of "SELECT *" but listed by the catalog: the page and the
// preview select what they list, so every value stands under its own header and an edit
// located from a row changes that row.
TEST_F(MySqlPages, AnInvisibleColumnIsSelectedWhereTheColumnsListIt) {
  // The values of inv3 are chosen to expose a shift. Were the two visible values of row (2, 1)
  // laid under the three headers from the left, that row would show id 1, and an edit made on it
  // would go to a different row.
  auto shown = page("inv3");
  std::vector<std::string> names;
  for (const auto& c : shown["columns"]) names.push_back(c["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"audit", "id", "qty"}));
  EXPECT_EQ(client_text(shown["rows"]),
            marovent::test_support::mariadb_client(database(),
                                                   "SELECT audit, id, qty FROM inv3 ORDER BY id"));

  // The invisible audit column is shown first with its default 0, followed by id 2 and qty 1.
  auto preview = ok("get_fk_preview", args("inv3", {{"column", "id"}, {"value", "2"}}));
  EXPECT_EQ(preview["rows"], Json::parse("[[0, 2, 1]]"));

  // The user edits qty in the row the page shows with id 1.
  const Json* seen = nullptr;
  // The row is looked up by what stands under the id header, as a user would pick it. The pointer
  // refers into shown, which must stay unchanged while it is in use.
  for (const auto& row : shown["rows"])
    if (row[1] == 1) seen = &row;
  ASSERT_NE(seen, nullptr);
  // The key, the old data and the new data are each sent as JSON text inside a string, hence the
  // dump() calls, and not as nested objects.
  Json change = {{"type", "update"},
                 {"id", "ch-1"},
                 {"schema", database()},
                 {"table", "inv3"},
                 {"primary_key", Json{{"id", (*seen)[1]}}.dump()},
                 {"old_data", Json{{"qty", (*seen)[2]}}.dump()},
                 {"new_data", R"({"qty": 99})"}};
  // A change that succeeds replies with null, which is what an empty Json() is.
  EXPECT_EQ(ok("execute_change", {{"connectionId", "my"}, {"change", change}}), Json());
  // Reads the table back outside the app. Exactly one line, with id 1, shows that no other row was
  // changed.
  EXPECT_EQ(
      marovent::test_support::mariadb_client(database(), "SELECT id, qty FROM inv3 WHERE qty = 99"),
      "1\t99\n");
  // Puts qty back to 2, so that inv3 is again as the setup filled it for any test that runs later.
  ASSERT_EQ(ok("execute_change", {{"connectionId", "my"},
                                  {"change",
                                   {{"type", "update"},
                                    {"id", "ch-2"},
                                    {"schema", database()},
                                    {"table", "inv3"},
                                    {"primary_key", R"({"id": 1})"},
                                    {"old_data", R"({"qty": 99})"},
                                    {"new_data", R"({"qty": 2})"}}}}),
            Json());
}

// A JSON cell is the document's text as the server holds it, as the mariadb client prints it:
// its numbers keep their digits and its keys their order. MariaDB's catalog lists the column as
// longtext; the page names it a document, as query results do.
TEST_F(MySqlPages, ADocumentIsTheTextTheClientPrints) {
  auto shown = page("docs", {{"sorts", {sort("id", "asc")}}});
  EXPECT_EQ(shown["columns"][1]["data_type"], "json");
  EXPECT_EQ(client_text(shown["rows"]), marovent::test_support::mariadb_client(
                                            database(), "SELECT id, j FROM docs ORDER BY id"));
  // Parsing and writing this document again would spoil it: the 23-digit number does not fit a
  // double, 2.50 would lose its zero, and b before a may be reordered. MariaDB keeps JSON as the
  // text it was given, so the spacing matches the INSERT too.
  const std::string first = R"({"n": 12345678901234567890123, "p": 2.50, "b": 1, "a": [1, 2]})";
  EXPECT_EQ(shown["rows"][0][1], first);

  auto preview = ok("get_fk_preview", args("docs", {{"column", "id"}, {"value", "1"}}));
  EXPECT_EQ(preview["columns"][1]["data_type"], "json");
  EXPECT_EQ(preview["rows"], Json::array({{1, first}}));
  // The key is an object of column names and values. The reply is the document as a string, not as
  // a parsed object.
  EXPECT_EQ(ok("get_cell_value", {{"connectionId", "my"},
                                  {"schema", database()},
                                  {"table", "docs"},
                                  {"column", "j"},
                                  {"key", {{"id", 1}}}}),
            first);
}

// A long text, document or binary value reaches the page cut to its first 64 KiB, marked with its
// whole length; get_cell_value gives the one cell whole by the row's key.
TEST_F(MySqlPages, LongCellsArriveCutAndComeWholeByTheirKey) {
  constexpr std::size_t kPrefix = 64 * 1024;
  auto reply = page("long_cells", {{"sorts", {sort("id", "asc")}}});
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 64 KiB.
  EXPECT_TRUE(reply["rows"][0][1] == std::string(kPrefix, 'x'));
  // A cut document is no longer valid JSON, so it can only travel as a string.
  std::string document = reply["rows"][0][2];
  EXPECT_EQ(document.size(), kPrefix);
  EXPECT_EQ(document.substr(0, 11), "[\"abcdefgh\"");
  // The limit applies to the hexadecimal text and not to the stored bytes: 65,536 characters with
  // the leading \x cover 32,767 bytes. The letter z is 7a.
  std::string hex = reply["rows"][0][3];
  EXPECT_EQ(hex.size(), kPrefix);
  EXPECT_EQ(hex.substr(0, 6), "\\x7a7a");
  EXPECT_EQ(reply["rows"][1], Json::parse(R"([2, "s", "[1]", "\\x62"])"));
  // Row and column are positions in this page, counted from 0. The document is 1 + 10,000 * 11 + 2
  // = 110,003 bytes long, and the blob of 40,000 bytes is 2 + 80,000 = 80,002 characters as
  // hexadecimal text. Row 1 is short and has no entry.
  EXPECT_EQ(reply["cut_cells"], Json::parse(R"([{"row": 0, "column": 1, "length": 100000},
                                                {"row": 0, "column": 2, "length": 110003},
                                                {"row": 0, "column": 3, "length": 80002}])"));

  auto whole = [&](const std::string& column, Json key) {
    return ok("get_cell_value", {{"connectionId", "my"},
                                 {"schema", database()},
                                 {"table", "long_cells"},
                                 {"column", column},
                                 {"key", key}});
  };
  EXPECT_TRUE(whole("t", {{"id", 1}}) == std::string(100000, 'x'));
  Json list = whole("j", {{"id", 1}});
  // Stops the test here if the document was parsed into an array, since get<std::string>() would
  // throw on it.
  ASSERT_TRUE(list.is_string());
  EXPECT_EQ(list.get<std::string>().size(), 110003u);
  EXPECT_EQ(whole("bl", {{"id", 2}}), "\\x62");
  // The table has only ids 1 and 2, so this key finds nothing, which is an error and not a null
  // cell.
  EXPECT_EQ(error("get_cell_value", {{"connectionId", "my"},
                                     {"schema", database()},
                                     {"table", "long_cells"},
                                     {"column", "t"},
                                     {"key", {{"id", 3}}}}),
            "The row is no longer in the table");
}

}  // namespace
