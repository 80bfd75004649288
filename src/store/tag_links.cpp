/*
 * Writes and reads the links between an owner and its tags, with the SQL supplied by the caller,
 * so one pair of functions can serve several link tables. Both work on a connection the caller has
 * already locked.
 */
#include "store/tag_links.hpp"

#include "store/statements.hpp"
#include "store/text_list.hpp"

namespace marovent::catalog {

Result<void> insert_tag_links(db::SqliteConnection& db, std::string_view insert_sql,
                              const std::string& owner_id,
                              const std::vector<std::string>& tag_ids) {
  // No transaction is opened here: if the third of three inserts fails, the first two stay unless
  // the caller's transaction undoes them. An empty list succeeds without running anything.
  for (const auto& tag_id : tag_ids)
    if (auto r = execute(db, insert_sql, owner_id, tag_id); !r) return r;
  return {};
}

Result<std::vector<std::string>> read_tag_links(db::SqliteConnection& db,
                                                std::string_view select_sql,
                                                const std::string& owner_id) {
  auto statement = prepare_bound(db, select_sql, owner_id);
  if (!statement) return fail(std::move(statement.error()));
  return read_text_list(*statement);
}

}  // namespace marovent::catalog
