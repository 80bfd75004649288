#include "store/store.hpp"

#include "store/migrations.hpp"

namespace marovent {

Result<Store> Store::open(const std::string& path) {
  auto connection = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
  if (!connection) return fail(std::move(connection.error()));
  // On failure the connection closes as it goes out of scope.
  if (auto migrated = run_migrations(*connection); !migrated) return fail(migrated.error());
  return Store(std::move(*connection));
}

}  // namespace marovent
