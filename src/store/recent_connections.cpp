/*
 * Keeps a list of recently opened connections in one table, each row stamped with its opening
 * time. Recording writes the stamp and then trims the table within one with_connection call;
 * reading sorts by that stamp.
 */
#include "store/recent_connections.hpp"

#include "store/row_values.hpp"
#include "store/rows.hpp"
#include "store/statements.hpp"
#include "util/rfc3339.hpp"

namespace marovent::catalog {

Result<std::vector<RecentConnection>> get_recent_connections(Store& store, std::int64_t limit) {
  return store.with_connection(
      [&](db::SqliteConnection& db) -> Result<std::vector<RecentConnection>> {
        // The texts all have one form, so their byte order is their time order.
        auto statement = prepare_bound(db,
                                       "SELECT connection_id, opened_at FROM recent_connections "
                                       "ORDER BY opened_at DESC LIMIT ?1",
                                       limit);
        if (!statement) return fail(std::move(statement.error()));
        return read_rows(*statement, [&]() -> std::optional<RecentConnection> {
          RowValues v(*statement);
          RecentConnection r{v.text(0), v.text(1)};
          // Asked only after both columns are read, since either read can clear the flag; the row
          // is then left out of the list.
          if (!v.readable()) return std::nullopt;
          return r;
        });
      });
}

Result<void> record_recent_connection(Store& store, const std::string& connection_id) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    // A connection already listed hits the conflict on its id and only gets a new stamp, so it
    // never takes up a second row.
    auto recorded = execute(db,
                            "INSERT INTO recent_connections (connection_id, opened_at) VALUES "
                            "(?1, ?2)\nON CONFLICT(connection_id) DO UPDATE SET opened_at = "
                            "excluded.opened_at",
                            connection_id, now_rfc3339());
    if (!recorded) return recorded;
    // Runs after the insert so that the new row counts among the 20. With 20 rows stored, a 21st
    // connection pushes out the oldest one.
    return execute(db,
                   "DELETE FROM recent_connections WHERE connection_id NOT IN (\nSELECT "
                   "connection_id FROM recent_connections ORDER BY opened_at DESC LIMIT 20\n)");
  });
}

Result<void> clear_recent_connections(Store& store) {
  return store.with_connection(
      [](db::SqliteConnection& db) { return execute(db, "DELETE FROM recent_connections"); });
}

}  // namespace marovent::catalog
