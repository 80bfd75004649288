/*
 * Pins down, string for string, the SQL and bound values that the page query builders produce for
 * PostgreSQL, SQLite and MySQL. The tests hand rules, names and limits straight to the builders
 * and compare the returned text, so they run no query. Expected fragments carry their own leading
 * blank and keyword because callers join them by plain concatenation: PostgreSQL and SQLite
 * filters start with AND and need a WHERE before them, while MySQL filters bring their own WHERE.
 * A change in a single blank therefore fails here.
 */
#include "db/grid/pages/page_sql.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "db/grid/pages/filter_rules.hpp"
#include "db/grid/pages/mysql_page_sql.hpp"

namespace marovent::db {
namespace {

// Every rule gets the same first field, so no expectation depends on it. The value may be left out
// for operators that bind nothing.
FilterRule filter(std::string column, std::string op, std::string value = "") {
  return {"f", std::move(column), std::move(op), std::move(value)};
}
SortRule sort(std::string column, std::string order) {
  return {"s", std::move(column), std::move(order)};
}

// The null rule carries a value on purpose: it must be neither bound nor numbered, so the next
// rule takes $3 and not $4.
TEST(TableDataSql, PostgresFiltersBindEveryValueInOrder) {
  int counter = 0;
  auto clause = build_pg_filter_clause(
      {filter("name", "contains", "a%b"), filter("age", "gt", "30"), filter("gone", "null", "x"),
       filter("a b", "eq", "kept"), filter("d", "ends", "z")},
      counter);
  ASSERT_TRUE(clause);
  // Inside the raw string both backslashes reach PostgreSQL, whose E'' syntax reads them as the
  // single escape character.
  EXPECT_EQ(clause->text,
            R"( AND "name"::text ILIKE '%' || $1 || '%' ESCAPE E'\\' AND "age" > $2)"
            R"( AND "gone" IS NULL AND "a b" = $3 AND "d"::text ILIKE '%' || $4 ESCAPE E'\\')");
  EXPECT_EQ(clause->values, (std::vector<std::string>{"a\\%b", "30", "kept", "z"}));
  // The builder advances the caller's counter once per bound value, so four of the five rules
  // leave it at 4 and a later placeholder could continue at $5.
  EXPECT_EQ(counter, 4);
}

TEST(TableDataSql, EveryOperatorOnEachEngine) {
  // Holds the bare condition expected from each engine; the loop adds the leading AND or WHERE.
  struct Case {
    const char* op;
    const char* pg;
    const char* sqlite;
    const char* mysql;
  };
  const Case cases[] = {
      {"eq", R"("c" = $1)", R"("t"."c" = ?)", "`c` = ?"},
      {"neq", R"("c" != $1)", R"("t"."c" != ?)", "`c` <> ?"},
      {"gt", R"("c" > $1)", R"("t"."c" > ?)", "`c` > ?"},
      {"lt", R"("c" < $1)", R"("t"."c" < ?)", "`c` < ?"},
      {"contains", R"("c"::text ILIKE '%' || $1 || '%' ESCAPE E'\\')",
       R"("t"."c" LIKE '%' || ? || '%' ESCAPE '\')", "`c` LIKE CONCAT('%', ?, '%') ESCAPE ?"},
      {"starts", R"("c"::text ILIKE $1 || '%' ESCAPE E'\\')", R"("t"."c" LIKE ? || '%' ESCAPE '\')",
       "`c` LIKE CONCAT(?, '%') ESCAPE ?"},
      {"ends", R"("c"::text ILIKE '%' || $1 ESCAPE E'\\')", R"("t"."c" LIKE '%' || ? ESCAPE '\')",
       "`c` LIKE CONCAT('%', ?) ESCAPE ?"},
      {"null", R"("c" IS NULL)", R"("t"."c" IS NULL)", "`c` IS NULL"},
      {"notnull", R"("c" IS NOT NULL)", R"("t"."c" IS NOT NULL)", "`c` IS NOT NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    int counter = 0;
    // As a string_view the comparisons below look at characters; on the raw pointers they would
    // compare addresses.
    std::string_view op = c.op;
    bool binds = op != "null" && op != "notnull";
    bool pattern = op == "contains" || op == "starts" || op == "ends";
    // The value holds both LIKE wildcards, so pattern operators must bind it as v\_\% while plain
    // comparisons must bind v_% unchanged.
    auto pg = build_pg_filter_clause({filter("c", c.op, "v_%")}, counter);
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->text, std::string(" AND ") + c.pg);
    std::vector<std::string> values;
    if (binds) values.push_back(pattern ? "v\\_\\%" : "v_%");
    EXPECT_EQ(pg->values, values);
    auto sqlite = build_sqlite_filter_clause({filter("c", c.op, "v_%")}, "t");
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->text, std::string(" AND ") + c.sqlite);
    EXPECT_EQ(sqlite->values, values);
    auto mysql = build_mysql_filter_clause({filter("c", c.op, "v_%")});
    ASSERT_TRUE(mysql);
    EXPECT_EQ(mysql->text, std::string(" WHERE ") + c.mysql);
    // Has to come after the PostgreSQL and SQLite checks, which share this list and write the
    // escape character into their SQL. For contains, MySQL thus expects two values: the escaped
    // text, then one backslash.
    if (pattern) values.push_back("\\");  // MySQL binds the escape character too
    EXPECT_EQ(mysql->values, values);
  }
}

TEST(TableDataSql, LikeValuesEscapeTheirPatternCharacters) {
  EXPECT_EQ(like_escaped("50% of a_b \\ c"), "50\\% of a\\_b \\\\ c");
  EXPECT_EQ(like_escaped(""), "");
  EXPECT_EQ(like_escaped("Größe"), "Größe");
}

// Every engine refuses an unknown operator, naming it, rather than dropping the rule or reading
// it as another operator; an unusual column name is quoted and kept.
TEST(TableDataSql, UnknownOperatorsAreRefusedAndEveryColumnIsKept) {
  // Near misses count as unknown: operators are matched by case and are not trimmed.
  for (const char* op : {"like", "EQ", "", "contains "}) {
    SCOPED_TRACE(op);
    std::string expected = std::string("unknown filter operator \"") + op + "\"";
    int counter = 0;
    // A valid rule comes first, so the builder has to refuse the whole list instead of returning
    // the part it already built.
    std::vector<FilterRule> rules{filter("a", "eq", "1"), filter("b", op, "2")};
    EXPECT_EQ(build_pg_filter_clause(rules, counter).error(), expected);
    EXPECT_EQ(build_sqlite_filter_clause(rules, "t").error(), expected);
    EXPECT_EQ(build_mysql_filter_clause(rules).error(), expected);
  }
  int counter = 0;
  auto pg = build_pg_filter_clause({filter("a b", "eq", "1"), filter("x-y\"z", "null")}, counter);
  EXPECT_EQ(pg->text, R"( AND "a b" = $1 AND "x-y""z" IS NULL)");
  auto mysql = build_mysql_filter_clause({filter("a b", "eq", "1"), filter("x`y", "null")});
  EXPECT_EQ(mysql->text, " WHERE `a b` = ? AND `x``y` IS NULL");
  EXPECT_EQ(mysql->values, (std::vector<std::string>{"1"}));
  // The schema name s` turns into an opening backtick, s, a doubled backtick and a closing one,
  // hence three in a row.
  EXPECT_EQ(db::mysql_count_query("s`", "t", *mysql),
            "SELECT COUNT(*) FROM `s```.`t` WHERE `a b` = ? AND `x``y` IS NULL");
  // No rules must give no WHERE at all, since a bare keyword would break the query it is appended
  // to.
  EXPECT_EQ(build_mysql_filter_clause({})->text, "");
}

TEST(TableDataSql, SortRules) {
  // The second argument is the table that qualifies each column; when empty, columns stay bare.
  EXPECT_EQ(build_order_clause({sort("b", "desc"), sort("a", "ASC")}, ""),
            R"( ORDER BY "b" DESC, "a" ASC)");
  // Only the four exact directions; a name with a blank or a hyphen is kept.
  EXPECT_EQ(build_order_clause({sort("b", "Desc"), sort("a b", "asc"), sort("c", "")}, ""),
            R"( ORDER BY "a b" ASC)");
  EXPECT_EQ(build_order_clause({}, ""), "");
  // SQLite names the table too, so an unknown column fails instead of sorting by a string.
  EXPECT_EQ(build_order_clause({sort("b", "desc"), sort("x-y", "asc")}, "my\"t"),
            R"( ORDER BY "my""t"."b" DESC, "my""t"."x-y" ASC)");
  // MySQL's builder is more lenient than the shared one: it takes Desc in mixed case and sorts
  // ascending on an unknown direction instead of dropping the rule. The fallback column id goes
  // unused because there are rules.
  EXPECT_EQ(build_mysql_order_clause({sort("b", "Desc"), sort("a", "sideways")}, "id"),
            " ORDER BY `b` DESC, `a` ASC");
  EXPECT_EQ(build_mysql_order_clause({}, "i`d"), " ORDER BY `i``d`");
  EXPECT_EQ(build_mysql_order_clause({}, std::nullopt), "");
}

TEST(TableDataSql, SelectParts) {
  // The select items arrive as finished SQL, already quoted or cast, so only the schema and table
  // are quoted here.
  EXPECT_EQ(build_pg_select_from_items("pub\"lic", "t", {R"("id")", R"("price"::text)"},
                                       PgRowLocator::None),
            R"(SELECT "id", "price"::text FROM "pub""lic"."t")");
  EXPECT_EQ(build_pg_select_from_items("s", "t", {R"("a")"}, PgRowLocator::Position),
            R"(SELECT "a", ctid::text FROM "s"."t")");
  // A ctid is unique only within one physical table, so rows read through a partitioned or
  // inherited table need tableoid as well.
  EXPECT_EQ(build_pg_select_from_items("s", "t", {R"("a")"}, PgRowLocator::TableAndPosition),
            R"(SELECT "a", ctid::text, tableoid::text FROM "s"."t")");
  // A table of no columns still has its rows, each with its locator.
  EXPECT_EQ(build_pg_select_from_items("s", "t", {}, PgRowLocator::Position),
            R"(SELECT ctid::text FROM "s"."t")");
  EXPECT_EQ(build_sqlite_data_select("main", "my\"t", {"a", "b c"}, true),
            R"(SELECT "a", "b c", rowid FROM "main"."my""t")");
  EXPECT_EQ(build_sqlite_data_select("temp", "t", {"a"}, false), R"(SELECT "a" FROM "temp"."t")");
  // The constant 1=1 gives the filter's leading AND something to attach to. The double blank comes
  // from the tail's own separator followed by the one that opens the order clause.
  EXPECT_EQ(page_tail(" AND x", " ORDER BY \"a\" ASC", 20, 40),
            R"( WHERE 1=1 AND x  ORDER BY "a" ASC LIMIT 20 OFFSET 40)");
  // With no sort rules the last argument supplies the order, and unlike page_tail the limit and
  // offset are placeholders to bind.
  EXPECT_EQ(db::mysql_select_data_query("s", "t", {"id", "a`b"}, {}, {}, "id"),
            "SELECT `id`, `a``b` FROM `s`.`t` ORDER BY `id` LIMIT ? OFFSET ?");
  EXPECT_EQ(db::mysql_select_columns("s", "t", {}), "SELECT * FROM `s`.`t`");
}

TEST(TableDataSql, NativeTypesAreSelectedAsTheyAreAndTheRestAsText) {
  for (const char* type : {"uuid", "INT4", "timestamp with time zone", "jsonb", "bpchar",
                           "double precision", "time without time zone"})
    EXPECT_EQ(pg_select_item("c", type), "\"c\"") << type;
  // Casting is the default: an empty or unrecognised type name also ends up as text.
  for (const char* type : {"numeric", "ARRAY", "interval", "bytea", "money", "oid",
                           "time with time zone", "mood", "citext", ""})
    EXPECT_EQ(pg_select_item("c", type), "\"c\"::text") << type;
}

TEST(TableDataSql, TheServerCutsEveryValueThePageShowsAsText) {
  auto column = [](std::string name, std::string type) {
    ColumnInfo c;
    c.name = std::move(name);
    c.data_type = std::move(type);
    return c;
  };
  // The innermost query picks the page's rows, the middle one casts to text, and the outer one
  // cuts each value to 10 and measures its full length. OFFSET 0 keeps the planner from merging
  // the levels, which would repeat the cast for each use. For bytea the bytes are cut before the
  // cast, and the hex length is worked out as \x plus two digits per byte, so 3 bytes give 8.
  auto select =
      build_pg_page_select("s", "t\"x",
                           {column("id", "integer"), column("b\"ody", "text"),
                            column("doc", "jsonb"), column("raw", "bytea"), column("n", "numeric")},
                           PgRowLocator::TableAndPosition, " WHERE 1=1  LIMIT 50 OFFSET 0", 10);
  ASSERT_TRUE(select);
  EXPECT_EQ(
      select->sql,
      "SELECT p.\"id\", "
      "pg_catalog.left(p.\"b\"\"ody\", 10), pg_catalog.octet_length(p.\"b\"\"ody\"), "
      "pg_catalog.left(p.\"doc\", 10), pg_catalog.octet_length(p.\"doc\"), "
      "pg_catalog.substring(p.\"raw\", 1, 10)::text, CASE WHEN "
      "pg_catalog.current_setting('bytea_output') = 'hex' THEN 2 + 2 * "
      "pg_catalog.octet_length(p.\"raw\")::int8 ELSE pg_catalog.octet_length(p.\"raw\"::text) END, "
      "pg_catalog.left(p.\"n\", 10), pg_catalog.octet_length(p.\"n\"), p.ctid, p.tableoid "
      "FROM (SELECT r.\"id\", r.\"b\"\"ody\", r.\"doc\"::text AS \"doc\", r.\"raw\", "
      "r.\"n\"::text AS \"n\", r.ctid, r.tableoid "
      "FROM (SELECT \"id\", \"b\"\"ody\", \"doc\", \"raw\", \"n\", ctid::text, tableoid::text "
      "FROM \"s\".\"t\"\"x\" WHERE 1=1  LIMIT 50 OFFSET 0) AS r OFFSET 0) AS p");
  struct Fields {
    int value, whole_length;
    bool operator==(const Fields&) const = default;
  };
  std::vector<Fields> fields;
  for (auto f : select->fields) fields.push_back({f.value, f.whole_length});
  // Pairs the result position of a value with that of its full length, -1 meaning it has none. The
  // integer is sent whole at 0, the text sits at 1 with its length at 2, and the two locators
  // close the row at 9 and 10.
  EXPECT_EQ(fields,
            (std::vector<Fields>{{0, -1}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, -1}, {10, -1}}));

