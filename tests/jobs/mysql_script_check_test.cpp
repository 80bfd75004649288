#include "db/jobs/tools/mysql_script_check.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "util/unique_fd.hpp"

namespace {

using marovent::db::check_mysql_script;
using marovent::db::check_mysql_script_file;

std::string outcome_of(const marovent::Result<void>& checked) {
  return checked ? "ok" : checked.error();
}

// The script read from a file in pieces of `piece` bytes.
std::string file_outcome(const std::string& script, std::size_t piece) {
  marovent::net::UniqueFd fd(::memfd_create("script", MFD_CLOEXEC));
  if (!fd || ::write(fd.get(), script.data(), script.size()) != static_cast<ssize_t>(script.size()))
    return "cannot write the script";
  ::lseek(fd.get(), 0, SEEK_SET);
  return outcome_of(check_mysql_script_file(fd.get(), "shop", piece));
}

// The client's commands are found as the client reads a script: at a line's start where no
// statement is under way, as a statement of their own under the delimiter in force, or as a
// backslash command anywhere outside quotes and comments; the same whether the script comes
// whole or in pieces of any size.
TEST(MySqlScriptCheck, FindsTheClientsCommandsAsTheClientReadsThem) {
  const std::string not_allowed = ", which a restore does not allow";
  auto command = [&](int line, const std::string& word) {
    return "line " + std::to_string(line) + " of the dump holds the client command \"" + word +
           "\"" + not_allowed;
  };
  struct Case {
    std::string name, script, expected;
  };
  const Case cases[] = {
      {"a dump's own lines",
       "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump\n/*!40101 SET NAMES utf8mb4 "
       "*/;\nUSE `shop`;\nINSERT INTO t VALUES ('a;b', \"\\\\r\", 'it''s \\\\u');\nDELIMITER ;;\n"
       "CREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET @a = 1; END ;;\nDELIMITER ;\n"
       "SELECT 1; -- connect there\n# source there\n/* system there */\n",
       "ok"},
      {"NULL as \\N", "INSERT INTO t VALUES (\\N);\n", "ok"},
      {"a word that only begins like one", "SELECT 1;\nconnection_count;\nuser_x;\n", "ok"},
      {"connect on a line of its own", "SELECT 1;\n  connect shop 127.0.0.3\nSELECT 2;\n",
       command(2, "connect")},
      {"a command word in another case", "SELECT 1;\nSOURCE /tmp/x;\n", command(2, "source")},
      {"a command as a statement after another", "SELECT 1; quit;\n", command(1, "quit")},
      {"a line inside a statement is no command", "SELECT\nconnect\n;\n", "ok"},
      // The line holds the delimiter (in a string), so the client reads it on as a statement,
      // whose string goes on to the next line.
      {"a command word before a string that goes on", "use 'x;\n\\r shop 127.0.0.3\n';\n",
       "line 1 of the dump switches to another database (use 'x;)" + not_allowed},
      {"a quoted delimiter keeps a line in its statement", "help 'a;\nb';\nSELECT 1;\n",
       command(1, "help")},
      {"a command under another delimiter", "DELIMITER //\nSELECT 1//\n\nsystem ls //\n",
       command(4, "system")},
      {"a backslash command in a statement", "SELECT 1\n, 2 \\r shop 127.0.0.3\n;\n",
       command(2, "\\r")},
      {"a backslash command in a versioned comment", "/*!40000 \\! ls */;\n", command(1, "\\!")},
      {"the short delimiter", "\\d //\nSELECT 1//\n", command(1, "\\d")},
      {"help by its sign", "? contents\n", command(1, "?")},
      {"charset", "charset latin1\n", command(1, "charset")},
      {"use of the target", "use shop\nUSE `shop`;\nuse \"shop\";\nSELECT 1;\n", "ok"},
      {"use of another", "USE `shop`;\nuse `shop2`;\n",
       "line 2 of the dump switches to another database (use `shop2`)" + not_allowed},
      {"use of a name with more", "use shop x\n",
       "line 1 of the dump switches to another database (use shop x)" + not_allowed},
      {"use with an escape", "use `sh\\op`;\n",
       "line 1 of the dump switches to another database (use `sh\\op`)" + not_allowed},
      {"load data local",
       "SELECT 1;\n\nload data concurrent local infile '/etc/passwd' into table t;\n",
       "line 3 of the dump reads a local file (LOAD DATA LOCAL)" + not_allowed},
      {"load xml local", "LOAD XML LOCAL INFILE 'x' INTO TABLE t;\n",
       "line 1 of the dump reads a local file (LOAD DATA LOCAL)" + not_allowed},
      {"load data of the server's own file",
       "LOAD DATA INFILE 'x' INTO TABLE t FIELDS TERMINATED BY ',';\n", "ok"},
      {"the line counted across long text",
       "INSERT INTO t VALUES ('" + std::string(5000, 'x') + "\n" + std::string(5000, 'y') +
           "');\nstatus\n",
       command(3, "status")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome_of(check_mysql_script(c.script, "shop")), c.expected) << c.name;
    for (std::size_t piece : {1, 2, 3, 7, 64, 4096})
      EXPECT_EQ(file_outcome(c.script, piece), c.expected) << c.name << ", pieces of " << piece;
  }
}

}  // namespace
