#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/store.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

// One executed statement of a saved connection, newest first in every list.
struct QueryHistoryEntry {
  std::string id;
  std::string connection_id;
  std::string query_text;
  std::optional<std::int64_t> execution_time_ms;
  std::optional<std::int64_t> row_count;
  std::string status;  // "success" or "error"
  std::optional<std::string> error_message;
  std::string executed_at;
  bool favorite = false;
};

Json to_json(const QueryHistoryEntry& entry);

// What one run of a statement records; the caller supplies a fresh id.
struct HistoryRecord {
  std::string id;
  std::string connection_id;
  std::string query_text;
  std::optional<std::int64_t> execution_time_ms;
  std::optional<std::int64_t> row_count;
  std::string status;
  std::optional<std::string> error_message;
  // When the run was recorded (RFC 3339); empty: when it is written.
  std::string executed_at;
};

// Each connection keeps at most this many entries, favourites included.
inline constexpr std::int64_t kHistoryPerConnection = 500;

namespace catalog {

// Records a run. Running the connection's newest text again refreshes that entry in place
// (its id and favourite mark stay); afterwards the connection is cut to its newest entries.
Result<void> insert_query_history(Store& store, const HistoryRecord& record);
// The same for each record in turn, in one transaction; a record that cannot be written (its
// connection was deleted meanwhile) is left out, and the first such failure is the result.
Result<void> insert_query_history(Store& store, std::span<const HistoryRecord> records);

// Newest first; a negative limit means no limit. Without a connection, across all of them.
Result<std::vector<QueryHistoryEntry>> get_query_history(
    Store& store, const std::optional<std::string>& connection_id, std::int64_t limit,
    std::int64_t offset);

// Toggles the mark of an entry that belongs to that connection; "History entry not found"
// otherwise.
Result<void> set_history_favorite(Store& store, const std::string& id,
                                  const std::string& connection_id);

// That connection's history, or all of it; favourites too.
Result<void> clear_query_history(Store& store, const std::optional<std::string>& connection_id);

// Deletes the connection's entries beyond its newest 500; the caller holds the connection lock.
Result<void> prune_query_history(db::SqliteConnection& db, const std::string& connection_id);

}  // namespace catalog

}  // namespace marovent
