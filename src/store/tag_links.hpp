#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// Inserts one link per tag with `insert_sql` (?1 the owner, ?2 the tag), skipping links that
// exist; the first failure ends it with SQLite's message.
Result<void> insert_tag_links(db::SqliteConnection& db, std::string_view insert_sql,
                              const std::string& owner_id, const std::vector<std::string>& tag_ids);

// The tag ids of one owner by `select_sql` (?1 the owner), by the catalog's list rule.
Result<std::vector<std::string>> read_tag_links(db::SqliteConnection& db,
                                                std::string_view select_sql,
                                                const std::string& owner_id);

}  // namespace marovent::catalog
