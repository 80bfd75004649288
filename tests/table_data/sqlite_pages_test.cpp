#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/cancelled_page.hpp"
#include "../support/change_records.hpp"
#include "../support/live_app.hpp"
#include "../support/pattern_filters.hpp"
#include "../support/sqlite_cli.hpp"
#include "../support/sqlite_probe.hpp"
#include "../support/uncounted_page.hpp"
#include "db/grid/pages/page_sql.hpp"

namespace {

using marovent::Json;

// A SQLite file opened as live connection "db", seeded by each test.
class SqlitePages : public LiveAppTest {
 protected:
  void SetUp() override {
    file = dir.path() / "pages.db";
    seed("SELECT 1");
    connect("db", {{"db_type", "sqlite"}, {"host", file.string()}});
  }
  void seed(const std::string& sql) { SqliteProbe(file, true).exec(sql); }

  Json page(const std::string& table, Json extra = Json::object()) {
    Json args = {{"connectionId", "db"}, {"schema", "main"}, {"table", table}};
    args.update(extra);
    return ok("get_table_data", args);
  }
  Json preview(const std::string& table, const std::string& column, const std::string& value) {
    return ok("get_fk_preview", {{"connectionId", "db"},
                                 {"schema", "main"},
                                 {"table", table},
                                 {"column", column},
                                 {"value", value}});
  }
  static Json filter(const std::string& column, const std::string& op, const std::string& value) {
    return {{"id", "f"}, {"column", column}, {"operator", op}, {"value", value}};
  }

  std::filesystem::path file;
};

// A cancel of the connection, or of the page's own run, interrupts a page while it runs, and the
// page is refused with the cancel's text; a cancel with nothing running says so.
TEST_F(SqlitePages, ACancelledPageIsRefusedAndACancelOfNothingSaysSo) {
  seed(R"(CREATE TABLE t (v); INSERT INTO t VALUES (1);
          CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
            WHERE i < 1000000000000) SELECT i FROM n WHERE i < 0;)");
  // Interrupted in the count, and in the page's own statement.
  std::vector<Json> pages;
  for (bool counted : {true, false})
    pages.push_back({{"connectionId", "db"},
                     {"schema", "main"},
                     {"table", "endless"},
                     {"countRows", counted},
                     {"runId", "page-1"}});
  marovent::test_support::expect_pages_cancelled(
      [&](const std::string& name, const Json& a) { return call(name, a); }, "db", pages);
  EXPECT_EQ(page("t")["rows"], Json::parse("[[1, 1]]"));
}

// Asked for, a page says what an unasked sort would cost: the columns that lead an index that is
// not partial (the rowid's own column among them) and, once ANALYZE has run, the row count of
// sqlite_stat1.
TEST_F(SqlitePages, SortHintsNameTheIndexedColumnsAndTheAnalysedRowCount) {
  seed(R"(CREATE TABLE t (id INTEGER PRIMARY KEY, at TEXT, k INT, p INT, e TEXT, a INT, b INT);
          WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
            INSERT INTO t SELECT i, 'x', i, i, 'e', i, i FROM n;
          CREATE INDEX t_k ON t (k DESC); CREATE INDEX t_p ON t (p) WHERE p > 0;
          CREATE INDEX t_e ON t (lower(e)); CREATE INDEX t_ab ON t (a, b);
          CREATE TABLE named (name TEXT PRIMARY KEY, n INT) WITHOUT ROWID;
          CREATE TABLE texts (code TEXT PRIMARY KEY, n INTEGER);)");
  const Json asked{{"pageSize", 1}, {"sortHints", true}};
  struct Case {
    const char* table;
    const char* hints;
  };
  const Case before[] = {
      {"t", R"({"indexed_columns": ["a", "id", "k"], "estimated_rows": null})"},
      {"named", R"({"indexed_columns": ["name"], "estimated_rows": null})"},
      {"texts", R"({"indexed_columns": ["code"], "estimated_rows": null})"},
  };
  for (const auto& c : before)
    EXPECT_EQ(page(c.table, asked)["sort_hints"], Json::parse(c.hints)) << c.table;
  seed("ANALYZE");
  EXPECT_EQ(page("t", asked)["sort_hints"]["estimated_rows"],
            std::stoll(marovent::test_support::sqlite3_shell(file, "SELECT count(*) FROM t")));
  EXPECT_FALSE(page("t").contains("sort_hints"));
}

