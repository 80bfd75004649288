/*
 * Holds the steps the object commands share: running a statement with its error made fit to show,
 * and the checks made before one is sent.
 */
#include "commands/objects/frame.hpp"

#include "db/grid/changes/change_checks.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "drivers/common/error_text.hpp"

namespace marovent::commands {
namespace {

// Rows pass through unchanged; only the error text is rewritten, so both row helpers report
// failures alike.
Result<db::PgResult> shown(Result<db::PgResult> result) {
  if (!result) return fail(db::sanitize_error(result.error()));
  return result;
}

}  // namespace

Result<db::PgResult> pg_rows(db::PgLive::Session& session, std::string_view sql,
                             const std::vector<db::PgParam>& params) {
  return shown(db::pg_exec(session.conn(), sql, params));
}

Result<db::PgResult> pg_row(db::PgLive::Session& session, std::string_view sql,
                            const std::vector<db::PgParam>& params) {
  return shown(db::query_one(session.conn(), sql, params));
}

Result<void> outside_user_transaction(db::PgLive::Session& session) {
  return db::check_no_user_transaction(db::pg_in_user_transaction(session));
}

Result<void> lookup_names_fit(std::initializer_list<const std::optional<std::string>> names) {
  // Stops at the first name that does not fit and returns its error; an empty list passes.
  for (const auto& name : names)
    if (name)
      if (auto fits = db::validate_name_length(*name, sql::Dialect::Postgres); !fits) return fits;
  return {};
}

std::string reading_failed(std::string_view error) {
  return db::sanitize_error(error);
}

}  // namespace marovent::commands
