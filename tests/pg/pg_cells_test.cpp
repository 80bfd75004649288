#include "db/live/cells/pg_cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "drivers/pg/connect.hpp"
#include "drivers/pg/query.hpp"
#include "pg_server.hpp"
#include "util/json_writer.hpp"

namespace marovent::db {
namespace {

using testing_env::PgServer;

PgResultPtr exec(PGconn* conn, const std::string& sql) {
  PgResultPtr r(PQexec(conn, sql.c_str()));
  auto status = PQresultStatus(r.get());
  EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
      << sql << ": " << PQresultErrorMessage(r.get());
  return r;
}

// One statement through the query layer, rows in binary form.
PgResult exec_binary(PGconn* conn, const std::string& sql) {
  auto r = pg_exec(conn, sql);
  EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error());
  return r ? std::move(*r) : PgResult(nullptr);
}

constexpr const char* kServerText = "server text";

// Each value the converter meets, as the server sends it; the time zones are far from UTC and
// from each other, and none may change a timestamp with time zone.
TEST(PgCells, EveryTypeAndValueOnTheRealServer) {
  PgServer pg;
  auto live = connect_pg_with(pg.settings(), nullptr);
  ASSERT_TRUE(live) << live.error().message;
  auto session = (*live)->lock();
  PGconn* conn = session.conn();
  // Everything below is made inside a transaction that is rolled back.
  exec(conn, "BEGIN");
  exec(conn, "CREATE EXTENSION IF NOT EXISTS citext");
  exec(conn, "CREATE EXTENSION IF NOT EXISTS ltree");
  exec(conn, "CREATE DOMAIN cells_positive AS int4 CHECK (VALUE > 0)");
  exec(conn, "CREATE DOMAIN cells_name AS citext");
  exec(conn, "CREATE TYPE cells_mood AS ENUM ('sad', 'ok')");

  struct Case {
    const char* value;  // SQL text of the value
    const char* type;
    const char* expected;  // JSON text, or kServerText: the string the server sends as its text
  };
  const Case cases[] = {
      {"9223372036854775807", "int8", R"("9223372036854775807")"},
      {"-1", "int8", R"("-1")"},
      {"-2147483648", "int4", "-2147483648"},
      {"2147483647", "int4", "2147483647"},
      {"-32768", "int2", "-32768"},
      // NaN and the infinities have no JSON number: the server's texts, as psql shows them.
      {"'NaN'", "float8", R"("NaN")"},
      {"'Infinity'", "float8", R"("Infinity")"},
      {"'-Infinity'", "float8", R"("-Infinity")"},
      {"2.5", "float8", "2.5"},
      {"1e300", "float8", "1e300"},
      {"0.1", "float4", "0.1"},
      {"'NaN'", "float4", R"("NaN")"},
      {"'-Infinity'", "float4", R"("-Infinity")"},
      {"true", "bool", "true"},
      {"false", "bool", "false"},
      {"'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'", "uuid",
       R"("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")"},
      {"'2024-01-01 00:00+02'", "timestamptz", R"("2023-12-31T22:00:00+00:00")"},
      {"'2024-05-01 13:45:07.123456+00'", "timestamptz", R"("2024-05-01T13:45:07.123456+00:00")"},
      // Infinite timestamps and dates are real values, shown as psql shows them.
      {"'infinity'", "timestamptz", R"("infinity")"},
      {"'-infinity'", "timestamptz", R"("-infinity")"},
      {"'2024-05-01 13:45:07'", "timestamp", R"("2024-05-01 13:45:07")"},
      {"'2024-05-01 13:45:07.5'", "timestamp", R"("2024-05-01 13:45:07.500")"},
      {"'2024-05-01 13:45:07.123456'", "timestamp", R"("2024-05-01 13:45:07.123456")"},
      {"'1999-12-31 23:59:59.999'", "timestamp", R"("1999-12-31 23:59:59.999")"},
      {"'infinity'", "timestamp", R"("infinity")"},
      {"'0001-01-01 00:00 BC'", "timestamp", R"("0000-01-01 00:00:00")"},
      {"'2024-05-01'", "date", R"("2024-05-01")"},
      {"'0001-01-01 BC'", "date", R"("0000-01-01")"},
      {"'0002-12-31 BC'", "date", R"("-0001-12-31")"},
      {"'10000-01-01'", "date", R"("+10000-01-01")"},
      {"'4714-11-24 BC'", "date", R"("-4713-11-24")"},
      {"'infinity'", "date", R"("infinity")"},
      {"'-infinity'", "date", R"("-infinity")"},
      {"'13:45:07'", "time", R"("13:45:07")"},
      {"'13:45:07.25'", "time", R"("13:45:07.250")"},
      {"'24:00'", "time", R"("24:00:00")"},
      // A document is the text the server sends for it, as psql shows it: json as written,
      // with its key order, blanks and repeated keys; jsonb as the server writes it; every
      // number with all its digits.
      {R"('{"b": 1, "a": 2}')", "jsonb", kServerText},
      {R"('{"a": 1, "a": 2}')", "json", kServerText},
      {R"('{"z": [1, {"y": null, "x": "é"}], "Z": 0.5}')", "json", kServerText},
      {R"('[1, "two", 3.5e-7, false]')", "jsonb", kServerText},
      {"'\"just text\"'", "jsonb", kServerText},
      {R"('{"aaa": 1, "b": {"cc": 2, "d": 3}}')", "jsonb", kServerText},
      {R"('{"n": 1.50, "m": -0, "e": 1e2, "f": -0.0}')", "jsonb", kServerText},
      {R"('{"n": 12345678901234567890123, "p": 2.50}')", "jsonb", kServerText},
      {R"('"\u00e9\ud83d\ude00\u0000\n\/"')", "json", kServerText},
      {R"('[18446744073709551615, 18446744073709551616, -9223372036854775809]')", "json",
       kServerText},
      {R"('{ "b" : 1 ,"a":2, "b":3 }')", "json", kServerText},
      {"'[1e400]'", "json", kServerText},
      {"repeat('[', 1001) || repeat(']', 1001)", "jsonb", kServerText},
      {"'ab'", "character(5)", R"("ab   ")"},
      {"'hello'", "text", R"("hello")"},
      {"'line\nbreak \"quoted\"'", "varchar(40)", R"("line\nbreak \"quoted\"")"},
      {"'tbl'", "name", R"("tbl")"},
      {"'abc'", "unknown", R"("abc")"},
      {"'MiXeD'", "citext", R"("MiXeD")"},
      {"'Top.Science.Astronomy'", "ltree", R"("Top.Science.Astronomy")"},
      {"'*.Astronomy.*'", "lquery", R"("*.Astronomy.*")"},
      {"'Europe & Russia@*'", "ltxtquery", R"("Europe & Russia@*")"},
      {"5", "cells_positive", "5"},
      {"'Alice'", "cells_name", R"("Alice")"},
      {"1.50", "numeric", "null"},
      {"'1 day'", "interval", "null"},
      {"'{1,2}'", "int4[]", "null"},
      {"'{a}'", "text[]", "null"},
      {"'ok'", "cells_mood", "null"},
      {"'\\x00ff'", "bytea", "null"},
      {"'12.50'", "money", "null"},
      {"'x'", "\"char\"", "null"},
      {"'13:45+02'", "timetz", "null"},
      {"'10.0.0.1'", "inet", "null"},
      {"'[1,5)'", "int4range", "null"},
      {"'<a/>'", "xml", "null"},
      {"42", "oid", "null"},
  };

  for (const char* zone : {"UTC", "Asia/Kathmandu", "America/St_Johns", "Pacific/Kiritimati"}) {
    exec(conn, std::string("SET TIME ZONE '") + zone + "'");
    for (const auto& c : cases) {
      std::string sql =
          std::string("SELECT (") + c.value + ")::" + c.type + ", NULL::" + c.type + " AS absent";
      SCOPED_TRACE(testing::Message() << sql << " under " << zone);
      auto r = exec_binary(conn, sql);
      ASSERT_EQ(r.rows(), 1);
      std::string expected = c.expected;
      if (expected == kServerText) {
        auto text = exec(conn, sql);
        expected = json_text(Json(std::string(PQgetvalue(text.get(), 0, 0))));
      }
      // Extension types are known by the names in the session's cache.
      auto decoders = pg_cell_decoders(session, r.get());
      EXPECT_EQ(json_text(pg_value_to_json(r.get(), decoders, 0, 0)), expected);
      EXPECT_TRUE(pg_value_to_json(r.get(), decoders, 0, 1).is_null());
      EXPECT_TRUE(pg_value_to_json(r.get(), decoders, 0, 2).is_null());  // beyond the columns

      // The whole result, built and written, gives the same text.
      std::string written;
      JsonWriter writer(written);
      write_pg_rows(writer, r.get(), decoders);
      EXPECT_EQ(written, json_text(pg_rows_to_values(r.get(), decoders)));
      EXPECT_EQ(written, "[[" + expected + ",null]]");
    }
  }
  exec(conn, "ROLLBACK");
}

// The significant digits of a number's text, without sign, point, exponent or the zeros
// around them: "1.6777216e+07" and "16777216" both give "16777216".
std::string significant_digits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// A real is shown with the digits psql shows for it: the shortest text that reads back as the
// same single-precision value, not the digits of its double.
TEST(PgCells, ARealHasTheDigitsPsqlShows) {
  PgServer pg;
  auto live = connect_pg_with(pg.settings(), nullptr);
  ASSERT_TRUE(live) << live.error().message;
  auto session = (*live)->lock();
  PGconn* conn = session.conn();
  for (const char* value : {"0.1", "1/3.0", "3.4028235e38", "1.17549435e-38", "1e-45", "16777217",
                            "123456.789", "-2.5e-10", "0.3", "100", "1e10"}) {
    std::string sql = std::string("SELECT (") + value + ")::real";
    SCOPED_TRACE(sql);
    auto text = exec(conn, sql);
    std::string shown = PQgetvalue(text.get(), 0, 0);
    auto r = exec_binary(conn, sql);
    auto decoders = pg_cell_decoders(session, r.get());
    std::string written = json_text(pg_value_to_json(r.get(), decoders, 0, 0));
    EXPECT_EQ(significant_digits(written), significant_digits(shown)) << written << " " << shown;
    EXPECT_EQ(std::strtof(written.c_str(), nullptr), std::strtof(shown.c_str(), nullptr));
    // What the page's number type makes of it keeps those digits too.
    EXPECT_EQ(significant_digits(json_text(Json(std::strtod(written.c_str(), nullptr)))),
              significant_digits(shown));
  }
}

TEST(PgCells, RowsKeepTheirOrderAndShape) {
  PgServer pg;
  auto live = connect_pg_with(pg.settings(), nullptr);
  ASSERT_TRUE(live) << live.error().message;
  auto session = (*live)->lock();
  PGconn* conn = session.conn();

  struct Case {
    const char* sql;
    const char* rows;
  };
  const Case cases[] = {
      {"SELECT n, n::text FROM generate_series(1, 3) AS n", R"([[1,"1"],[2,"2"],[3,"3"]])"},
      {"SELECT 1 AS a, 'x'::text AS b WHERE false", "[]"},
      {"SELECT FROM generate_series(1, 2)", "[[],[]]"},
  };
  for (const auto& c : cases) {
    auto r = exec_binary(conn, c.sql);
    EXPECT_EQ(json_text(pg_rows_to_values(r.get(), pg_cell_decoders(session, r.get()))), c.rows)
        << c.sql;
  }
}

}  // namespace
}  // namespace marovent::db
