/*
 * Explains an INSERT that PostgreSQL accepted without adding a row. One catalog query lists the
 * table's candidate rules and triggers, the result is split by kind into two name lists, and the
 * message names the rules if there are any, otherwise the triggers, otherwise no cause at all.
 */
#include "db/grid/changes/pg_insert_elsewhere.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "db/dialect/sql_quote.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

// The INSTEAD rules on INSERT, and the enabled row triggers that fire BEFORE INSERT (tgtype's
// bits: 1 row, 2 before, 4 insert), by name.
constexpr const char* kTakersSql = R"(WITH target AS (
  SELECT pg_catalog.format('%I.%I', $1::text, $2::text)::regclass AS oid)
SELECT 'rule', r.rulename::text FROM pg_catalog.pg_rewrite r, target
WHERE r.ev_class = target.oid AND r.ev_type = '3' AND r.is_instead
UNION ALL
SELECT 'trigger', t.tgname::text FROM pg_catalog.pg_trigger t, target
WHERE t.tgrelid = target.oid AND NOT t.tgisinternal AND t.tgenabled <> 'D'
  AND t.tgtype::int & 7 = 7
ORDER BY 1, 2)";

}  // namespace

std::string pg_no_row_inserted(PGconn* conn, const std::string& schema, const std::string& table) {
  std::vector<std::string> rules, triggers;
  // A failed lookup is not reported: both lists stay empty and the message goes out without a
  // cause.
  if (auto found = pg_exec(conn, kTakersSql, {schema, table})) {
    for (int row = 0; row < found->rows(); ++row) {
      auto kind = found->text(row, 0);
      auto name = found->text(row, 1);
      if (!kind || !*kind || !name || !*name) continue;
      (**kind == "rule" ? rules : triggers).push_back(std::move(**name));
    }
  }
  std::string what =
      fmt::format("the server inserted no row into {}", quote_qualified(schema, table));
  std::string why;
  // An INSTEAD rule takes effect while the query is rewritten, before a row trigger could fire, so
  // rules are named ahead of triggers.
  if (!rules.empty())
    why = fmt::format(": its INSTEAD {} {} ran in place of the insert, which reported 0 rows",
                      rules.size() == 1 ? "rule" : "rules", fmt::join(rules, ", "));
  else if (!triggers.empty())
    why = fmt::format(": its BEFORE INSERT {} {} returned no row",
                      triggers.size() == 1 ? "trigger" : "triggers", fmt::join(triggers, ", "));
  // `why` brings its own leading colon, so the sentence reads on whether or not a cause was found.
  return fmt::format(
      "{}{}; the insert was rolled back. Insert the row into the table that should hold it, or "
      "run the INSERT in the query editor",
      what, why);
}

}  // namespace marovent::db