// Unfiltered, the count has the form SQLite answers from the table's b-tree alone (its Count
// opcode, as sqlite3's EXPLAIN shows it); filtered, it counts what sqlite3 counts.
TEST_F(SqlitePages, TheCountIsTheFormSqliteAnswersFastest) {
  seed(R"(CREATE TABLE t (v INT);
          WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
            INSERT INTO t SELECT i FROM n;)");
  using marovent::test_support::sqlite3_shell;
  auto plan = sqlite3_shell(file, "EXPLAIN " + marovent::db::build_sqlite_count("main", "t", ""));
  // One line per instruction: its address, then its opcode.
  EXPECT_NE(plan.find("  Count  "), std::string::npos) << plan;
  EXPECT_EQ(marovent::db::build_sqlite_count("main", "t", R"( AND "v" IS NULL AND "v" = ?)"),
            R"(SELECT COUNT(*) FROM "main"."t" WHERE "v" IS NULL AND "v" = ?)");
  EXPECT_EQ(page("t")["total_rows"], std::stoll(sqlite3_shell(file, "SELECT count(*) FROM t")));
  EXPECT_EQ(page("t", {{"filters", {filter("v", "gt", "100")}}})["total_rows"],
            std::stoll(sqlite3_shell(file, "SELECT count(*) FROM t WHERE v > 100")));
}

TEST_F(SqlitePages, CellsFollowEachValuesStorageClass) {
  seed(R"(CREATE TABLE cells (id INTEGER PRIMARY KEY, v);
          INSERT INTO cells (v) VALUES (1), (2.5), ('abc'), (NULL), (zeroblob(16)), (9e999),
            (9007199254740993), (CAST(X'FF41' AS TEXT)), ('{"a":1}'), (X''), (-9e999);)");
  auto rows =
      page("cells",
           {{"sorts", Json::array({{{"id", "s"}, {"column", "id"}, {"order", "asc"}}})}})["rows"];
  Json cells = Json::array();
  for (const auto& row : rows) cells.push_back(row.at(1));
  // An integer a double would round arrives as its digits, as PostgreSQL's int8 does.
  EXPECT_EQ(cells, Json::parse(R"([1, 2.5, "abc", null, "[16B blob]", null, "9007199254740993",
                                   "\ufffdA", "{\"a\":1}", "[0B blob]", null])"));
}

