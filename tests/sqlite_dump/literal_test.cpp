/*
 * Checks the SQL text that sqlite_literal gives for a stored value of each SQLite storage class,
 * and that append_sqlite_literal adds to a string instead of replacing it. One table pairs values
 * with the exact text expected and one loop compares them, so a further case is just another row.
 * Only text is compared here; no database is opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "db/jobs/sqlite_dump/literal.hpp"

namespace {

using marovent::db::sqlite_literal;
using marovent::db::SqliteStoredValue;

struct Case {
  SqliteStoredValue value;
  std::string literal;
};

TEST(SqliteLiteral, EachStorageClass) {
  using namespace std::string_view_literals;
  // SQLite has no keyword for infinity. The expected 9e999 lies beyond the range of a double, so
  // SQLite reads it back as infinity; NaN has no such form and becomes NULL.
  const double inf = std::numeric_limits<double>::infinity();
  // Rows with a NUL byte use the sv suffix, which keeps the length: "a\0b"sv is three bytes, where
  // a plain C string would end after the a.
  const Case cases[] = {
      {SqliteStoredValue::null(), "NULL"},
      {SqliteStoredValue::of_integer(0), "0"},
      {SqliteStoredValue::of_integer(-42), "-42"},
      {SqliteStoredValue::of_integer(std::numeric_limits<std::int64_t>::max()),
       "9223372036854775807"},
      {SqliteStoredValue::of_integer(std::numeric_limits<std::int64_t>::min()),
       "-9223372036854775808"},
      // Reals keep a point or an exponent, so that they stay reals in any column.
      {SqliteStoredValue::of_real(100.0), "100.0"},
      {SqliteStoredValue::of_real(0.1), "0.1"},
      {SqliteStoredValue::of_real(-2.5), "-2.5"},
      {SqliteStoredValue::of_real(-0.0), "-0.0"},
      {SqliteStoredValue::of_real(1e18), "1e18"},
      {SqliteStoredValue::of_real(1e20), "1e20"},
      {SqliteStoredValue::of_real(1e-7), "1e-7"},
      {SqliteStoredValue::of_real(1.5e-7), "1.5e-7"},
      {SqliteStoredValue::of_real(1.5e300), "1.5e300"},
      {SqliteStoredValue::of_real(0.1 + 0.2), "0.30000000000000004"},
      {SqliteStoredValue::of_real(inf), "9e999"},
      {SqliteStoredValue::of_real(-inf), "-9e999"},
      {SqliteStoredValue::of_real(std::nan("")), "NULL"},
      {SqliteStoredValue::of_text("Ann"), "'Ann'"},
      {SqliteStoredValue::of_text("it's"), "'it''s'"},
      {SqliteStoredValue::of_text("''"), "''''''"},
      {SqliteStoredValue::of_text(""), "''"},
      {SqliteStoredValue::of_text("a\nb\r\n"), "'a\nb\r\n'"},
      {SqliteStoredValue::of_text("caf\xC3\xA9 \xF0\x9F\x98\x80"),
       "'caf\xC3\xA9 \xF0\x9F\x98\x80'"},
      // Bytes that would not come back as they are: a NUL, ill-formed UTF-8, a surrogate.
      {SqliteStoredValue::of_text("a\0b"sv), "CAST(X'610062' AS TEXT)"},
      {SqliteStoredValue::of_text("\xFF"
                                  "A"),
       "CAST(X'ff41' AS TEXT)"},
      {SqliteStoredValue::of_text("it's \xC3"), "CAST(X'6974277320c3' AS TEXT)"},
      {SqliteStoredValue::of_text("\xED\xA0\x80"), "CAST(X'eda080' AS TEXT)"},
      {SqliteStoredValue::of_blob("\x00\xAB"sv), "X'00ab'"},
      {SqliteStoredValue::of_blob("\x00\xFF\x10"sv), "X'00ff10'"},
      {SqliteStoredValue::of_blob(""), "X''"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlite_literal(c.value), c.literal) << c.literal;
}

TEST(SqliteLiteral, AppendsAfterWhatIsThere) {
  std::string out = "x, ";
  // The lone byte FF is not valid UTF-8, so the hex form must follow the text already there.
  marovent::db::append_sqlite_literal(out, SqliteStoredValue::of_text("\xFF"));
  EXPECT_EQ(out, "x, CAST(X'ff' AS TEXT)");
}

}  // namespace
