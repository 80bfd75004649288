/*
 * Decides whether a change may run at all, and words the errors for a wrong row or parameter
 * count. check_change looks at the open transaction first, then the names, then the SQL text of
 * the kinds that carry one, and returns the first refusal. Texts are split by the dialect's rules
 * before they are judged.
 */
#include "db/grid/changes/change_checks.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "db/grid/changes/apply_change.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "util/ascii.hpp"
#include "util/sql/split.hpp"

namespace marovent::db {
namespace {

// The statement's first word in upper case, and the one after it.
std::pair<std::string, std::string> first_words(std::string_view statement) {
  // `at` is shared between calls, so the second call goes on where the first stopped: "rollback to
  // sp1" gives ROLLBACK, then TO. The casts matter because a negative char is undefined behaviour
  // in isspace and isalpha.
  auto word = [&](std::size_t& at) {
    while (at < statement.size() && std::isspace(static_cast<unsigned char>(statement[at]))) ++at;
    std::string out;
    while (at < statement.size() && std::isalpha(static_cast<unsigned char>(statement[at])))
      out += ascii_upper(statement[at++]);
    return out;
  };
  std::size_t at = 0;
  std::string first = word(at);
  return {first, word(at)};
}

// COMMIT, ROLLBACK (not ROLLBACK TO a savepoint) and PostgreSQL's END and ABORT.
bool ends_transaction(std::string_view statement) {
  auto [first, second] = first_words(statement);
  // A bare ROLLBACK leaves the second word empty, which is not TO, and so counts as an end.
  if (first == "ROLLBACK") return second != "TO";
  return first == "COMMIT" || first == "END" || first == "ABORT";
}

Result<void> check_text(const std::string& sql, sql::Dialect dialect) {
  if (sql::split_statements(sql, dialect).empty()) return fail(kChangeSqlEmpty);
  return {};
}

// The schema and table a change names, no longer than the engine keeps: PostgreSQL would cut
// a longer name and act on the table named by its first 63 bytes.
Result<void> check_names(const Change& change, sql::Dialect dialect) {
  return std::visit(
      [&](const auto& c) -> Result<void> {
        // Kinds without both members compile to a plain success, so the visitor needs no overload
        // for them.
        if constexpr (requires {
                        c.schema;
                        c.table;
                      }) {
          for (const std::string* name : {&c.schema, &c.table})
            if (auto fits = validate_name_length(*name, dialect); !fits) return fits;
        }
        return {};
      },
      change.value);
}

}  // namespace

Result<void> check_no_user_transaction(bool in_user_transaction) {
  if (in_user_transaction) return fail(kUserTransactionOpen);
  return {};
}

bool pg_in_user_transaction(const PgLive::Session& session) {
  return session.user_transaction_open();
}

Result<void> check_change(const Change& change, bool in_user_transaction, sql::Dialect dialect) {
  if (auto outside = check_no_user_transaction(in_user_transaction); !outside) return outside;
  if (auto fit = check_names(change, dialect); !fit) return fit;
  if (const auto* ddl = std::get_if<DdlChange>(&change.value)) return check_text(ddl->sql, dialect);
  if (const auto* alter = std::get_if<AlterTableChange>(&change.value))
    return check_text(alter->sql, dialect);
  if (const auto* rebuild = std::get_if<RebuildTableChange>(&change.value)) {
    // Each statement is tested, not just the last: in "CREATE ...; COMMIT; DROP ..." the second
    // one gets the whole script refused before its first statement runs.
    auto statements = sql::split_statements(rebuild->sql, dialect);
    if (std::ranges::any_of(statements, ends_transaction)) return fail(kRebuildEndsTransaction);
  }
  return {};
}

// An empty optional means exactly one row was affected, so callers treat a filled one as the
// failure.
std::optional<std::string> affected_count_error(std::uint64_t count) {
  if (count == 0) return kRowGone;
  if (count > 1) return kAmbiguousRow;
  return std::nullopt;
}

// Both counts have the same type, so swapped arguments would compile: 2 values for 3 parameters
// must read "2 given, 3 needed".
std::string wrong_parameter_count(std::size_t given, std::size_t needed) {
  return fmt::format("wrong number of parameters: {} given, {} needed", given, needed);
}

}  // namespace marovent::db
