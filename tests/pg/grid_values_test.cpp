#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "change_fixture.hpp"

namespace marovent {
namespace {

// What a page shows of documents and reals, against what psql shows of the same row, and what an
// edit of a document writes back: the grid sends a document cell back as the text it showed.
TEST_F(PgChange, DocumentsAndRealsShowAsPsqlShowsThemAndKeepTheirDigitsWhenEdited) {
  ASSERT_EQ(run(fmt::format(
                "SET search_path = {};"
                "CREATE TABLE docs (id int PRIMARY KEY, b jsonb, j json, r real);"
                "INSERT INTO docs VALUES (1, '{{\"n\": 12345678901234567890123, \"p\": 2.50}}',"
                "  '{{ \"z\": 1, \"a\": [2.50, 1e400], \"z\": 3 }}', 0.1),"
                "  (2, '[1.10, -0, 3E+2]', '\"text\"', 3.4028235e38);",
                schema)),
            "");
  auto shown =
      ok("get_table_data", {{"connectionId", "pg"}, {"schema", schema}, {"table", "docs"}});
  for (int row = 0; row < 2; ++row) {
    for (const char* column : {"b", "j"}) {
      SCOPED_TRACE(fmt::format("row {} column {}", row + 1, column));
      std::string psql = scalar(fmt::format("SELECT {} FROM docs WHERE id = {}", column, row + 1));
      EXPECT_EQ(shown["rows"][row][column[0] == 'b' ? 1 : 2], Json(psql));
    }
  }
  EXPECT_EQ(shown["rows"][0][1], R"({"n": 12345678901234567890123, "p": 2.50})");
  EXPECT_EQ(shown["rows"][0][3].dump(), scalar("SELECT r FROM docs WHERE id = 1"));  // 0.1
  EXPECT_EQ(std::stof(shown["rows"][1][3].dump()),
            std::stof(scalar("SELECT r FROM docs WHERE id = 2")));  // 3.4028235e+38

  // The user changes p in the text the grid showed; n goes back with all its digits.
  std::string edited = shown["rows"][0][1].get<std::string>();
  edited.replace(edited.find("2.50"), 4, "7.25");
  ASSERT_TRUE(apply({{"type", "update"},
                     {"id", "ch-1"},
                     {"schema", schema},
                     {"table", "docs"},
                     {"primary_key", R"({"id": 1})"},
                     {"old_data", Json{{"b", shown["rows"][0][1]}}.dump()},
                     {"new_data", Json{{"b", edited}}.dump()}}));
  EXPECT_EQ(scalar("SELECT b FROM docs WHERE id = 1"),
            R"({"n": 12345678901234567890123, "p": 7.25})");
}

}  // namespace
}  // namespace marovent
