#include "store/migrations.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "drivers/sqlite/transaction.hpp"
#include "store/schema_sql.hpp"
#include "store/text_list.hpp"

namespace marovent {

namespace {

using db::SqliteConnection;

struct ColumnSpec {
  const char* name;
  const char* type;
};

Result<std::vector<std::string>> column_names(SqliteConnection& db, const char* table) {
  auto statement = db.prepare(fmt::format("PRAGMA table_info({})", table));
  if (!statement) return fail(std::move(statement.error()));
  return read_text_list(*statement, 1);
}

// Adds the columns the table lacks, in the order given. Older builds may have added some of them
// already without recording the step.
Result<void> add_missing_columns(SqliteConnection& db, const char* table,
                                 std::initializer_list<ColumnSpec> columns) {
  auto present = column_names(db, table);
  if (!present) return fail(std::move(present.error()));
  for (const auto& column : columns) {
    if (std::ranges::find(*present, column.name) != present->end()) continue;
    auto added = db.execute(
        fmt::format(fmt::runtime(store_sql::kAddColumn), table, column.name, column.type));
    if (!added) return added;
  }
  return {};
}

Result<void> add_database_ssh_and_tls_columns(SqliteConnection& db) {
  return add_missing_columns(db, "connections",
                             {{"database", "TEXT"},
                              {"ssh_host", "TEXT"},
                              {"ssh_port", "INTEGER"},
                              {"ssh_user", "TEXT"},
                              {"ssh_auth_method", "TEXT"},
                              {"ssh_private_key_path", "TEXT"},
                              {"ssl_mode", "TEXT"},
                              {"ssl_ca_path", "TEXT"},
                              {"ssl_cert_path", "TEXT"},
                              {"ssl_key_path", "TEXT"}});
}

Result<void> add_environment_column(SqliteConnection& db) {
  return add_missing_columns(db, "connections", {{"environment", "TEXT"}});
}

Result<void> add_backup_history(SqliteConnection& db) {
  return db.execute(store_sql::kBackupHistory);
}

Result<void> add_query_history(SqliteConnection& db) {
  return db.execute(store_sql::kQueryHistory);
}

Result<void> add_query_favorites_and_saved_queries(SqliteConnection& db) {
  // Guarded like the others: an older build could add this column and then fail before it
  // recorded the step, and an unguarded addition would then fail on every later start.
  auto added =
      add_missing_columns(db, "query_history", {{"favorite", "INTEGER NOT NULL DEFAULT 0"}});
  if (!added) return added;
  return db.execute(store_sql::kSavedQueries);
}

Result<void> add_connection_favorites_and_recent(SqliteConnection& db) {
  auto added = add_missing_columns(db, "connections", {{"favorite", "INTEGER NOT NULL DEFAULT 0"}});
  if (!added) return added;
  return db.execute(store_sql::kRecentConnections);
}

Result<void> add_use_keychain_column(SqliteConnection& db) {
  return add_missing_columns(db, "connections", {{"use_keychain", "INTEGER NOT NULL DEFAULT 1"}});
}

struct Step {
  std::int64_t version;
  Result<void> (*apply)(SqliteConnection&);
};

constexpr Step kSteps[] = {
    {2, add_database_ssh_and_tls_columns},
    {3, add_environment_column},
    {4, add_backup_history},
    {5, add_query_history},
    {6, add_query_favorites_and_saved_queries},
    {7, add_connection_favorites_and_recent},
    {8, add_use_keychain_column},
};

// Runs `body` and, when `version` is given, records it, all in one transaction. A recorded
// step writes, so it takes the write lock up front; the base tables usually exist already, and a
// deferred transaction then writes nothing, which keeps a read-only catalog readable.
Result<void> in_transaction(SqliteConnection& db, const std::function<Result<void>()>& body,
                            std::optional<std::int64_t> version) {
  using Transaction = db::SqliteTransaction;
  auto transaction =
      Transaction::begin(db, version ? Transaction::Kind::Immediate : Transaction::Kind::Deferred);
  if (!transaction) return fail(std::move(transaction.error()));
  if (auto done = body(); !done) return done;
  if (version) {
    auto recorded = db.execute(fmt::format(fmt::runtime(store_sql::kRecordVersion), *version));
    if (!recorded) return recorded;
  }
  return transaction->commit();
}

// The version the catalog records. One that cannot be read fails the opening: taking it for 0
// would run every step again.
Result<std::int64_t> read_version(SqliteConnection& db) {
  auto statement = db.prepare(store_sql::kReadVersion);
  if (!statement) return fail(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return 0;
  return statement->column_int64(0);
}

}  // namespace

Result<void> run_migrations(SqliteConnection& db) {
  // The base tables are ensured on every opening and never recorded as a version.
  auto base = in_transaction(
      db, [&] { return db.execute(store_sql::kBaseTables); }, std::nullopt);
  if (!base) return base;
  const auto version = read_version(db);
  if (!version) return fail(version.error());
  for (const Step& step : kSteps) {
    if (*version >= step.version) continue;
    auto applied = in_transaction(
        db, [&] { return step.apply(db); }, step.version);
    if (!applied) return applied;
  }
  return {};
}

}  // namespace marovent