  // A table without a key has only its position; a view nothing more.
  EXPECT_EQ(
      build_pg_page_select("s", "t", {column("a", "uuid")}, PgRowLocator::Position, "", 10)->sql,
      "SELECT p.\"a\", p.ctid FROM (SELECT r.\"a\", r.ctid FROM (SELECT \"a\", ctid::text "
      "FROM \"s\".\"t\") AS r OFFSET 0) AS p");
  // Beyond the server's 1,664 fields of a result, the page reads its values whole.
  std::vector<ColumnInfo> wide(831, column("c", "text"));
  // A text column takes two fields, so 831 of them plus ctid make 1,663, which fits.
  EXPECT_TRUE(build_pg_page_select("s", "t", wide, PgRowLocator::Position, "", 10));
  wide.push_back(column("d", "text"));
  EXPECT_TRUE(build_pg_page_select("s", "t", wide, PgRowLocator::None, "", 10));
  // 832 columns fill exactly 1,664 fields, so the row fits without a locator and is refused with
  // one.
  EXPECT_FALSE(build_pg_page_select("s", "t", wide, PgRowLocator::Position, "", 10));
}

// The server's octet_length counts bytes in its own encoding; ö is one byte in LATIN1 but two in
// UTF-8.
TEST(TableDataSql, TheServerCutsOnlyWhereItCountsBytesAsThePage) {
  EXPECT_TRUE(pg_server_cuts_as_page("UTF8"));
  EXPECT_TRUE(pg_server_cuts_as_page("SQL_ASCII"));
  EXPECT_FALSE(pg_server_cuts_as_page("LATIN1"));
  EXPECT_FALSE(pg_server_cuts_as_page("EUC_JP"));
}

