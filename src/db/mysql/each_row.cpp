/*
 * Runs a query on a leased connection and hands its rows to a callback one at a time.
 */
#include "db/mysql/each_row.hpp"

#include "db/error_text.hpp"

namespace marovent::db {

Result<void> mysql_each_row(MySqlLive& live, std::string_view sql,
                            const std::vector<MySqlParam>& params,
                            const std::function<void(const MySqlStatement&)>& on_row) {
  // The lease lasts until the return, so on_row runs while the connection is still held.
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  auto stmt = mysql_run(lease->get(), sql, params);
  if (!stmt) return fail(sanitize_error(stmt.error()));
  // A fetch that fails midway returns an error after on_row has already seen the earlier rows.
  for (;;) {
    auto more = stmt->fetch();
    if (!more) return fail(sanitize_error(more.error()));
    if (!*more) return {};
    on_row(*stmt);
  }
}

}  // namespace marovent::db
