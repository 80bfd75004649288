/*
 * Turns PostgreSQL type OIDs into names through a cache kept on the session's owner: uncached ones
 * are fetched in one query, then the whole answer is read from the cache, in the order asked.
 */
#include <fmt/format.h>

#include "drivers/pg/live.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {

Result<std::vector<std::string>> PgLive::Session::type_names(std::span<const Oid> oids) {
  auto& cache = owner_->type_names_;
  std::string unseen;
  // Uncached OIDs 23 and 25 give "23,25", sent below as the array literal {23,25}; a repeated one
  // is merely listed twice.
  for (Oid oid : oids)
    if (!cache.contains(oid)) unseen += fmt::format("{}{}", unseen.empty() ? "" : ",", oid);
  if (!unseen.empty()) {
    auto found =
        pg_exec(conn(), "SELECT oid, typname FROM pg_catalog.pg_type WHERE oid = ANY($1::oid[])",
                {"{" + unseen + "}"});
    if (!found) return fail(found.error());
    for (int row = 0; row < found->rows(); ++row) {
      auto oid = found->integer(row, 0);
      if (!oid) return fail(oid.error());
      auto name = found->text(row, 1);
      if (!name) return fail(name.error());
      cache[static_cast<Oid>(oid->value_or(0))] = name->value_or("");
    }
    // Remembered as unknown too, so they are not asked for again.
    for (Oid oid : oids) cache.try_emplace(oid);
  }
  std::vector<std::string> names;
  names.reserve(oids.size());
  // at() finds every OID: each was cached before or added above, unknown ones with an empty name.
  for (Oid oid : oids) names.push_back(cache.at(oid));
  return names;
}

}  // namespace marovent::db
