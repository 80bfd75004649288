#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/psql_cli.hpp"
#include "pg_run_fixture.hpp"

namespace {

using marovent::Json;

// What psql prints on standard error for `statement`, run alone in the test's schema, at the
// verbosity given (its default when empty), without the last line break.
std::string psql_error(const std::string& schema, const std::string& statement,
                       const std::string& verbosity = "") {
  std::vector<std::string> options;
  if (!verbosity.empty()) options = {"-v", "VERBOSITY=" + verbosity};
  options.insert(options.end(), {"-c", "SET search_path = " + schema, "-c", statement});
  std::string err = marovent::test_support::psql_client(options).err;
  while (!err.empty() && err.back() == '\n') err.pop_back();
  return err;
}

// The line of `text` that starts with `label`, or nothing.
std::string line_starting(const std::string& text, const std::string& label) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (line.starts_with(label)) return line;
    start = end + 1;
  }
  return "";
}

// A failed statement reads as psql prints it, line for line, the caret under the place the
// server names; the code and the server's source location are kept apart, as psql's verbose
// rendering shows them.
TEST_F(PgRunTest, AServerErrorReadsAsPsqlPrintsIt) {
  multi("CREATE TABLE checked (v int CHECK (v > 0)); CREATE TABLE keyed (id int PRIMARY KEY)");
  multi("INSERT INTO keyed VALUES (1)");
  std::string wide = "SELECT ";
  for (int i = 0; i < 30; ++i) wide += "1 AS column_" + std::to_string(i) + ", ";
  wide += "no_such_column FROM keyed";
  const std::vector<std::string> statements{
      "SELECT * FROM\n  no_such_table",
      "SELECT 1 +",
      "SELECT 1/0",
      "SELECT 'abc'::int",
      "INSERT INTO checked VALUES (-1)",
      "INSERT INTO keyed VALUES (1)",
      "UPDATE keyed SET nope = 1 RETURNING id",
      "DO $$ BEGIN RAISE EXCEPTION 'boom' USING DETAIL = 'the detail', HINT = 'a hint'; END $$",
      wide,
  };
  for (const auto& statement : statements) {
    SCOPED_TRACE(statement);
    auto r = multi(statement);
    ASSERT_EQ(r["notices"].size(), 1u) << r;
    const auto& notice = r["notices"][0];
    const std::string text = notice["text"];
    EXPECT_EQ(text, psql_error(schema, statement));
    EXPECT_EQ(text.find("LOCATION"), std::string::npos);

    const std::string verbose = psql_error(schema, statement, "verbose");
    const std::string code = verbose.substr(verbose.find(":  ") + 3, 5);
    const std::string details = notice.value("details", "");
    EXPECT_EQ(line_starting(details, "SQLSTATE:"), "SQLSTATE:  " + code) << details;
    EXPECT_EQ(line_starting(details, "LOCATION:"), line_starting(verbose, "LOCATION:")) << details;
    EXPECT_NE(line_starting(details, "LOCATION:"), "");
    EXPECT_EQ(last_history()["error_message"], "Statement 1 failed: " + text);
  }
  // In a script the caret points into the statement that failed, as psql sent it alone.
  auto script = multi("SELECT 1;\nSELECT no_such_column\n  FROM keyed");
  EXPECT_EQ(script["notices"][0]["text"],
            psql_error(schema, "SELECT no_such_column\n  FROM keyed"));
  // The single query's error is the same text.
  EXPECT_EQ(error("execute_query", run_args("SELECT * FROM\n  no_such_table")),
            psql_error(schema, "SELECT * FROM\n  no_such_table"));
}

}  // namespace