// The page holds numbers as doubles: beyond ±(2^53 − 1) a key shown as a number would name
// another row when sent back. Past that bound SQLite's integers arrive as text everywhere.
TEST_F(SqlitePages, IntegersBeyondWhatADoubleHoldsArriveAsTheirDigits) {
  seed(R"(CREATE TABLE big (id INTEGER PRIMARY KEY, label TEXT);
          INSERT INTO big VALUES (9007199254740992, 'first'), (9007199254740993, 'second'),
            (9007199254740991, 'safe'), (-9007199254740993, 'negative');)");
  auto sorted = Json{{"sorts", Json::array({{{"id", "s"}, {"column", "id"}, {"order", "asc"}}})}};
  EXPECT_EQ(page("big", sorted)["rows"],
            Json::parse(R"([["-9007199254740993", "negative"], [9007199254740991, "safe"],
                            ["9007199254740992", "first"], ["9007199254740993", "second"]])"));
  EXPECT_EQ(preview("big", "id", "9007199254740993")["rows"],
            Json::parse(R"([["9007199254740993", "second"]])"));
  EXPECT_EQ(ok("execute_query",
               {{"connectionId", "db"},
                {"query", "SELECT max(id), min(id), 9007199254740991 FROM big"}})["rows"],
            Json::parse(R"([["9007199254740993", "-9007199254740993", 9007199254740991]])"));

  // The key of the row shown as 9007199254740993, as the page holds it (a number would have
  // been parsed into a double there), deletes that row and no other.
  Json key = page("big", sorted)["rows"][3][0];
  if (key.is_number()) key = key.get<double>();
  ok("execute_change", {{"connectionId", "db"},
                        {"change", marovent::test_support::row_change_json("delete", "main", "big",
                                                                           {{"id", key}}, {})}});
  EXPECT_EQ(SqliteProbe(file).rows("SELECT label FROM big ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"negative"}, {"safe"}, {"first"}}));
}

TEST_F(SqlitePages, PagesCountAndOffsetTheRows) {
  seed(R"(CREATE TABLE n (id INTEGER PRIMARY KEY, label TEXT NOT NULL DEFAULT 'x');
          WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 75)
          INSERT INTO n (id, label) SELECT i, 'row ' || i FROM s;)");
  auto first = page("n");
  EXPECT_EQ(first["total_rows"], 75);
  EXPECT_EQ(first["page"], 1);
  EXPECT_EQ(first["page_size"], 50);
  EXPECT_EQ(first["execution_time_ms"], nullptr);
  EXPECT_EQ(first["rows"].size(), 50u);
  EXPECT_EQ(first["rows"][0], Json::parse(R"([1, "row 1"])"));  // a key: no locator

  auto third = page("n", {{"page", 3}, {"pageSize", 20}});
  ASSERT_EQ(third["rows"].size(), 20u);
  EXPECT_EQ(third["rows"][0][0], 41);
  EXPECT_EQ(page("n", {{"page", 4}, {"pageSize", 20}})["rows"].size(), 15u);

  // Pages count from 1, as on every engine.
  EXPECT_EQ(error("get_table_data",
                  {{"connectionId", "db"}, {"schema", "main"}, {"table", "n"}, {"page", 0}}),
            "page 0 with page size 50 is out of range");

  EXPECT_EQ(error("get_table_data", {{"connectionId", "db"},
                                     {"schema", "main"},
                                     {"table", "n"},
                                     {"page", 4611686018427387905},
                                     {"pageSize", 4}}),
            "page 4611686018427387905 with page size 4 is out of range");

  auto columns = first["columns"];
  EXPECT_EQ(columns[0], Json::parse(R"({"name":"id","data_type":"INTEGER","is_nullable":true,
      "is_pk":true,"is_fk":false,"fk_ref":null,"default_value":null,"editable":false,
      "is_generated":false})"));
  EXPECT_EQ(columns[1]["default_value"], "'x'");
  EXPECT_EQ(columns[1]["is_nullable"], false);
  EXPECT_EQ(columns[1]["editable"], true);
}

// A temporary table of the same name comes first in SQLite's search, so a bare name would read
// it while the count reads main's.
TEST_F(SqlitePages, TheCountAndThePageReadTheSameSchemasTable) {
  seed("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t (v) VALUES ('main');");
  ok("execute_query", {{"connectionId", "db"},
                       {"query",
                        "CREATE TEMP TABLE t AS SELECT 5 AS id, 'temp' AS v UNION ALL "
                        "SELECT 6, 'temp'"}});
  auto main_page = page("t");
  EXPECT_EQ(main_page["total_rows"], 1);
  EXPECT_EQ(main_page["rows"], Json::parse(R"([[1, "main"]])"));  // main's, with its key
  Json temp_args = {{"connectionId", "db"}, {"schema", "temp"}, {"table", "t"}};
  auto temp_page = ok("get_table_data", temp_args);
  EXPECT_EQ(temp_page["total_rows"], 2);
  EXPECT_EQ(temp_page["rows"].size(), 2u);
}

// A lookup of the first rows skips the count: a view whose rows past the first cannot be read
// pages without it, and fails with it, so no count ran. The reply's total is null.
TEST_F(SqlitePages, APageWithoutItsCountNeverCountsTheRows) {
  seed(R"(CREATE TABLE n (id INTEGER PRIMARY KEY, label TEXT);
          INSERT INTO n VALUES (1, 'one'), (2, 'two'), (3, 'three');
          CREATE VIEW first_only AS
            SELECT id, label FROM n WHERE json(CASE WHEN id > 1 THEN '{' ELSE '1' END) = '1';)");
  EXPECT_EQ(
      error("get_table_data",
            {{"connectionId", "db"}, {"schema", "main"}, {"table", "first_only"}, {"pageSize", 1}}),
      "malformed JSON");
  marovent::test_support::expect_uncounted_page(
      page("first_only", {{"pageSize", 1}, {"countRows", false}}), Json::parse(R"([[1, "one"]])"),
      1, 2);

  // The filters still choose the rows; true asks for the count as leaving it out does.
  auto two = page("n", {{"filters", {filter("label", "eq", "two")}}, {"countRows", false}});
  EXPECT_EQ(two["rows"], Json::parse(R"([[2, "two"]])"));
  EXPECT_EQ(two["total_rows"], nullptr);
  EXPECT_EQ(page("n", {{"countRows", true}})["total_rows"], 3);
  EXPECT_EQ(page("n", {{"countRows", nullptr}})["total_rows"], 3);
  EXPECT_EQ(error("get_table_data",
                  {{"connectionId", "db"}, {"schema", "main"}, {"table", "n"}, {"countRows", 0}}),
            "invalid args `countRows` for command `get_table_data`: invalid type: integer `0`, "
            "expected a boolean");
}

TEST_F(SqlitePages, ANegativePageSizeIsRefusedNotReadAsNoLimit) {
  seed(R"(CREATE TABLE n (id INTEGER PRIMARY KEY);
          INSERT INTO n VALUES (1), (2), (3);)");
  EXPECT_EQ(error("get_table_data",
                  {{"connectionId", "db"}, {"schema", "main"}, {"table", "n"}, {"pageSize", -1}}),
            "page 1 with page size -1 is out of range");
  EXPECT_EQ(page("n", {{"pageSize", 0}})["rows"], Json::array());
}

TEST_F(SqlitePages, RowidLocatesRowsOfTablesWithoutAKeyButNotOfViews) {
  seed(R"(CREATE TABLE loose (a, b TEXT);
          INSERT INTO loose VALUES ('x', 'y'), ('z', NULL);
          CREATE VIEW loose_view AS SELECT a FROM loose;)");
  auto table = page("loose");
  EXPECT_EQ(table["columns"].size(), 2u);
  EXPECT_EQ(table["columns"][0]["data_type"], "TEXT");  // no declared type
  EXPECT_EQ(table["rows"], Json::parse(R"([["x", "y", 1], ["z", null, 2]])"));

  auto view = page("loose_view");
  EXPECT_EQ(view["rows"], Json::parse(R"([["x"], ["z"]])"));
  EXPECT_EQ(view["columns"][0]["editable"], false);
}

TEST_F(SqlitePages, FiltersAndSortsBindValuesAndQuoteEveryColumn) {
  seed(R"(CREATE TABLE "we""ird" (id INTEGER PRIMARY KEY, name TEXT, age INTEGER, "a b" TEXT,
                                  "x-y" INTEGER);
          INSERT INTO "we""ird" (name, age, "a b", "x-y") VALUES
            ('Zabel', 41, 'x', 5), ('abbot', 29, 'x', 4), ('o''ab', 35, 'y', 3), ('cd', 50, 'y', 2),
            ('nul' || char(0) || 'ab', 31, 'z', 1);)");
  auto filtered = page(
      "we\"ird", {{"filters", Json::array({filter("name", "contains", "ab"),
                                           filter("age", "gt", "30"), filter("a b", "neq", "z")})},
                  {"sorts", Json::array({{{"id", "s"}, {"column", "age"}, {"order", "DESC"}}})}});
  // (SQLite's LIKE ends at a NUL, so the last row is not among them.)
  EXPECT_EQ(filtered["total_rows"], 2);
  Json names = Json::array();
  for (const auto& row : filtered["rows"]) names.push_back(row[1]);
  EXPECT_EQ(names, Json::parse(R"(["Zabel", "o'ab"])"));

  // Names with a blank or a hyphen are used as they are, in filters and sorts.
  EXPECT_EQ(
      page("we\"ird", {{"filters", Json::array({filter("a b", "eq", "none")})}})["total_rows"], 0);
  auto by_hyphen = page(
      "we\"ird", {{"filters", Json::array({filter("x-y", "lt", "3")})},
                  {"sorts", Json::array({{{"id", "s"}, {"column", "x-y"}, {"order", "asc"}}})}});
  EXPECT_EQ(by_hyphen["total_rows"], 2);
  EXPECT_EQ(by_hyphen["rows"][0][4], 1);
  EXPECT_EQ(by_hyphen["rows"][1][4], 2);

  // A quote in a value is data; a NUL is kept, bound with its length.
  EXPECT_EQ(
      page("we\"ird", {{"filters", Json::array({filter("name", "eq", "o'ab")})}})["total_rows"], 1);
  EXPECT_EQ(page("we\"ird",
                 {{"filters",
                   Json::array({filter("name", "eq", std::string("nul\0ab", 6))})}})["total_rows"],
            1);
  EXPECT_EQ(
      page("we\"ird", {{"filters", Json::array({filter("name", "eq", "nul")})}})["total_rows"], 0);
}

// "gt" and "lt" compare as the sqlite3 shell compares the column with the value written as a
// quoted literal: by the column's affinity, so dates and text as text, numbers as numbers, and
// a column declared without a type by the stored value's own class.
TEST_F(SqlitePages, ComparisonFiltersCountWhatTheShellCounts) {
  seed(R"(CREATE TABLE rental (id INTEGER PRIMARY KEY, payment_date TIMESTAMP, day DATE,
            label VARCHAR(20), qty INTEGER, price REAL, amount NUMERIC, loose);
          WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 60)
          INSERT INTO rental (payment_date, day, label, qty, price, amount, loose)
            SELECT datetime('2005-08-01 10:30:00', '+' || (k * 7) || ' hours'),
                   date('2005-07-20', '+' || k || ' days'),
                   CASE k % 4 WHEN 0 THEN 'item ' || k WHEN 1 THEN upper('item ' || k)
                     WHEN 2 THEN k ELSE '' END,
                   k * 3 - 40, k * 0.75, CASE k % 5 WHEN 0 THEN 'n/a' ELSE k * 1.5 END,
                   CASE k % 3 WHEN 0 THEN k WHEN 1 THEN k || 'x' ELSE k * 1.5 END
            FROM n;)");
  const std::vector<std::string> values{"2005-08-20", "2005-08-20 12:00:00",
                                        "2005",       "10",
                                        "30.5",       "item 3",
                                        "M",          "-1",
                                        "abc",        "",
                                        "2.5",        "7x"};
  std::size_t differing = 0;
  for (const char* column : {"payment_date", "day", "label", "qty", "price", "amount", "loose"})
    for (const auto& value : values)
      for (const auto& [op, sign] : {std::pair{"gt", ">"}, std::pair{"lt", "<"}}) {
        SCOPED_TRACE(fmt::format("{} {} '{}'", column, sign, value));
        const std::string shell = marovent::test_support::sqlite3_shell(
            file, fmt::format("SELECT count(*) FROM rental WHERE {} {} '{}'", column, sign, value));
        auto counted = page(
            "rental", {{"pageSize", 0}, {"filters", Json::array({filter(column, op, value)})}});
        EXPECT_EQ(std::to_string(counted["total_rows"].get<long>()) + "\n", shell);
        // As numbers, most of these would count otherwise.
        const std::string as_numbers = marovent::test_support::sqlite3_shell(
            file,
            fmt::format("SELECT count(*) FROM rental WHERE CAST({} AS REAL) {} CAST('{}' AS REAL)",
                        column, sign, value));
        differing += as_numbers != shell;
      }
  EXPECT_GT(differing, 50u);
}

