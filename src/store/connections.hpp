#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/connection.hpp"
#include "store/store.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// Saved connections in the catalog. Each takes the store's connection lock for its whole run;
// the caller holds the application state's store lock. Secrets of an input are dropped here.

// Every saved connection with its tag ids, ordered by name (byte order); unreadable rows are
// left out.
Result<std::vector<Connection>> get_connections(Store& store);
// The identifier of the earliest saved connection of that name, if there is one.
Result<std::optional<std::string>> first_connection_named(Store& store, const std::string& name);
// The row and its tag links are written together or not at all.
Result<Connection> create_connection(Store& store, const ConnectionInput& input);
// Rewrites the editable columns and the tag links together, and replies the stored record.
Result<Connection> update_connection(Store& store, const std::string& id,
                                     const ConnectionInput& input);
Result<void> delete_connection(Store& store, const std::string& id);
Result<void> add_connection_tags(Store& store, const std::string& id,
                                 const std::vector<std::string>& tag_ids);
Result<void> set_connection_favorite(Store& store, const std::string& id, bool favorite);

}  // namespace marovent::catalog
