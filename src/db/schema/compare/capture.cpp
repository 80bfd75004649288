#include "db/schema/compare/capture.hpp"

#include <fmt/format.h>

#include <mutex>

namespace marovent::db::schema_diff {

Result<SchemaSnapshot> capture_snapshot(const DbHandle& handle, std::string_view db_type,
                                        std::string_view schema) {
  if (const auto* live = std::get_if<std::shared_ptr<SqliteLive>>(&handle)) {
    std::lock_guard lock((*live)->mutex);
    return capture_sqlite((*live)->connection);
  }
  if (const auto* live = std::get_if<std::shared_ptr<PgLivePool>>(&handle)) {
    auto lease = (*live)->acquire();
    return capture_pg(lease.session().conn(), db_type, schema);
  }
  auto& pool = *std::get<std::shared_ptr<MySqlLive>>(handle);
  auto lease = pool.acquire();
  if (!lease) return fail(fmt::format("source/target connection failed: {}", lease.error()));
  return capture_mysql(lease->get(), db_type, schema);
}

}  // namespace marovent::db::schema_diff
