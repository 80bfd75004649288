/*
 * Feeds raw PostgreSQL binary cells to a chosen decoder and checks the JSON that comes out. A
 * table pairs decoder, bytes and expected value, and a shared helper runs both the value-building
 * path and the direct text-writing path on the same bytes, so a row fails if the two drift apart.
 * SQL NULL has a test of its own, because it arrives as a null pointer and not as an empty cell.
 */
#include "db/live/cells/pg_cells.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/json_writer.hpp"

namespace marovent::db {
namespace {

using D = PgCellDecoder;

// Takes ints because a list of char would reject 0x80 and above as narrowing where char is signed.
// Appending one char at a time also keeps zero bytes in the data.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Both paths of one cell: the value, and the text written without it, which must agree.
Json decoded(D decoder, const std::string& data) {
  // The length travels with the pointer, so a zero byte inside the data does not end the cell.
  Json value = pg_cell_to_json(decoder, data.data(), static_cast<int>(data.size()));
  std::string written;
  JsonWriter writer(written);
  write_pg_cell(writer, decoder, data.data(), static_cast<int>(data.size()));
  // A mismatch is recorded without stopping, so the caller still gets the value and checks it
  // against its own expectation.
  EXPECT_EQ(written, json_text(value));
  return value;
}

TEST(PgCellDecode, BinaryValuesOfEachDecoder) {
  struct Case {
    D decoder;
    std::string data;
    Json expected;
  };
  // Int8 rows expect strings even for -1, so no digits are lost in a reader that holds numbers as
  // doubles. NaN and the infinities are strings too, as JSON has no number for them. In the
  // Timestamp row 0x0F4240 is 1,000,000 microseconds, which lands one second after 2000-01-01.
  const Case cases[] = {
      {D::Int4, bytes({0x80, 0, 0, 0}), -2147483648},
      {D::Int2, bytes({0xFF, 0xFE}), -2},
      {D::Int8, bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "9223372036854775807"},
      {D::Int8, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "-1"},
      {D::Float8, bytes({0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), 1.5},
      {D::Float8, bytes({0x7F, 0xF8, 0, 0, 0, 0, 0, 0}), "NaN"},
      {D::Float8, bytes({0xFF, 0xF0, 0, 0, 0, 0, 0, 0}), "-Infinity"},
      {D::Float4, bytes({0x3D, 0xCC, 0xCC, 0xCD}), 0.1},  // the shortest text of the real
      {D::Float4, bytes({0x7F, 0x80, 0, 0}), "Infinity"},
      {D::Bool, bytes({1}), true},
      {D::Bool, bytes({0}), false},
      {D::Uuid,
       bytes({0xA0, 0xEE, 0xBC, 0x99, 0x9C, 0x0B, 0x4E, 0xF8, 0xBB, 0x6D, 0x6B, 0xB9, 0xBD, 0x38,
              0x0A, 0x11}),
       "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
      {D::Date, bytes({0, 0, 0, 0}), "2000-01-01"},
      {D::Date, bytes({0x7F, 0xFF, 0xFF, 0xFF}), "infinity"},
      {D::Timestamp, bytes({0, 0, 0, 0, 0, 0x0F, 0x42, 0x40}), "2000-01-01 00:00:01"},
      {D::TimestampTz, bytes({0x80, 0, 0, 0, 0, 0, 0, 0}), "-infinity"},
      {D::Time, bytes({0, 0, 0, 0, 0, 0x07, 0xA1, 0x20}), "00:00:00.500"},
      // A document is its text, keys in their order and every digit kept.
      {D::Json, R"({"b":1,"a":[true,null],"a":{"y":0,"x":0}})",
       R"({"b":1,"a":[true,null],"a":{"y":0,"x":0}})"},
      {D::Json, "null", "null"},
      {D::Jsonb, "\x01[12345678901234567890123, 2.50, \"s\"]",
       "[12345678901234567890123, 2.50, \"s\"]"},
      {D::Jsonb, "\x02{}", nullptr},  // a format this converter does not know
      {D::Jsonb, "", nullptr},
      {D::Text, "ab   ", "ab   "},
      {D::Text, "", ""},
      {D::Text, std::string("a\0b", 3), std::string("a\0b", 3)},
      {D::VersionedText,
       "\x01"
       "a.b.c",
       "a.b.c"},
      {D::VersionedText,
       "\x02"
       "a.b.c",
       nullptr},
      {D::VersionedText, "", nullptr},
      {D::Null, "anything", nullptr},
      // Lengths that do not match the type decode to null rather than to a wrong number.
      {D::Int4, bytes({0, 0, 1}), nullptr},
      {D::Int8, bytes({0, 0, 0, 1}), nullptr},
      {D::Int2, bytes({0, 0, 0, 1}), nullptr},
      {D::Float4, bytes({0, 0, 0, 0, 0, 0, 0, 0}), nullptr},
      {D::Bool, bytes({1, 1}), nullptr},
      {D::Uuid, bytes({1, 2, 3}), nullptr},
      {D::Date, bytes({0, 0}), nullptr},
      {D::Time, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), nullptr},  // negative
  };
  for (const auto& c : cases) {
    // Stays in scope through the checks below, so a failure inside decoded() also names the
    // decoder and its bytes.
    SCOPED_TRACE(testing::Message() << "decoder " << static_cast<int>(c.decoder) << " data "
                                    << testing::PrintToString(c.data));
    Json value = decoded(c.decoder, c.data);
    EXPECT_EQ(json_text(value), json_text(c.expected));
  }
}

TEST(PgCellDecode, SqlNullIsNullForEveryDecoder) {
  // Walks the numeric values, so VersionedText has to stay the last enumerator: one added after it
  // would be skipped here.
  for (int d = 0; d <= static_cast<int>(D::VersionedText); ++d) {
    auto decoder = static_cast<D>(d);
    // The null pointer is what means SQL NULL. The empty Text row above also has length 0 but a
    // real pointer, and gives "".
    EXPECT_TRUE(pg_cell_to_json(decoder, nullptr, 0).is_null()) << d;
    std::string written;
    JsonWriter writer(written);
    write_pg_cell(writer, decoder, nullptr, 0);
    EXPECT_EQ(written, "null") << d;
  }
}

}  // namespace
}  // namespace marovent::db
