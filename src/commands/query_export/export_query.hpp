#pragma once

#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;
class AppHandle;

namespace commands {

// Writes the whole result of one read-only query to `path` as "csv", "jsonl" or "json", with
// "export-progress" events for the job. Replies {"path", "rows_written"}. An unknown format or
// connection, and a MySQL/MariaDB session that cannot be had, fail without an event; every
// later failure sends one "error" event. The final event goes out while the connection is
// still held, before the reply. `run_id`, chosen by the page, goes with every event and names
// the export for cancel_query.
Result<Json> export_query_to_file(AppState& state, AppHandle& app, const std::string& connection_id,
                                  const std::string& sql, const std::string& format,
                                  const std::string& path,
                                  const std::optional<std::string>& run_id);

}  // namespace commands
}  // namespace marovent
