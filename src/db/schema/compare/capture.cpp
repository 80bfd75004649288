#include "db/schema/compare/capture.hpp"

#include <fmt/format.h>

#include <mutex>
#include <vector>

namespace marovent::db::schema_diff {

Result<SchemaSnapshot> capture_snapshot(const DbHandle& handle, std::string_view db_type,
                                        std::string_view schema) {
  if (const auto* live = std::get_if<std::shared_ptr<SqliteLive>>(&handle)) {
    std::lock_guard lock((*live)->mutex);
    return capture_sqlite((*live)->connection);
  }
  if (const auto* live = std::get_if<std::shared_ptr<PgLivePool>>(&handle)) {
    auto lease = (*live)->acquire();
    // Two more sessions read a share each, when the pool has them free at once; on the editor's
    // session (the server refused others) the capture reads alone.
    std::vector<PgLivePool::Lease> helpers;
    while (!lease.is_editor() && helpers.size() < kPgCaptureHelpers)
      if (auto more = (*live)->try_acquire())
        helpers.push_back(std::move(*more));
      else
        break;
    std::vector<PGconn*> helper_conns;
    for (const auto& helper : helpers) helper_conns.push_back(helper.session().conn());
    return capture_pg(lease.session().conn(), db_type, schema, kSnapshotObjectCap, helper_conns);
  }
  auto& pool = *std::get<std::shared_ptr<MySqlLive>>(handle);
  auto lease = pool.acquire();
  if (!lease) return fail(fmt::format("source/target connection failed: {}", lease.error()));
  return capture_mysql(lease->get(), db_type, schema);
}

}  // namespace marovent::db::schema_diff
