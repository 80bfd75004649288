/*
 * Checks how the scan of a psql script decides between keeping the script's own restricted mode,
 * adding one, and refusing the script. The text goes through feed piece by piece, and finish then
 * gives the verdict or an error. The helper outcome turns both into one string, so a case is a
 * single comparison at several piece sizes.
 */
#include "db/jobs/tools/psql_script.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using marovent::db::PsqlGuard;
using marovent::db::PsqlScriptScan;

// The piece size must be above zero, or the loop would not advance; substr shortens the last
// piece.
std::string outcome(const std::string& script, std::size_t piece) {
  PsqlScriptScan scan;
  for (std::size_t at = 0; at < script.size(); at += piece) scan.feed(script.substr(at, piece));
  auto guard = scan.finish();
  if (!guard) return guard.error();
  return *guard == PsqlGuard::Own ? "own" : "added";
}

// The same decision whether the script comes whole or a byte at a time.
TEST(PsqlScript, OnlyPgDumpsOwnRestrictionIsTrusted) {
  const std::string header = "--\n-- PostgreSQL database dump\n--\n\n\\restrict K3y\n\n";
  const std::string body = "SET x = 1;\nCOPY t (a) FROM stdin;\n1\n\\.\n";
  const std::string refused =
      " of the script ends psql's restricted mode (\\unrestrict), which "
      "a restore does not allow";
  struct Case {
    std::string name, script, expected;
  };
  const Case cases[] = {
      {"no restriction", body, "added"},
      {"pg_dump's", header + body + "\\unrestrict K3y\n\n-- done\n", "own"},
      {"pg_dump's, cut short", header + body, "own"},
      {"without a last line break", header + body + "\\unrestrict K3y", "own"},
      {"a statement before the restriction", "SET x = 1;\n" + header + body, "added"},
      {"a statement after its end", header + body + "\\unrestrict K3y\nSELECT 1;\n",
       "line 11" + refused},
      {"another key", header + body + "\\unrestrict other\n", "line 11" + refused},
      {"a second end", header + "\\unrestrict K3y\n\\unrestrict K3y\n", "line 8" + refused},
      {"a backtick", body + "\\unrestrict `id`\n", "line 5" + refused},
      {"inside a line", "SELECT 1; \\unrestrict x\n", "line 1" + refused},
      {"in a long line", std::string(300, 'x') + "\\unrestrict K3y\n", "line 1" + refused},
  };
  for (const auto& c : cases) {
    // A piece longer than the script feeds it whole.
    EXPECT_EQ(outcome(c.script, c.script.size() + 1), c.expected) << c.name;
    EXPECT_EQ(outcome(c.script, 1), c.expected) << c.name;
    EXPECT_EQ(outcome(c.script, 7), c.expected) << c.name;
  }
}

}  // namespace
