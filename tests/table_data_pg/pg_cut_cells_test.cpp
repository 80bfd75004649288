/*
 * Checks how long PostgreSQL cells reach the user: cut to a fixed number of bytes in table pages
 * and query results, with their full length listed in cut_cells, and whole when one cell is asked
 * for by its row's key. Most expected values are not written out but read from the server over a
 * separate connection, so the app's reply is compared with PostgreSQL's own text of the same cell.
 * The tests only read the fixture's tables and therefore do not depend on their order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <tuple>

#include "../pg/fixture_db.hpp"
#include "table_data_app.hpp"

namespace {

using marovent::Json;
namespace env = marovent::testing_env;

// A limit in bytes of the cell's text form, so it holds alike for text, documents and the
// hexadecimal text of bytea.
constexpr std::size_t kPrefix = 64 * 1024;

class PgCutCells : public PgTableDataTest {
 protected:
  // What the server says of the fixture, through a connection of its own.
  static std::string scalar(const std::string& sql) {
    env::PgServer pg;
    auto conn = env::pg_open(pg, fixture_db());
    return env::pg_scalar(conn.get(), sql.c_str());
  }
  // The cast to text comes before the length, so a bytea column is measured as hexadecimal text
  // with its \x, the form in which the page shows it. The column goes into the SQL as written.
  static std::int64_t octets(const std::string& column) {
    return std::stoll(
        scalar("SELECT octet_length(" + column + "::text) FROM long_cells WHERE id = 1"));
  }
  Json cell_value(const std::string& table, const std::string& column, Json key) {
    return ok("get_cell_value", {{"connectionId", "pg"},
                                 {"schema", "public"},
                                 {"table", table},
                                 {"column", column},
                                 {"key", std::move(key)}});
  }
  // The counterpart of cell_value() for lookups that must fail; it gives the error text.
  std::string cell_error(const std::string& table, const std::string& column, Json key) {
    return error("get_cell_value", {{"connectionId", "pg"},
                                    {"schema", "public"},
                                    {"table", table},
                                    {"column", column},
                                    {"key", std::move(key)}});
  }
  Json sorted_page(const std::string& table, const std::string& by) {
    return page(table, {{"sorts", {sort(by, "asc")}}});
  }
};

// Columns: id, t, j, js, b, euro, short.
TEST_F(PgCutCells, APageCarriesLongCellsCutWithTheirWholeLength) {
  auto reply = sorted_page("long_cells", "id");
  const auto& row = reply["rows"][0];
  EXPECT_EQ(row[1], std::string(kPrefix, 'x'));
  // A document comes as the first bytes of its text; bytea as its hexadecimal text.
  std::string jsonb_text = scalar("SELECT j::text FROM long_cells WHERE id = 1");
  EXPECT_EQ(row[2], jsonb_text.substr(0, kPrefix));
  EXPECT_EQ(row[3], scalar("SELECT js::text FROM long_cells WHERE id = 1").substr(0, kPrefix));
  // Filled two characters at a time up to 65,534, so that the \x added below brings the whole to
  // exactly 65,536.
  std::string hex;
  while (hex.size() < kPrefix - 2) hex += "ab";
  EXPECT_EQ(row[4], "\\x" + hex);
  // 21,845 three-byte characters: a cut never ends inside one.
  std::string euros;
  // 21,845 * 3 = 65,535 bytes. One more character would end at 65,538, past the limit, so the cut
  // stops one byte short of it.
  for (int i = 0; i < 21845; ++i) euros += "\u20ac";
  EXPECT_EQ(row[5], euros);
  EXPECT_EQ(row[6], "short");
  // Documents reach the page as the server's text, cut or not.
  EXPECT_EQ(reply["rows"][1], Json::parse(R"([2, "small", "{\"a\": 1}", "[1, 2]", "\\x0102", "€",
                                              "also short"])"));

  Json expected = Json::array();
  // The entries follow the column order. Column 6, short, is missing because it fits whole.
  for (auto [column, expression] : {std::pair{1, "t"}, {2, "j"}, {3, "js"}, {4, "b"}, {5, "euro"}})
    expected.push_back({{"row", 0}, {"column", column}, {"length", octets(expression)}});
  EXPECT_EQ(reply["cut_cells"], expected);
  // A fixed number beside the values read from the server, so the comparison above cannot pass on
  // a wrong fixture.
  EXPECT_EQ(expected[0]["length"], 200000);
}

// Columns: id, t, v, "we""ird", a. Each cell is what the server's left() gives of it, whole up to
// the limit in bytes; a cut one has the length octet_length() counts.
TEST_F(PgCutCells, TheLimitIsCountedInBytesAndACutEndsOnACharacter) {
  auto reply = sorted_page("edge_cells", "id");
  ASSERT_EQ(reply["rows"].size(), 6u);
  // Null cells stay null and the empty strings of the next row stay empty; neither is taken for a
  // cut cell.
  EXPECT_EQ(reply["rows"][0], Json::parse("[1, null, null, null, null]"));
  EXPECT_EQ(reply["rows"][1], Json::parse(R"([2, "", "", "", "{}"])"));
  struct Cell {
    int id;
    int column;
    const char* left;  // what the page holds of the cell, as the server gives it
  };
  // The ids run from 1 to 6 in page order, so a row's position is its id less one. Rows 3 and 5
  // are compared whole. left() counts characters while the limit counts bytes, which is why row 6,
  // with multibyte text, is cut after 21,846 characters and row 4 after 65,536.
  for (const Cell& cell : std::initializer_list<Cell>{
           {3, 1, "t"},
           {3, 2, "v"},
           {3, 3, R"("we""ird")"},
           {4, 1, "left(t, 65536)"},
           {4, 2, "left(v, 65536)"},
           {4, 3, R"(left("we""ird", 65536))"},
           {4, 4, "left(a::text, 65536)"},
           {5, 1, "t"},
           {5, 2, "v"},
           {6, 1, "left(t, 21846)"},
           {6, 2, "left(v, 21846)"},
       }) {
    auto shown = reply["rows"][cell.id - 1][cell.column];
    EXPECT_TRUE(shown ==
                scalar(fmt::format("SELECT {} FROM edge_cells WHERE id = {}", cell.left, cell.id)))
        << cell.id << ", " << cell.column << ": " << shown.get<std::string>().size() << " bytes";
  }
  auto length = [](const char* column, int id) {
    return std::stoll(scalar(
        fmt::format("SELECT octet_length({}::text) FROM edge_cells WHERE id = {}", column, id)));
  };
  Json expected = Json::array();
  // Only rows 4 and 6 are listed, by row and then by column. The doubled quotes are SQL quoting
  // for a column named we"ird.
  for (auto [id, column, name] : {std::tuple{4, 1, "t"},
                                  {4, 2, "v"},
                                  {4, 3, R"("we""ird")"},
                                  {4, 4, "a"},
                                  {6, 1, "t"},
                                  {6, 2, "v"}})
    expected.push_back({{"row", id - 1}, {"column", column}, {"length", length(name, id)}});
  EXPECT_EQ(reply["cut_cells"], expected);
  // One byte over the limit of 65,536 is already enough for a cut, for plain text in row 4 and for
  // multibyte text in row 6.
  EXPECT_EQ(expected[0]["length"], 65537);
  EXPECT_EQ(expected[4]["length"], 65537);
}

TEST_F(PgCutCells, ATableOfMoreColumnsThanTheServerCanCutComesCutToo) {
  auto reply = page("many_texts", Json::object());
  ASSERT_EQ(reply["rows"].size(), 1u);
  const auto& row = reply["rows"][0];
  // 1,000 columns of the table and one value added behind them, so index 999 is the table's last
  // column.
  ASSERT_EQ(row.size(), 1001u);  // and the row's position
  EXPECT_EQ(row[0], "first");
  EXPECT_EQ(row[1], nullptr);
  EXPECT_TRUE(row[999] == std::string(kPrefix, 'w'));
  EXPECT_EQ(reply["cut_cells"], Json::parse(R"([{"row": 0, "column": 999, "length": 70000}])"));
}

TEST_F(PgCutCells, APageWithoutLongCellsNamesNoCuts) {
  // Row 2 of long_cells has only short values. The key cut_cells is then left out altogether and
  // is not an empty list.
  auto reply = page("long_cells", {{"filters", {filter("id", "eq", "2")}}});
  ASSERT_EQ(reply["rows"].size(), 1u);
  EXPECT_FALSE(reply.contains("cut_cells"));
}

TEST_F(PgCutCells, OneCellComesWholeByTheRowsKeyOrCtid) {
  EXPECT_TRUE(cell_value("long_cells", "t", {{"id", 1}}) == std::string(200000, 'x'));
  EXPECT_TRUE(cell_value("long_cells", "j", {{"id", 1}}) ==
              scalar("SELECT j::text FROM long_cells WHERE id = 1"));
  EXPECT_TRUE(cell_value("long_cells", "b", {{"id", 1}}) ==
              scalar("SELECT b::text FROM long_cells WHERE id = 1"));
  EXPECT_EQ(cell_value("long_cells", "short", {{"id", 2}}), "also short");
  EXPECT_EQ(cell_value("long_cells", "js", {{"id", 2}}), "[1, 2]");
  // The key as the page holds it: a number, or its text.
  EXPECT_EQ(cell_value("long_cells", "short", {{"id", "2"}}), "also short");

  // Here the page adds the row's ctid behind the only column, t, and that value serves as the key
  // below. A ctid is the row's physical place and changes when the row is updated, so it must come
  // from a current page.
  auto loose = page("long_loose", {{"sorts", {sort("t", "desc")}}});
  ASSERT_EQ(loose["cut_cells"], Json::parse(R"([{"row": 0, "column": 0, "length": 70000}])"));
  EXPECT_TRUE(cell_value("long_loose", "t", {{"ctid", loose["rows"][0][1]}}) ==
              std::string(70000, 'y'));
}

TEST_F(PgCutCells, AKeyThatFindsNoRowOrNothingToFindByFails) {
  EXPECT_EQ(cell_error("long_cells", "t", {{"id", 99}}), "The row is no longer in the table");
  // An empty object and an array name no column to search by, so both are refused with the same
  // message.
  EXPECT_EQ(cell_error("long_cells", "t", Json::object()), "The row has no key to find it by");
  EXPECT_EQ(cell_error("long_cells", "t", Json::array()), "The row has no key to find it by");
  // rfind with position 0 looks only at the start of the text, so this checks the beginning of the
  // server's message and leaves the rest open.
  EXPECT_EQ(cell_error("long_cells", "ghost", {{"id", 1}}).rfind("ERROR: column \"ghost\"", 0), 0u)
      << cell_error("long_cells", "ghost", {{"id", 1}});
}

TEST_F(PgCutCells, QueryResultsCarryLongCellsCutToo) {
  auto reply =
      ok("execute_query_multi",
         {{"connectionId", "pg"}, {"query", "SELECT t, j, short FROM long_cells ORDER BY id"}});
  // Each result set has its own cut_cells, and its columns are counted in the order of the SELECT:
  // j is column 1 here but column 2 in a page of the table.
  const auto& set = reply["result_sets"][0];
  EXPECT_EQ(set["rows"][0][0], std::string(kPrefix, 'x'));
  EXPECT_EQ(set["rows"][0][2], "short");
  EXPECT_EQ(set["rows"][1], Json::parse(R"(["small", "{\"a\": 1}", "also short"])"));
  std::string jsonb_text = scalar("SELECT j::text FROM long_cells WHERE id = 1");
  EXPECT_EQ(set["rows"][0][1], jsonb_text.substr(0, kPrefix));
  // The braces of the JSON are doubled because the text goes through fmt::format, and the single
  // pair takes the length of the document.
  EXPECT_EQ(set["cut_cells"],
            Json::parse(fmt::format(R"([{{"row": 0, "column": 0, "length": 200000}},
                                                          {{"row": 0, "column": 1, "length": {}}}])",
                                    jsonb_text.size())));
}

}  // namespace
