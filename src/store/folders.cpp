/*
 * Stores the folder tree, in which each row names its parent and a null parent means the top
 * level, along with each folder's tag links. Public functions run inside Store::with_connection
 * and hand its connection to the helpers, which turn rows into Folder records and then add the tag
 * ids. The tree has to stay free of loops: update_folder walks up from the new parent before it
 * writes, and delete_folder lifts the contents one level before it removes the row.
 */
#include "store/folders.hpp"

#include "drivers/sqlite/transaction.hpp"
#include "store/row_values.hpp"
#include "store/rows.hpp"
#include "store/statements.hpp"
#include "store/tag_links.hpp"
#include "util/rfc3339.hpp"
#include "util/uuid.hpp"

namespace marovent::catalog {

namespace {

// folder_from_row reads these columns by position, so both must change together.
constexpr const char* kSelectFolders =
    "SELECT id, name, parent_id, created_at, updated_at FROM folders";
constexpr const char* kSelectFolderTags = "SELECT tag_id FROM folder_tags WHERE folder_id = ?1";
constexpr const char* kInsertFolderTag =
    "INSERT OR IGNORE INTO folder_tags (folder_id, tag_id) VALUES (?1, ?2)";

std::optional<Folder> folder_from_row(const db::SqliteStatement& row) {
  RowValues v(row);
  Folder f;
  f.id = v.text(0);
  f.name = v.text(1);
  f.parent_id = v.optional_text(2);
  f.created_at = v.text(3);
  f.updated_at = v.text(4);
  if (!v.readable()) return std::nullopt;
  return f;
}

Result<std::vector<Folder>> read_folders(db::SqliteConnection& db, db::SqliteStatement& statement) {
  auto list = read_rows(statement, [&] { return folder_from_row(statement); });
  if (!list) return fail(std::move(list.error()));
  for (auto& f : *list) {
    auto tags = read_tag_links(db, kSelectFolderTags, f.id);
    if (!tags) return fail(std::move(tags.error()));
    f.tag_ids = std::move(*tags);
  }
  return list;
}

Result<Folder> read_folder(db::SqliteConnection& db, const std::string& id) {
  auto statement = prepare_bound(db, std::string(kSelectFolders) + " WHERE id = ?1", id);
  if (!statement) return fail(std::move(statement.error()));
  auto list = read_folders(db, *statement);
  if (!list) return fail(std::move(list.error()));
  if (list->empty()) return fail("Query returned no rows");
  return std::move(list->front());
}

// Whether `folder_id` is `parent_id` or one of its ancestors, so that the move would close a
// loop. UNION keeps the walk finite even over a loop that an older build let in.
Result<bool> would_close_a_loop(db::SqliteConnection& db, const std::string& folder_id,
                                const std::string& parent_id) {
  // The walk starts at the new parent and climbs. With A over B over C, moving A under C collects
  // C, B, then A, and A is the folder being moved, so there is a loop. The start itself counts,
  // which also catches a folder made its own parent.
  auto statement = prepare_bound(db,
                                 "WITH RECURSIVE up(id) AS (SELECT ?1 UNION SELECT f.parent_id "
                                 "FROM folders f JOIN up ON f.id = up.id WHERE f.parent_id IS "
                                 "NOT NULL) SELECT 1 FROM up WHERE id = ?2",
                                 parent_id, folder_id);
  if (!statement) return fail(std::move(statement.error()));
  // The answer is whether there is a row at all; its value does not matter.
  return statement->step();
}

// The folder's parent (null at the top level); "Query returned no rows" for an unknown id.
Result<std::optional<std::string>> read_parent(db::SqliteConnection& db, const std::string& id) {
  auto select = prepare_bound(db, "SELECT parent_id FROM folders WHERE id = ?1", id);
  if (!select) return fail(std::move(select.error()));
  auto row = select->step();
  if (!row) return fail(std::move(row.error()));
  // No row and a null parent are different outcomes: the first means there is no such folder, the
  // second that it sits at the top level.
  if (!*row) return fail("Query returned no rows");
  return select->column_text(0);
}

// A missing tag list counts as an empty one. In update_folder this means that an input without
// tags removes the links the folder had.
std::vector<std::string> given_tags(const FolderInput& in) {
  return in.tag_ids.value_or(std::vector<std::string>());
}

}  // namespace

Result<std::vector<Folder>> get_folders(Store& store) {
  return store.with_connection([](db::SqliteConnection& db) -> Result<std::vector<Folder>> {
    auto statement = db.prepare(std::string(kSelectFolders) + " ORDER BY name");
    if (!statement) return fail(std::move(statement.error()));
    return read_folders(db, *statement);
  });
}

Result<Folder> create_folder(Store& store, const FolderInput& in) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<Folder> {
    Folder f{new_uuid_v4(), in.name, in.parent_id, given_tags(in), now_rfc3339(), {}};
    // Copied, not read from the clock again, so both times of a new folder are equal.
    f.updated_at = f.created_at;
    // A new folder has no descendants yet, so no parent can close a loop.
    auto tx = db::SqliteTransaction::begin(db, db::SqliteTransaction::Kind::Immediate);
    if (!tx) return fail(std::move(tx.error()));
    auto inserted = execute(db,
                            "INSERT INTO folders (id, name, parent_id, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5)",
                            f.id, f.name, f.parent_id, f.created_at, f.updated_at);
    if (!inserted) return fail(std::move(inserted.error()));
    if (auto linked = insert_tag_links(db, kInsertFolderTag, f.id, f.tag_ids); !linked)
      return fail(std::move(linked.error()));
    if (auto committed = tx->commit(); !committed) return fail(std::move(committed.error()));
    return f;
  });
}

