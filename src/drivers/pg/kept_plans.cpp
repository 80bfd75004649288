#include <fmt/format.h>

#include "drivers/pg/live.hpp"
#include "drivers/pg/pipeline.hpp"

namespace marovent::db {
namespace {

// The server's code for a prepared statement it does not know.
constexpr std::string_view kUnknownStatement = "26000";
// A session that lost its statements this often keeps no more: behind a pooler that hands each
// transaction to another server session, every one would be prepared again, and left there.
constexpr int kLossesTolerated = 2;

}  // namespace

Result<std::vector<PgResult>> PgLive::Session::pipelined(std::span<const PgStatement> statements) {
  auto& kept = owner_->kept_plans_;
  auto name_of = [&](std::string_view sql) -> std::pair<std::string, bool> {
    auto found = kept.find(std::string(sql));
    if (found != kept.end()) return {found->second, false};
    return {fmt::format("{}_{}", owner_->plan_prefix_, ++owner_->plans_named_), true};
  };
  for (int attempt = 0;; ++attempt) {
    std::vector<std::string> names(statements.size());
    std::vector<PgNamedStatement> named;
    named.reserve(statements.size());
    bool reused = false;
    for (std::size_t i = 0; i < statements.size(); ++i) {
      const auto& s = statements[i];
      bool prepare = false;
      if (s.keep_plan && owner_->plans_lost_ < kLossesTolerated)
        std::tie(names[i], prepare) = name_of(s.sql);
      reused = reused || (s.keep_plan && !prepare);
      named.push_back({s.sql, s.params, names[i], prepare});
    }
    auto run = pg_run_named_pipelined(conn(), named);
    for (std::size_t i : run.prepared)
      kept.insert_or_assign(std::string(statements[i].sql), names[i]);
    if (!run.failure) return std::move(run.results);
    // Only a name reused from an earlier round trip can have been lost; fresh names follow, so
    // none meets a statement that is still there.
    if (attempt == 0 && reused && run.failure_state == kUnknownStatement) {
      kept.clear();
      ++owner_->plans_lost_;
      continue;
    }
    return fail(std::move(*run.failure));
  }
}

}  // namespace marovent::db
