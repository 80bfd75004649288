/*
 * Checks how a MySQL column's description and the text the server sent for a cell become JSON.
 * Each case builds a field by hand, so no server is needed, and goes through both_ways, which
 * compares the value path with the writer path before the result is compared with the expected
 * cell.
 */
#include "db/live/cells/mysql_cells.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/json_writer.hpp"

namespace marovent::db {
namespace {

MySqlField field(int type, unsigned flags = 0, std::string format = "") {
  MySqlField f;
  f.type = static_cast<enum_field_types>(type);
  f.flags = flags;
  f.format_name = std::move(format);
  return f;
}

// Sets the character set as well as the flag: a field from field() that carries only flags can
// still decode as text, as the VARCHAR case with ill-formed bytes shows.
MySqlField binary(int type) {
  MySqlField f = field(type, BINARY_FLAG);
  f.charset = kMySqlBinaryCharset;
  return f;
}

// Both paths, the value and the written text, give the same cell.
Json both_ways(const MySqlField& f, std::optional<std::string_view> text) {
  auto decoder = mysql_cell_decoder(f);
  Json value = mysql_cell_to_json(decoder, text);
  std::string written;
  JsonWriter writer(written);
  write_mysql_cell(writer, decoder, text);
  // The written text is parsed before comparing, so the two paths must agree on the value and its
  // JSON type, not on spacing or escapes.
  EXPECT_EQ(Json::parse(written), value) << written;
  return value;
}

TEST(MySqlCells, DecodersFollowTheColumnType) {
  struct Case {
    const char* label;
    MySqlField field;
    // nullopt is SQL NULL, which is distinct from an empty string.
    std::optional<std::string_view> text;
    Json expected;
  };
  // Strings and numbers never compare equal in Json, so each case also fixes the cell's type:
  // -9007199254740992 lies one past the bound and must be a string, while -42 is a number. BIT
  // bytes are read high byte first: 01 02 is 1 * 256 + 2 = 258. Values that hold a NUL give their
  // length, since a plain literal would end there.
  const Case cases[] = {
      // A document is its text: every digit, and the keys in their order.
      {"JSON by type code", field(245), R"({"b":1,"a":2.50})", R"({"b":1,"a":2.50})"},
      {"MariaDB JSON: LONGTEXT with its format name", field(252, 144, "json"),
       "[12345678901234567890123,null]", "[12345678901234567890123,null]"},
      {"a JSON column holding no JSON", field(245), "{oops", "{oops"},
      {"LONGTEXT holding JSON text stays text", field(252, 16), "[1,null]", "[1,null]"},
      {"VARCHAR null", field(253), "null", "null"},
      {"VARCHAR quoted", field(253), R"("x")", R"("x")"},
      {"VARCHAR empty", field(253), "", ""},
      // Text of a character set: ill-formed bytes are U+FFFD.
      {"VARCHAR lenient bytes", field(253, 128),
       "\xFF"
       "A",
       "\xEF\xBF\xBD"
       "A"},
      // The binary character set: every byte in hex, as the server holds it.
      {"VARBINARY bytes", binary(253), std::string_view("\x89PNG\0", 5), "\\x89504e4700"},
      {"BLOB bytes", binary(252), std::string_view("\xFF\x00", 2), "\\xff00"},
      {"BINARY empty", binary(254), "", "\\x"},
      {"TEXT stays text", field(252, 16), "\\x41", "\\x41"},
      {"NULL in a JSON column", field(245), std::nullopt, nullptr},
      {"INT", field(3), "-42", -42},
      {"BIGINT past 2^53 - 1", field(8), "-9007199254740992", "-9007199254740992"},
      {"BIGINT UNSIGNED", field(8, UNSIGNED_FLAG), "18446744073709551615", "18446744073709551615"},
      {"TINYINT UNSIGNED", field(1, UNSIGNED_FLAG), "255", 255},
      {"BIT", field(16), std::string_view("\x01\x02", 2), 258},
      {"YEAR", field(13), "1999", 1999},
      {"DECIMAL keeps its digits", field(246), "0.10", "0.10"},
      {"DOUBLE", field(5), "1e300", 1e300},
      {"DATETIME", field(12), "2024-01-02 03:04:05", "2024-01-02 03:04:05"},
      {"GEOMETRY bytes", field(255, 128), std::string_view("\x00\x41", 2), "\\x0041"},
      {"the NULL type", field(6), "x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(both_ways(c.field, c.text), c.expected);
  }
}

}  // namespace
}  // namespace marovent::db
