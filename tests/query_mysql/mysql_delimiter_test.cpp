#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../mysql/mysql_server.hpp"
#include "../support/mariadb_cli.hpp"
#include "../support/query_run_app.hpp"
#include "../support/source_tree.hpp"

namespace {

using marovent::Json;
using marovent::test_support::mariadb_client;
using marovent::testing_env::MySqlServer;

// Scripts run by the editor and by the mariadb client in a database of this process's own.
class MySqlDelimiterTest : public QueryRunTest {
 protected:
  static std::string database() { return fmt::format("marovent_delim_{}", ::getpid()); }
  static void SetUpTestSuite() {
    mariadb_client(
        "", fmt::format("DROP DATABASE IF EXISTS `{0}`; CREATE DATABASE `{0}`;", database()));
  }
  static void TearDownTestSuite() {
    mariadb_client("", fmt::format("DROP DATABASE IF EXISTS `{}`;", database()));
  }
  void SetUp() override { connect("db", MySqlServer().config(database())); }

  // The editor's run as the client prints it: every row of every result set, tab-separated,
  // then "ERROR" when a statement failed (the client stops there too).
  std::string editor_printed(const std::string& script) {
    std::string out;
    auto reply = multi(script);
    for (const auto& set : reply["result_sets"])
      for (const auto& row : set["rows"]) {
        for (std::size_t i = 0; i < row.size(); ++i)
          out += (i ? "\t" : "") + (row[i].is_null()     ? std::string("NULL")
                                    : row[i].is_string() ? row[i].get<std::string>()
                                                         : row[i].dump());
        out += "\n";
      }
    for (const auto& notice : reply["notices"])
      if (notice["kind"] == "error") out += "ERROR\n";
    return out;
  }
  // The client's own: its rows, then "ERROR" for an error of the server (not for a message of
  // its own about a command, after which it goes on). The failed statement it prints between
  // lines of dashes is left out.
  static std::string client_printed(const std::string& script) {
    std::string printed = mariadb_client(database(), script);
    static const std::regex server_error("^ERROR [0-9]+ \\([0-9A-Z]+\\) at line [0-9]+:.*$");
    static const std::regex client_message("^ERROR at line [0-9]+: .*$");
    std::string out, line;
    bool failed = false, echo = false;
    std::istringstream lines(printed);
    while (std::getline(lines, line)) {
      if (line == "--------------") {
        echo = !echo;
      } else if (echo) {
        continue;
      } else if (std::regex_match(line, server_error)) {
        failed = true;
      } else if (!std::regex_match(line, client_message) && !failed && !line.empty()) {
        out += line + "\n";
      }
    }
    return failed ? out + "ERROR\n" : out;
  }
};

// Every MySQL case of the splitter's case table that uses DELIMITER runs as the mariadb
// client runs the same script: the same result sets, and an error where it meets one.
TEST_F(MySqlDelimiterTest, ScriptsWithDelimiterRunAsTheClientRunsThem) {
  std::ifstream in(marovent::test_support::fixtures_dir() + "/sql_split_cases.json");
  ASSERT_TRUE(in);
  auto table = nlohmann::json::parse(in);
  int compared = 0;
  for (const auto& c : table["cases"]) {
    std::string text = c["text"];
    std::string lower = text;
    std::ranges::transform(lower, lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (c["dialect"] != "mysql" || lower.find("delimiter") == std::string::npos) continue;
    EXPECT_EQ(editor_printed(text), client_printed(text)) << c["name"] << ": " << text;
    ++compared;
  }
  EXPECT_GE(compared, 15);
}

// A CALL answers with every result set its procedure selects, as the client prints them, and
// a failure after some keeps them with its error.
TEST_F(MySqlDelimiterTest, ACallAnswersWithEveryResultSet) {
  const std::string create =
      "DELIMITER //\n"
      "CREATE OR REPLACE PROCEDURE two_sets() BEGIN SELECT 1 AS a; SELECT 'x' AS b, 2 AS c; END//\n"
      "CREATE OR REPLACE PROCEDURE then_fails() BEGIN SELECT 7 AS a;"
      " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'stopped'; END//\n"
      "DELIMITER ;\n";
  multi(create);
  auto two = multi("CALL two_sets(); SELECT 3");
  ASSERT_EQ(two["result_sets"].size(), 3u) << two;
  EXPECT_EQ(two["result_sets"][0]["rows"], Json::parse("[[1]]"));
  EXPECT_EQ(two["result_sets"][1]["rows"], Json::parse(R"([["x", 2]])"));
  EXPECT_EQ(two["result_sets"][1]["columns"][1]["name"], "c");
  EXPECT_EQ(two["result_sets"][2]["rows"], Json::parse("[[3]]"));
  EXPECT_EQ(editor_printed("CALL two_sets()"), client_printed("CALL two_sets()"));

  auto failed = multi("CALL then_fails(); SELECT 3");
  ASSERT_EQ(failed["result_sets"].size(), 1u) << failed;
  EXPECT_EQ(failed["result_sets"][0]["rows"], Json::parse("[[7]]"));
  ASSERT_EQ(failed["notices"].size(), 1u);
  EXPECT_EQ(failed["notices"][0]["text"], "ERROR 1644 (45000): stopped");
  EXPECT_EQ(editor_printed("CALL then_fails(); SELECT 3"),
            client_printed("CALL then_fails(); SELECT 3"));
  EXPECT_EQ(error("execute_query", run_args("CALL then_fails()")), "ERROR 1644 (45000): stopped");
  EXPECT_EQ(single("CALL two_sets()")["rows"], Json::parse("[[1]]"));
}

}  // namespace