Result<Folder> update_folder(Store& store, const std::string& id, const FolderInput& in) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<Folder> {
    auto now = now_rfc3339();
    // The write lock is taken before the loop check, so no other connection can change the tree
    // between the check and the UPDATE that depends on it.
    auto tx = db::SqliteTransaction::begin(db, db::SqliteTransaction::Kind::Immediate);
    if (!tx) return fail(std::move(tx.error()));
    // A move to the top level has no ancestors and cannot close a loop, so it needs no walk.
    if (in.parent_id) {
      auto loop = would_close_a_loop(db, id, *in.parent_id);
      if (!loop) return fail(std::move(loop.error()));
      if (*loop) return fail(kFolderCycleText);
    }
    auto updated =
        execute(db, "UPDATE folders SET name = ?1, parent_id = ?2, updated_at = ?3 WHERE id = ?4",
                in.name, in.parent_id, now, id);
    if (!updated) return fail(std::move(updated.error()));
    // Old links go first, so the folder ends up with just the tags of the input.
    if (auto r = execute(db, "DELETE FROM folder_tags WHERE folder_id = ?1", id); !r)
      return fail(std::move(r.error()));
    if (auto linked = insert_tag_links(db, kInsertFolderTag, id, given_tags(in)); !linked)
      return fail(std::move(linked.error()));
    // Also catches an unknown id, for which the UPDATE matched no row without failing; the return
    // then comes before the commit.
    auto stored = read_folder(db, id);
    if (!stored) return fail(std::move(stored.error()));
    if (auto committed = tx->commit(); !committed) return fail(std::move(committed.error()));
    return stored;
  });
}

Result<void> delete_folder(Store& store, const std::string& id) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    // Read while the row still exists, since both moves below need it. An unknown id fails here,
    // before anything is changed.
    auto parent = read_parent(db, id);
    if (!parent) return fail(std::move(parent.error()));
    // Child folders go up one level: with P over F over C, deleting F leaves P over C. If F was at
    // the top level, the parent is null and C becomes a top-level folder.
    if (auto r = execute(db, "UPDATE folders SET parent_id = ?1 WHERE parent_id = ?2", *parent, id);
        !r)
      return r;
    if (auto r =
            execute(db, "UPDATE connections SET folder_id = ?1 WHERE folder_id = ?2", *parent, id);
        !r)
      return r;
    // Last, when no folder or connection names this one any more.
    return execute(db, "DELETE FROM folders WHERE id = ?1", id);
  });
}

Result<void> add_folder_tags(Store& store, const std::string& id,
                             const std::vector<std::string>& tag_ids) {
  return store.with_connection([&](db::SqliteConnection& db) {
    // Adds links and keeps the existing ones; update_folder is the call that replaces them.
    return insert_tag_links(db, kInsertFolderTag, id, tag_ids);
  });
}

}  // namespace marovent::catalog
