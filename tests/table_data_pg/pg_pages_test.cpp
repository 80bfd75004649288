#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "../support/cancelled_page.hpp"
#include "../support/pattern_filters.hpp"
#include "../support/uncounted_page.hpp"
#include "table_data_app.hpp"

namespace {

using marovent::Json;

Json column_of(const Json& reply, std::size_t i) {
  return reply.at("columns").at(i);
}

TEST_F(PgTableDataTest, PagesDefaultToTheFirstFiftyRows) {
  auto first = page("numbered");
  EXPECT_EQ(first["total_rows"], 75);
  EXPECT_EQ(first["page"], 1);
  EXPECT_EQ(first["page_size"], 50);
  EXPECT_EQ(first["execution_time_ms"], nullptr);
  ASSERT_EQ(first["rows"].size(), 50u);
  EXPECT_EQ(first["rows"][0], Json::parse(R"([1, "row 1"])"));

  auto third = page("numbered", {{"page", 3}, {"pageSize", 20}, {"sorts", {sort("id", "asc")}}});
  ASSERT_EQ(third["rows"].size(), 20u);
  EXPECT_EQ(third["rows"][0][0], 41);
  EXPECT_EQ(third["page_size"], 20);

  EXPECT_EQ(error("get_table_data", args("numbered", {{"page", 0}})),
            "page 0 with page size 50 is out of range");
  EXPECT_EQ(error("get_table_data", args("numbered", {{"page", -9223372036854775807 - 1}})),
            "page -9223372036854775808 with page size 50 is out of range");
}

// A lookup of the first rows skips the count: the view pages without it and fails with it, so
// no count ran. The reply's total is null.
TEST_F(PgTableDataTest, APageWithoutItsCountNeverCountsTheRows) {
  EXPECT_EQ(error("get_table_data", args("first_only", {{"pageSize", 1}})),
            "ERROR: division by zero");
  marovent::test_support::expect_uncounted_page(
      page("first_only", {{"pageSize", 1}, {"countRows", false}}), Json::parse(R"([[1, "row 1"]])"),
      1, 2);

  auto filtered =
      page("numbered",
           {{"filters", {filter("label", "eq", "row 7")}}, {"pageSize", 0}, {"countRows", false}});
  marovent::test_support::expect_uncounted_page(filtered, Json::array(), 0, 2);
  EXPECT_EQ(page("numbered",
                 {{"filters", {filter("label", "eq", "row 7")}}, {"countRows", false}})["rows"],
            Json::parse(R"([[7, "row 7"]])"));
  EXPECT_EQ(page("numbered", {{"countRows", true}})["total_rows"], 75);
}

// A cancel of the connection, or of the page's own run, stops a page while its statements run,
// and the page is refused with the cancel's text; a cancel with nothing running says so.
TEST_F(PgTableDataTest, ACancelledPageIsRefusedAndACancelOfNothingSaysSo) {
  marovent::test_support::expect_pages_cancelled(
      [&](const std::string& name, const Json& a) { return call(name, a); }, "pg",
      {args("slow_page", {{"runId", "page-1"}})});
  EXPECT_EQ(page("numbered")["total_rows"], 75);
}

// Asked for, a page says what an unasked sort would cost: the columns that lead a whole b-tree
// index (not a partial, hash or later-column one), and the row count of the statistics once the
// table has been analysed; a view has neither.
TEST_F(PgTableDataTest, SortHintsNameTheIndexedColumnsAndTheAnalysedRowCount) {
  const std::string schema = "sort_hints_" + std::to_string(::getpid());
  auto editor = [&](const std::string& sql) {
    auto r = call("execute_query_multi", {{"connectionId", "pg"}, {"query", sql}});
    EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error());
  };
  editor(fmt::format(
      "DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0}; CREATE TABLE {0}.big (id int PRIMARY "
      "KEY, at timestamptz, k int, p int, h int, a int, b int); INSERT INTO {0}.big SELECT g, "
      "now(), g, g, g, g, g FROM generate_series(1, 150000) g; CREATE INDEX ON {0}.big (k DESC); "
      "CREATE INDEX ON {0}.big (p) WHERE p > 0; CREATE INDEX ON {0}.big USING hash (h); CREATE "
      "INDEX ON {0}.big (a, b); CREATE VIEW {0}.v AS SELECT * FROM {0}.big; ANALYZE {0}.big",
      schema));
  const Json asked{{"pageSize", 1}, {"sortHints", true}};
  auto hints = page("big", asked, schema)["sort_hints"];
  EXPECT_EQ(hints["indexed_columns"], Json::parse(R"(["a", "id", "k"])"));
  ASSERT_TRUE(hints["estimated_rows"].is_number_integer()) << hints.dump();
  EXPECT_GT(hints["estimated_rows"].get<std::int64_t>(), 100'000);
  EXPECT_LT(hints["estimated_rows"].get<std::int64_t>(), 200'000);
  EXPECT_EQ(page("v", asked, schema)["sort_hints"],
            Json::parse(R"({"indexed_columns": [], "estimated_rows": null})"));
  EXPECT_FALSE(page("big", {{"pageSize", 1}}, schema).contains("sort_hints"));
  editor("DROP SCHEMA " + schema + " CASCADE");
}

TEST_F(PgTableDataTest, TypesTheConverterCannotReadArriveAsText) {
  auto typed = page("typed");
  EXPECT_EQ(typed["rows"], Json::parse(R"([[1, "12.50", "{a,b}", "2024-01-01T08:00:00+00:00"]])"));
  EXPECT_EQ(column_of(typed, 1)["data_type"], "numeric");
  EXPECT_EQ(column_of(typed, 2)["data_type"], "ARRAY");
  EXPECT_EQ(column_of(typed, 0)["editable"], false);  // the key
  EXPECT_EQ(column_of(typed, 1)["editable"], true);
}

TEST_F(PgTableDataTest, TablesWithoutAKeyCarryTheirCtidButViewsDoNot) {
  auto loose = page("loose", {{"sorts", {sort("a", "asc")}}});
  EXPECT_EQ(loose["columns"].size(), 2u);
  EXPECT_EQ(loose["rows"], Json::parse(R"j([["x", 1, "(0,1)"], ["y", 2, "(0,2)"]])j"));
  auto view = page("loose_view", {{"sorts", {sort("a", "asc")}}});
  EXPECT_EQ(view["rows"], Json::parse(R"([["x", 1], ["y", 2]])"));
  EXPECT_EQ(column_of(view, 0)["editable"], false);
}

TEST_F(PgTableDataTest, GeneratedAndIdentityAlwaysColumnsAreNotEditable) {
  auto generated = page("generated_cols");
  Json flags = Json::array();
  for (const auto& c : generated["columns"])
    flags.push_back({c["name"], c["editable"], c["is_generated"]});
  EXPECT_EQ(flags, Json::parse(R"([["always_id", false, false], ["default_id", true, false],
                                   ["base", true, false], ["doubled", false, true]])"));
  EXPECT_EQ(generated["rows"][0].size(), 5u);  // and the ctid
}

TEST_F(PgTableDataTest, FiltersAreBoundInCountAndPage) {
  auto both =
      page("people", {{"filters", {filter("name", "contains", "ab"), filter("age", "gt", "30")}},
                      {"sorts", {sort("age", "asc")}}});
  EXPECT_EQ(both["total_rows"], 3);
  Json names = Json::array();
  for (const auto& row : both["rows"]) names.push_back(row[1]);
  EXPECT_EQ(names, Json::parse(R"(["Crab", "Zabel", "o'ab"])"));

  // The value is read as the column's type, by the server, which names what it cannot read.
  EXPECT_EQ(error("get_table_data", args("people", {{"filters", {filter("age", "gt", "abc")}}})),
            "ERROR: invalid input syntax for type integer: \"abc\"");
  // A name with a blank is used as it is; an unknown operator is refused, not dropped.
  EXPECT_EQ(page("people", {{"filters", {filter("a b", "eq", "none")}}})["total_rows"], 0);
  EXPECT_EQ(page("people", {{"filters", {filter("a b", "eq", "x")}}})["total_rows"], 2);
  EXPECT_EQ(error("get_table_data",
                  args("people",
                       {{"filters", {filter("a b", "eq", "x"), filter("name", "like", "none")}}})),
            "unknown filter operator \"like\"");
  EXPECT_EQ(error("get_table_data", args("people", {{"filters", {filter("ghost", "eq", "1")}}}))
                .rfind("ERROR: column \"ghost\" does not exist", 0),
            0u);
  // A quote in a value is data.
  EXPECT_EQ(page("people", {{"filters", {filter("name", "eq", "o'ab")}}})["total_rows"], 1);
  EXPECT_EQ(page("people", {{"filters", {filter("name", "null", "")}}})["total_rows"], 0);
  EXPECT_EQ(error("get_table_data",
                  args("people", {{"filters", {filter("name", "eq", std::string("o\0ab", 4))}}})),
            "PostgreSQL does not accept the NUL character (U+0000) in names or values");
}

TEST_F(PgTableDataTest, SortsApplyInOrderAndOnlyExactDirections) {
  auto rows = page("sorted", {{"sorts", {sort("b", "desc"), sort("a", "ASC")}}})["rows"];
  EXPECT_EQ(rows, Json::parse("[[1, 2, \"(0,3)\"], [2, 2, \"(0,4)\"], [1, 1, \"(0,1)\"], "
                              "[2, 1, \"(0,2)\"]]"));
  // "Desc" is dropped, so the second key alone orders the rows.
  auto dropped = page("sorted", {{"sorts", {sort("b", "Desc"), sort("a", "desc")}}})["rows"];
  EXPECT_EQ(dropped[0][0], 2);
  EXPECT_EQ(dropped[1][0], 2);
}

// Sorts and the order of unsorted pages follow the table's own column, not the text that the
// page shows for it: numeric, money, interval and enum columns sort as psql sorts them. Without
// a sort a table with a key pages by its key.
TEST_F(PgTableDataTest, PagesSortByTheColumnsOwnValues) {
  const std::string schema = "pages_sort_" + std::to_string(::getpid());
  auto editor = [&](const std::string& sql) {
    auto r = call("execute_query_multi", {{"connectionId", "pg"}, {"query", sql}});
    EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error());
    return r.value_or(Json());
  };
  editor("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema +
         "; CREATE TYPE " + schema +
         ".mood AS ENUM ('sad', 'ok', 'happy');"
         "CREATE TABLE " +
         schema +
         ".invoice (id int PRIMARY KEY, \"Total\" numeric(10,2), "
         "m money, span interval, mood " +
         schema +
         ".mood);"
         "INSERT INTO " +
         schema +
         ".invoice VALUES (3, 9.91, 9.91, '9 days', 'sad'), "
         "(1, 25.86, 25.86, '25 days', 'happy'), (4, 8.94, 8.94, '1 day', 'ok'), "
         "(2, 23.86, 23.86, '2 days 01:00', 'sad')");
  auto ids = [](const Json& reply) {
    std::vector<int> out;
    for (const auto& row : reply.at("rows")) out.push_back(row.at(0).get<int>());
    return out;
  };
  auto psql_order = [&](const std::string& column) {
    auto r = editor("SELECT id FROM " + schema + ".invoice ORDER BY " + column + " DESC, id");
    std::vector<int> out;
    for (const auto& row : r["result_sets"][0]["rows"]) out.push_back(row.at(0).get<int>());
    return out;
  };
  for (const char* column : {"Total", "m", "span", "mood"}) {
    auto sorted = page("invoice", {{"sorts", {sort(column, "desc"), sort("id", "asc")}}}, schema);
    EXPECT_EQ(ids(sorted), psql_order(std::string("\"") + column + "\"")) << column;
  }
  EXPECT_EQ(ids(page("invoice", Json::object(), schema)), (std::vector<int>{1, 2, 3, 4}));
  // A page without a key and without a sort leaves the session's own setting as it was.
  editor("CREATE TABLE " + schema + ".loose (v int); INSERT INTO " + schema +
         ".loose VALUES (1), (2); SET synchronize_seqscans = off");
  EXPECT_EQ(page("loose", Json::object(), schema)["rows"].size(), 2u);
  EXPECT_EQ(editor("SHOW synchronize_seqscans")["result_sets"][0]["rows"][0][0], "off");
  editor("RESET synchronize_seqscans");
  EXPECT_EQ(page("loose", Json::object(), schema)["rows"].size(), 2u);
  EXPECT_EQ(editor("SHOW synchronize_seqscans")["result_sets"][0]["rows"][0][0], "on");
  editor("DROP SCHEMA " + schema + " CASCADE");
}

TEST_F(PgTableDataTest, NamesWithQuotesNameTheirTable) {
  EXPECT_EQ(page("we\"ird")["rows"], Json::parse(R"([[1, "quoted"]])"));
  EXPECT_EQ(error("get_table_data", args("numbered\" --")),
            "ERROR: relation \"public.numbered\" --\" does not exist");
  EXPECT_EQ(error("get_table_data", args("numbered", Json::object(), "nope")).substr(0, 6),
            "ERROR:");
  EXPECT_EQ(error("get_table_data",
                  {{"connectionId", "other"}, {"schema", "public"}, {"table", "numbered"}}),
            "Connection not found");
}

TEST_F(PgTableDataTest, ACompositeForeignKeyListsEachColumnOnce) {
  auto child = page("child");
  ASSERT_EQ(child["columns"].size(), 3u);
  EXPECT_EQ(child["rows"], Json::parse("[[10, 1, 2]]"));
  EXPECT_EQ(column_of(child, 1)["fk_ref"], Json::parse(R"(["parent", "a"])"));
  EXPECT_EQ(column_of(child, 2)["fk_ref"], Json::parse(R"(["parent", "b"])"));
  auto preview = ok("get_fk_preview", args("child", {{"column", "x"}, {"value", "10"}}));
  ASSERT_EQ(preview["columns"].size(), 3u);
  EXPECT_EQ(preview["rows"], Json::parse("[[10, 1, 2]]"));
}

TEST_F(PgTableDataTest, ThePreviewFindsOneRowByItsText) {
  auto found = ok("get_fk_preview", args("customers", {{"column", "id"}, {"value", "7"}}));
  EXPECT_EQ(found["rows"], Json::parse(
                               R"([[7, "Ada", "10.25", "{1,2}",
                                    "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"]])"));
  EXPECT_EQ(found["total_rows"], 1);
  EXPECT_EQ(found["page"], 1);
  EXPECT_EQ(found["page_size"], 1);
  EXPECT_EQ(found["execution_time_ms"], nullptr);
  EXPECT_EQ(column_of(found, 0)["editable"], true);

  auto missing = ok("get_fk_preview", args("customers", {{"column", "id"}, {"value", "8"}}));
  EXPECT_EQ(missing["rows"], Json::array());
  EXPECT_EQ(missing["total_rows"], 1);
  EXPECT_EQ(missing["columns"].size(), 5u);

  auto lower =
      ok("get_fk_preview",
         args("customers", {{"column", "ref"}, {"value", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"}}));
  EXPECT_EQ(lower["rows"].size(), 1u);
  // The value is read as a uuid by the server, so its case does not matter.
  auto upper =
      ok("get_fk_preview",
         args("customers", {{"column", "ref"}, {"value", "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"}}));
  EXPECT_EQ(upper["rows"].size(), 1u);
  EXPECT_EQ(error("get_fk_preview", args("customers", {{"column", "id"}, {"value", "seven"}})),
            "ERROR: invalid input syntax for type integer: \"seven\"");

  EXPECT_EQ(ok("get_fk_preview", args("loose", {{"column", "a"}, {"value", "x"}}))["rows"],
            Json::parse(R"([["x", 1]])"));  // no locator
  EXPECT_EQ(error("get_fk_preview",
                  args("customers", {{"column", "id"}, {"value", std::string("7\0", 2)}})),
            "PostgreSQL does not accept the NUL character (U+0000) in names or values");
}

// Comparisons take the column's own type (1.5 equals the numeric 1.50, whose text differs), so
// an index on the column serves them; names with a hyphen or a blank are used as they are.
TEST_F(PgTableDataTest, ComparisonsReadTheValueAsTheColumnsType) {
  EXPECT_EQ(page("patterns", {{"filters", {filter("odd-name", "eq", "1.5")}}})["rows"],
            Json::parse(R"([[1, "a%b", "1.50", "x"]])"));
  EXPECT_EQ(page("patterns", {{"filters", {filter("odd-name", "neq", "1.5")}}})["total_rows"], 4);
  auto above = page("patterns", {{"filters", {filter("odd-name", "gt", "2")}},
                                 {"sorts", {sort("odd-name", "desc")}}});
  EXPECT_EQ(above["total_rows"], 3);
  EXPECT_EQ(above["rows"][0][0], 5);
  EXPECT_EQ(page("patterns", {{"filters", {filter("odd-name", "lt", "2")}}})["total_rows"], 1);
  auto by_blank = page("patterns", {{"sorts", {sort("a b", "desc"), sort("id", "asc")}}});
  EXPECT_EQ(by_blank["rows"][0][0], 3);
  EXPECT_EQ(
      ok("get_fk_preview", args("patterns", {{"column", "odd-name"}, {"value", "1.5"}}))["rows"]
          .size(),
      1u);
}

// The LIKE operators match the value as it is written, on every engine.
TEST_F(PgTableDataTest, PatternCharactersInAValueMatchThemselves) {
  marovent::test_support::expect_pattern_cases([&](const Json& rule) {
    std::vector<std::string> values;
    Json rows = page("patterns", {{"filters", {rule}}})["rows"];
    for (const auto& row : rows) values.push_back(row[1].get<std::string>());
    return values;
  });
}

}  // namespace
