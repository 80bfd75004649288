/*
 * Runs SQL with bound parameters against a live MariaDB and checks what the statement object hands
 * back: values as text, field metadata and error texts. Each test opens a session of its own and
 * steps through the rows with fetch, which gives true for a row and false at the end.
 */
#include <gtest/gtest.h>

#include "drivers/mysql/statement.hpp"
#include "mysql_server.hpp"

namespace marovent::db {
namespace {

using testing_env::MySqlServer;

// Throws when the connection fails, so the test stops with the driver's text instead of going on
// without a session.
MySqlPtr session() {
  auto s = open_mysql_session(MySqlServer().options(), std::chrono::seconds(10));
  if (!s) throw std::runtime_error(s.error());
  return std::move(*s);
}

TEST(MySqlStatement, ParametersAreBoundAsTextIntegersAndNull) {
  auto m = session();
  // The integer is one below the signed 64-bit maximum, so adding 1 must give 9223372036854775807
  // to the last digit, which a trip through a double would lose. The quote and backslash in the
  // text would break or change if they were spliced into the SQL unescaped.
  auto stmt = mysql_run(
      m.get(), "SELECT ?, ? + 1, ? IS NULL, CONCAT(?, 'x')",
      {std::string("a'b\\"), std::int64_t{9223372036854775806}, std::monostate{}, std::string("")});
  ASSERT_TRUE(stmt) << stmt.error();
  ASSERT_TRUE(stmt->fetch().value());
  EXPECT_EQ(stmt->bytes(0), "a'b\\");
  EXPECT_EQ(stmt->bytes(1), "9223372036854775807");
  EXPECT_EQ(stmt->bytes(2), "1");
  EXPECT_EQ(stmt->bytes(3), "x");
  EXPECT_FALSE(stmt->fetch().value());
}

TEST(MySqlStatement, LongValuesGrowTheirBufferForTheRowsAfter) {
  auto m = session();
  // The lengths run 10, 100000, 70000, then NULL: the buffer has to grow for the second row, and
  // the shorter third row must not show leftovers of it.
  auto stmt = mysql_run(m.get(),
                        "SELECT REPEAT('a', 10) UNION ALL SELECT REPEAT('b', 100000) UNION ALL "
                        "SELECT REPEAT('c', 70000) UNION ALL SELECT NULL");
  ASSERT_TRUE(stmt) << stmt.error();
  std::vector<std::string> rows;
  while (stmt->fetch().value())
    rows.push_back(stmt->is_null(0) ? "NULL" : std::string(stmt->bytes(0)));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], std::string(10, 'a'));
  EXPECT_EQ(rows[1], std::string(100000, 'b'));
  EXPECT_EQ(rows[2], std::string(70000, 'c'));
  EXPECT_EQ(rows[3], "NULL");
}

TEST(MySqlStatement, FieldsCarryTypeFlagsCharsetAndFormatName) {
  auto m = session();
  ASSERT_EQ(mysql_query(m.get(),
                        "CREATE TEMPORARY TABLE f (id INT UNSIGNED NOT NULL, doc JSON, raw "
                        "VARBINARY(4), name VARCHAR(5))"),
            0);
  ASSERT_EQ(mysql_query(m.get(), "INSERT INTO f VALUES (7, '{\"a\": 1}', x'00ff', 'é')"), 0);
  auto stmt = mysql_run(m.get(), "SELECT id, doc, raw, name FROM f");
  ASSERT_TRUE(stmt) << stmt.error();
  const auto& f = stmt->fields();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].name, "id");
  EXPECT_EQ(f[0].type, MYSQL_TYPE_LONG);
  EXPECT_TRUE(f[0].flags & UNSIGNED_FLAG);
  EXPECT_TRUE(f[0].flags & NOT_NULL_FLAG);
  EXPECT_EQ(f[1].format_name, "json");
  // VARBINARY and VARCHAR share a field type in the protocol, so the charset is what tells bytes
  // from text.
  EXPECT_EQ(f[2].charset, kMySqlBinaryCharset);
  EXPECT_NE(f[3].charset, kMySqlBinaryCharset);
  EXPECT_EQ(f[3].format_name, "");
  ASSERT_TRUE(stmt->fetch().value());
  EXPECT_EQ(stmt->bytes(0), "7");
  // The length is given because the value starts with a zero byte, where a C string would end.
  EXPECT_EQ(stmt->bytes(2), std::string("\0\xff", 2));
  EXPECT_EQ(stmt->bytes(3), "é");
}

TEST(MySqlStatement, ErrorsAndParameterCountsAreReported) {
  auto m = session();
  auto bad = mysql_run(m.get(), "SELEC 1");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("ERROR 1064 (42000): ")) << bad.error();
  auto count = mysql_run(m.get(), "SELECT ?", {});
  EXPECT_EQ(count.error(), "the statement takes 1 parameters, 0 given");
  // An unread result does not keep the session from its next statement.
  { auto unread = mysql_run(m.get(), "SELECT 1 UNION ALL SELECT 2"); }
  EXPECT_TRUE(mysql_select_one(m.get()));
  auto update = mysql_run(m.get(), "DO 1");
  ASSERT_TRUE(update);
  // DO yields no result set, which fetch reports as the end of the rows, not as an error.
  EXPECT_FALSE(update->fetch().value());
}

}  // namespace
}  // namespace marovent::db