// The LIKE operators match the value as it is written, on every engine.
TEST_F(SqlitePages, PatternCharactersInAValueMatchThemselves) {
  seed(R"(CREATE TABLE p (id INTEGER PRIMARY KEY, v TEXT);
          INSERT INTO p (v) VALUES ('a%b'), ('a_b'), ('a\b'), ('axb'), ('ab');)");
  marovent::test_support::expect_pattern_cases([&](const Json& rule) {
    std::vector<std::string> values;
    Json rows = page("p", {{"filters", Json::array({rule})}})["rows"];
    for (const auto& row : rows) values.push_back(row[1].get<std::string>());
    return values;
  });
}

// SQLite takes a double-quoted name that is no column for a string: "ghost" = 'ghost' would
// hold on every row. Qualified with the table, such a name is SQLite's error instead.
TEST_F(SqlitePages, AnUnknownColumnIsAnErrorNotAString) {
  seed("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t (name) VALUES ('a');");
  struct Case {
    const char* label;
    std::string command;
    Json args;
  };
  const Case cases[] = {
      {"filter", "get_table_data", {{"filters", Json::array({filter("ghost", "eq", "ghost")})}}},
      {"sort",
       "get_table_data",
       {{"sorts", Json::array({{{"id", "s"}, {"column", "ghost"}, {"order", "asc"}}})}}},
      {"preview", "get_fk_preview", {{"column", "ghost"}, {"value", "ghost"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Json args{{"connectionId", "db"}, {"schema", "main"}, {"table", "t"}};
    args.update(c.args);
    EXPECT_EQ(error(c.command, args), "no such column: t.ghost");
  }
  EXPECT_EQ(error("get_table_data", {{"connectionId", "db"},
                                     {"schema", "main"},
                                     {"table", "t"},
                                     {"filters", Json::array({filter("name", "like", "a")})}}),
            "unknown filter operator \"like\"");
  EXPECT_EQ(page("t", {{"filters", Json::array({filter("name", "eq", "a")})}})["total_rows"], 1);
}

TEST_F(SqlitePages, AFailureWhileSteppingIsReportedNotAShortPage) {
  // The third row fails at run time; COUNT(*) never evaluates the column and passes.
  seed(R"(CREATE TABLE t (x INTEGER);
          INSERT INTO t VALUES (1), (2), (3), (4);
          CREATE VIEW failing AS
            SELECT CASE WHEN x = 3 THEN abs(-9223372036854775807 - 1) ELSE x END AS x FROM t;)");
  EXPECT_EQ(
      error("get_table_data", {{"connectionId", "db"}, {"schema", "main"}, {"table", "failing"}}),
      "integer overflow");
}

TEST_F(SqlitePages, ErrorsAreSqlitesOwnText) {
  EXPECT_EQ(
      error("get_table_data", {{"connectionId", "db"}, {"schema", "main"}, {"table", "absent"}}),
      "no such table: main.absent");
  EXPECT_EQ(
      error("get_table_data", {{"connectionId", "other"}, {"schema", "main"}, {"table", "absent"}}),
      "Connection not found");
}

TEST_F(SqlitePages, ThePreviewFindsTheReferencedRowByItsText) {
  seed(R"(CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);
          CREATE TABLE loose (code INTEGER, note TEXT);
          CREATE TABLE orders (id INTEGER PRIMARY KEY,
                               customer_id INTEGER REFERENCES customers(id));
          INSERT INTO customers VALUES (7, 'Ada');
          INSERT INTO loose VALUES (7, 'seven');)");
  auto found = preview("customers", "id", "7");
  EXPECT_EQ(found["rows"], Json::parse(R"([[7, "Ada"]])"));
  EXPECT_EQ(found["total_rows"], 1);
  EXPECT_EQ(found["page"], 1);
  EXPECT_EQ(found["page_size"], 1);
  EXPECT_EQ(found["columns"][0]["editable"], true);  // the preview's own rule

  auto missing = preview("customers", "id", "8");
  EXPECT_EQ(missing["rows"], Json::array());
  EXPECT_EQ(missing["total_rows"], 1);
  EXPECT_EQ(missing["columns"].size(), 2u);

  EXPECT_EQ(preview("loose", "code", "7")["rows"], Json::parse(R"([[7, "seven"]])"));  // no rowid
  auto orders = page("orders");
  EXPECT_EQ(orders["columns"][1]["fk_ref"], Json::parse(R"(["customers", "id"])"));
  EXPECT_EQ(error("get_fk_preview", {{"connectionId", "db"},
                                     {"schema", "main"},
                                     {"table", "absent"},
                                     {"column", "id"},
                                     {"value", "1"}}),
            "no such table: main.absent");
}

TEST_F(SqlitePages, TheDdlIsTheStoredStatementOfATable) {
  seed(R"(CREATE TABLE "it's" (id INTEGER PRIMARY KEY,
            note TEXT);
          CREATE VIEW v AS SELECT 1;)");
  EXPECT_EQ(ok("get_table_ddl", {{"connectionId", "db"}, {"schema", "ignored"}, {"table", "it's"}}),
            Json("CREATE TABLE \"it's\" (id INTEGER PRIMARY KEY,\n            note TEXT)"));
  EXPECT_EQ(error("get_table_ddl", {{"connectionId", "db"}, {"schema", "main"}, {"table", "v"}}),
            "table DDL not found for v: Query returned no rows");
}

// PRAGMA table_info leaves generated columns out, although "*" selects them: the page, the
// preview and the column list show them, read-only, as the sqlite3 shell does; a virtual
// table's hidden columns stay out, as "*" leaves them.
TEST_F(SqlitePages, GeneratedColumnsAreListedShownAndReadOnly) {
  seed(R"(CREATE TABLE g (id INTEGER PRIMARY KEY, a INT, b INT,
            c INT GENERATED ALWAYS AS (a + b) VIRTUAL, d TEXT AS (a || 'x') STORED, e AS (a * 2));
          INSERT INTO g (id, a, b) VALUES (1, 2, 3), (2, 10, 20);
          CREATE VIRTUAL TABLE f USING fts5(x, y);
          INSERT INTO f VALUES ('one', 'two');)");
  auto shown = page("g");
  std::vector<std::string> names, editable, generated;
  for (const auto& c : shown["columns"]) {
    names.push_back(c["name"]);
    if (c["editable"] == true) editable.push_back(c["name"]);
    if (c["is_generated"] == true) generated.push_back(c["name"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"id", "a", "b", "c", "d", "e"}));
  EXPECT_EQ(editable, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(generated, (std::vector<std::string>{"c", "d", "e"}));
  std::string printed;
  for (const auto& row : shown["rows"]) {
    for (std::size_t i = 0; i < row.size(); ++i)
      printed += (i ? "|" : "") + (row[i].is_string() ? row[i].get<std::string>() : row[i].dump());
    printed += "\n";
  }
  EXPECT_EQ(printed, marovent::test_support::sqlite3_shell(file, "SELECT * FROM g ORDER BY id"));
  EXPECT_EQ(preview("g", "id", "2")["rows"], Json::parse(R"([[2, 10, 20, 30, "10x", 20]])"));
  EXPECT_EQ(preview("g", "id", "2")["columns"].size(), 6u);

  auto listed =
      ok("get_table_columns", {{"connectionId", "db"}, {"schema", "main"}, {"table", "g"}});
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[3]["name"], "c");
  EXPECT_EQ(listed[3]["is_generated"], true);
  EXPECT_EQ(listed[3]["editable"], false);

  auto fts = page("f");
  ASSERT_EQ(fts["columns"].size(), 2u);
  EXPECT_EQ(fts["rows"], Json::parse(R"([["one", "two", 1]])"));  // with its rowid locator
}

// A long text reaches the page cut to its first 64 KiB, never inside a character, marked with
// its whole length; get_cell_value gives the one cell whole, by its key or its rowid. A blob
// arrives as its size, which is never long.
TEST_F(SqlitePages, LongTextsArriveCutAndComeWholeByKeyOrRowid) {
  constexpr std::size_t kPrefix = 64 * 1024;
  seed(R"(CREATE TABLE long_cells (id INTEGER PRIMARY KEY, t TEXT, b BLOB);
          INSERT INTO long_cells VALUES (1, replace(hex(zeroblob(50000)), '00', 'é'), zeroblob(90000)),
                                        (2, 'short', X'01');
          CREATE TABLE loose (t TEXT);
          INSERT INTO loose VALUES (replace(hex(zeroblob(40000)), '00', 'ab'));)");
  auto reply = page("long_cells",
                    {{"sorts", Json::array({{{"id", "s"}, {"column", "id"}, {"order", "asc"}}})}});
  std::string cut = reply["rows"][0][1];
  EXPECT_EQ(cut.size(), kPrefix);  // an even number of two-byte characters
  EXPECT_EQ(cut.substr(0, 4), "éé");
  EXPECT_EQ(reply["rows"][0][2], "[90000B blob]");
  EXPECT_EQ(reply["rows"][1], Json::parse(R"([2, "short", "[1B blob]"])"));
  EXPECT_EQ(reply["cut_cells"], Json::parse(R"([{"row": 0, "column": 1, "length": 100000}])"));

  auto whole = [&](const std::string& table, Json key) {
    return ok("get_cell_value", {{"connectionId", "db"},
                                 {"schema", "main"},
                                 {"table", table},
                                 {"column", "t"},
                                 {"key", key}});
  };
  std::string expected;
  for (int i = 0; i < 50000; ++i) expected += "é";
  EXPECT_TRUE(whole("long_cells", {{"id", 1}}) == expected);
  auto loose = page("loose");
  ASSERT_EQ(loose["cut_cells"].size(), 1u);
  std::string ab;
  for (int i = 0; i < 40000; ++i) ab += "ab";
  EXPECT_TRUE(whole("loose", {{"rowid", loose["rows"][0][1]}}) == ab);
  EXPECT_EQ(error("get_cell_value", {{"connectionId", "db"},
                                     {"schema", "main"},
                                     {"table", "long_cells"},
                                     {"column", "t"},
                                     {"key", {{"id", 7}}}}),
            "The row is no longer in the table");

  auto run = ok("execute_query_multi",
                {{"connectionId", "db"}, {"query", "SELECT t FROM long_cells ORDER BY id"}});
  EXPECT_EQ(run["result_sets"][0]["cut_cells"],
            Json::parse(R"([{"row": 0, "column": 0, "length": 100000}])"));
  EXPECT_EQ(run["result_sets"][0]["rows"][1][0], "short");
}

}  // namespace
