#include "db/table_data/page_sql.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "db/table_data/mysql_page_sql.hpp"

namespace marovent::db {
namespace {

FilterRule filter(std::string column, std::string op, std::string value = "") {
  return {"f", std::move(column), std::move(op), std::move(value)};
}
SortRule sort(std::string column, std::string order) {
  return {"s", std::move(column), std::move(order)};
}

TEST(TableDataSql, SafeIdentifiersAreLettersDigitsAndUnderscores) {
  for (const char* name : {"a", "_", "user_id", "Größe", "名前", "колонка", "x٣", "Ⅻ", "a1_B2"})
    EXPECT_TRUE(is_safe_identifier(name)) << name;
  for (const char* name : {"", "a b", "a\"b", "a.b", "a-b", "a;b", "a'b", "a\tb", "é\xCC", "$1"})
    EXPECT_FALSE(is_safe_identifier(name)) << name;
}

TEST(TableDataSql, PostgresFiltersBindEveryValueInOrder) {
  int counter = 0;
  auto clause = build_pg_filter_clause(
      {filter("name", "contains", "ab"), filter("age", "gt", "30"), filter("gone", "null", "x"),
       filter("a b", "eq", "dropped"), filter("c", "like", "dropped"), filter("d", "ends", "z")},
      counter);
  EXPECT_EQ(clause.text,
            R"( AND "name"::text ILIKE '%' || $1 || '%' AND "age"::numeric > $2::numeric)"
            R"( AND "gone" IS NULL AND "d"::text ILIKE '%' || $3)");
  EXPECT_EQ(clause.values, (std::vector<std::string>{"ab", "30", "z"}));
  EXPECT_EQ(counter, 3);
}

TEST(TableDataSql, EveryOperatorOnEachEngine) {
  struct Case {
    const char* op;
    const char* pg;
    const char* sqlite;
    const char* mysql;
  };
  const Case cases[] = {
      {"eq", R"("c"::text = $1)", R"("t"."c" = ?)", "`c` = ?"},
      {"neq", R"("c"::text != $1)", R"("t"."c" != ?)", "`c` <> ?"},
      {"gt", R"("c"::numeric > $1::numeric)", R"(CAST("t"."c" AS REAL) > CAST(? AS REAL))",
       "`c` > ?"},
      {"lt", R"("c"::numeric < $1::numeric)", R"(CAST("t"."c" AS REAL) < CAST(? AS REAL))",
       "`c` < ?"},
      {"contains", R"("c"::text ILIKE '%' || $1 || '%')", R"("t"."c" LIKE '%' || ? || '%')",
       "`c` LIKE CONCAT('%', ?, '%')"},
      {"starts", R"("c"::text ILIKE $1 || '%')", R"("t"."c" LIKE ? || '%')",
       "`c` LIKE CONCAT(?, '%')"},
      {"ends", R"("c"::text ILIKE '%' || $1)", R"("t"."c" LIKE '%' || ?)",
       "`c` LIKE CONCAT('%', ?)"},
      {"null", R"("c" IS NULL)", R"("t"."c" IS NULL)", "`c` IS NULL"},
      {"notnull", R"("c" IS NOT NULL)", R"("t"."c" IS NOT NULL)", "`c` IS NOT NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    int counter = 0;
    bool binds = std::string_view(c.op) != "null" && std::string_view(c.op) != "notnull";
    auto pg = build_pg_filter_clause({filter("c", c.op, "v")}, counter);
    EXPECT_EQ(pg.text, std::string(" AND ") + c.pg);
    EXPECT_EQ(pg.values.size(), binds ? 1u : 0u);
    auto sqlite = build_sqlite_filter_clause({filter("c", c.op, "v")}, "t");
    EXPECT_EQ(sqlite.text, std::string(" AND ") + c.sqlite);
    EXPECT_EQ(sqlite.values, pg.values);
    auto mysql = db::mysql_filter_clause({filter("c", c.op, "v")});
    EXPECT_EQ(mysql.text, std::string(" WHERE ") + c.mysql);
    EXPECT_EQ(mysql.values, pg.values);
  }
}

TEST(TableDataSql, MySqlUsesEveryRuleAndQuotesItsNames) {
  auto clause = db::mysql_filter_clause(
      {filter("a b", "eq", "1"), filter("c", "like", "2"), filter("x`y", "null")});
  EXPECT_EQ(clause.text, " WHERE `a b` = ? AND `c` = ? AND `x``y` IS NULL");
  EXPECT_EQ(clause.values, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(db::mysql_count_query("s`", "t", clause),
            "SELECT COUNT(*) FROM `s```.`t` WHERE `a b` = ? AND `c` = ? AND `x``y` IS NULL");
}

TEST(TableDataSql, SortRules) {
  EXPECT_EQ(build_order_clause({sort("b", "desc"), sort("a", "ASC")}),
            R"( ORDER BY "b" DESC, "a" ASC)");
  EXPECT_EQ(build_order_clause({sort("b", "Desc"), sort("a b", "asc"), sort("c", "")}), "");
  EXPECT_EQ(build_order_clause({}), "");
  // SQLite names the table too, so an unknown column fails instead of sorting by a string.
  EXPECT_EQ(build_sqlite_order_clause({sort("b", "desc"), sort("a b", "asc")}, "my\"t"),
            R"( ORDER BY "my""t"."b" DESC)");
  EXPECT_EQ(db::mysql_order_clause({sort("b", "Desc"), sort("a", "sideways")}, "id"),
            " ORDER BY `b` DESC, `a` ASC");
  EXPECT_EQ(db::mysql_order_clause({}, "i`d"), " ORDER BY `i``d`");
  EXPECT_EQ(db::mysql_order_clause({}, std::nullopt), "");
}

TEST(TableDataSql, SelectParts) {
  EXPECT_EQ(build_pg_select_from_items("pub\"lic", "t", {R"("id")", R"("price"::text)"}, false),
            R"(SELECT "id", "price"::text FROM "pub""lic"."t")");
  EXPECT_EQ(build_pg_select_from_items("s", "t", {R"("a")"}, true),
            R"(SELECT "a", ctid::text FROM "s"."t")");
  EXPECT_EQ(build_sqlite_data_select("my\"t", {"a", "b c"}, true),
            R"(SELECT "a", "b c", rowid FROM "my""t")");
  EXPECT_EQ(build_sqlite_data_select("t", {"a"}, false), R"(SELECT "a" FROM "t")");
  EXPECT_EQ(page_tail(" AND x", " ORDER BY \"a\" ASC", 20, 40),
            R"( WHERE 1=1 AND x  ORDER BY "a" ASC LIMIT 20 OFFSET 40)");
  EXPECT_EQ(db::mysql_select_data_query("s", "t", {}, {}, "id"),
            "SELECT * FROM `s`.`t` ORDER BY `id` LIMIT ? OFFSET ?");
}

TEST(TableDataSql, NativeTypesAreSelectedAsTheyAreAndTheRestAsText) {
  for (const char* type : {"uuid", "INT4", "timestamp with time zone", "jsonb", "bpchar",
                           "double precision", "time without time zone"})
    EXPECT_EQ(pg_select_item("c", type), "\"c\"") << type;
  for (const char* type : {"numeric", "ARRAY", "interval", "bytea", "money", "oid",
                           "time with time zone", "mood", "citext", ""})
    EXPECT_EQ(pg_select_item("c", type), "\"c\"::text") << type;
}

TEST(TableDataSql, PageOffsets) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(page_offset(1, 50), 0);
  EXPECT_EQ(page_offset(3, 20), 40);
  // Pages count from 1 on every engine.
  EXPECT_EQ(page_offset(0, 50).error(), "page 0 with page size 50 is out of range");
  EXPECT_EQ(page_offset(-2, -5).error(), "page -2 with page size -5 is out of range");
  EXPECT_EQ(page_offset(1, 0), 0);
  EXPECT_EQ(page_offset(max, 1), max - 1);
  EXPECT_EQ(page_offset(max, 2).error(),
            fmt::format("page {} with page size 2 is out of range", max));
  EXPECT_EQ(page_offset(min, 1).error(),
            fmt::format("page {} with page size 1 is out of range", min));
  EXPECT_EQ(page_offset(4'000'000'000, 4'000'000'000).error(),
            "page 4000000000 with page size 4000000000 is out of range");
}

}  // namespace
}  // namespace marovent::db
