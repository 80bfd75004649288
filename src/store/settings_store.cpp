/*
 * Reads and writes the key/value rows of the settings table. Reading gathers the rows into a map
 * that settings_from_stored turns into the record; single and batch writes share one upsert.
 */
#include "store/settings_store.hpp"

#include <string_view>

#include "drivers/sqlite/transaction.hpp"
#include "store/rows.hpp"

namespace marovent::catalog {

namespace {

// The conflict clause needs a unique key column. With ("a", "1") stored, writing ("a", "2") leaves
// one row holding "2", since excluded is the row that could not be inserted.
constexpr std::string_view kUpsertSetting =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// Takes the connection, not the store, so the caller already holds the lock and can wrap several
// calls in one transaction.
Result<void> upsert(db::SqliteConnection& db, std::string_view key, std::string_view value) {
  auto stmt = db.prepare(kUpsertSetting);
  if (!stmt) return fail(stmt.error());
  if (auto r = stmt->bind(1, key); !r) return r;
  if (auto r = stmt->bind(2, value); !r) return r;
  return stmt->run();
}

Result<StoredSettings> read_stored(db::SqliteConnection& db) {
  auto stmt = db.prepare("SELECT key, value FROM settings");
  if (!stmt) return fail(stmt.error());
  StoredSettings stored;
  auto walked = for_each_row(*stmt, [&] {
    auto key = stmt->column_text(0);
    auto value = stmt->column_text(1);
    // A row without a readable key or value is skipped, so its key is simply missing from the map.
    if (key && value) stored[*key] = *value;
  });
  if (!walked) return fail(std::move(walked.error()));
  return stored;
}

}  // namespace

Result<Settings> get_settings(Store& store) {
  return store.with_connection([](db::SqliteConnection& db) -> Result<Settings> {
    auto stored = read_stored(db);
    if (!stored) return fail(stored.error());
    return settings_from_stored(*stored);
  });
}

Result<void> update_setting(Store& store, const std::string& key, const std::string& value) {
  return store.with_connection([&](db::SqliteConnection& db) { return upsert(db, key, value); });
}

Result<void> apply_settings(Store& store, const StoredSettings& entries) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    auto transaction = db::SqliteTransaction::begin(db);
    if (!transaction) return fail(transaction.error());
    // Returning early skips the commit, so the entries already written are undone as the
    // transaction goes out of scope.
    for (const auto& [key, value] : entries)
      if (auto written = upsert(db, key, value); !written) return written;
    return transaction->commit();
  });
}

}  // namespace marovent::catalog
