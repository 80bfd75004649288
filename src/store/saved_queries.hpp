#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/store.hpp"
#include "util/result.hpp"

namespace marovent {

// A saved query as the store returns it; the query commands turn it into their reply record.
struct SavedQueryRow {
  std::string id;
  std::optional<std::string> connection_id;
  std::string name;
  std::string query_text;
  std::string folder;  // empty when the query has no folder
  std::string created_at;
  std::string updated_at;

  friend bool operator==(const SavedQueryRow&, const SavedQueryRow&) = default;
};

namespace catalog {

// Name 1 to 200 characters, folder at most 100, text at most 1 MiB; checked before the lock.
Result<SavedQueryRow> save_query(Store& store, const std::optional<std::string>& connection_id,
                                 const std::string& name, const std::string& query_text,
                                 const std::string& folder);

// Most recently changed first; without a connection, every saved query.
Result<std::vector<SavedQueryRow>> list_saved_queries(
    Store& store, const std::optional<std::string>& connection_id);

// Changes the given fields and always the update time; an unknown id is no error.
Result<void> update_saved_query(Store& store, const std::string& id,
                                const std::optional<std::string>& name,
                                const std::optional<std::string>& query_text,
                                const std::optional<std::string>& folder);

// An unknown id is no error.
Result<void> delete_saved_query(Store& store, const std::string& id);

}  // namespace catalog

}  // namespace marovent