TEST(TableDataSql, PageOffsets) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(page_offset(1, 50), 0);
  // The offset is (page - 1) * size, here 2 * 20.
  EXPECT_EQ(page_offset(3, 20), 40);
  // Pages count from 1 on every engine.
  EXPECT_EQ(page_offset(0, 50).error(), "page 0 with page size 50 is out of range");
  EXPECT_EQ(page_offset(-2, -5).error(), "page -2 with page size -5 is out of range");
  EXPECT_EQ(page_offset(1, 0), 0);
  // A negative page size would mean "no limit" to SQLite.
  EXPECT_EQ(page_offset(1, -1).error(), "page 1 with page size -1 is out of range");
  // The largest offset that still fits: (max - 1) * 1.
  EXPECT_EQ(page_offset(max, 1), max - 1);
  EXPECT_EQ(page_offset(max, 2).error(),
            fmt::format("page {} with page size 2 is out of range", max));
  // Subtracting 1 from the smallest page would itself overflow, so the page has to be checked
  // before any arithmetic.
  EXPECT_EQ(page_offset(min, 1).error(),
            fmt::format("page {} with page size 1 is out of range", min));
  // Each factor fits in 64 bits, but their product of about 1.6e19 exceeds the limit of about
  // 9.2e18.
  EXPECT_EQ(page_offset(4'000'000'000, 4'000'000'000).error(),
            "page 4000000000 with page size 4000000000 is out of range");
}

}  // namespace
}  // namespace marovent::db
