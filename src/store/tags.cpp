/*
 * Keeps the tag records: listing, creating, updating and deleting them by id. The list and the
 * update's read-back share one SELECT prefix and one row reader, so both build a record in the
 * same way. Creation instead returns the record it has just bound, without reading it back.
 */
#include "store/tags.hpp"

#include "drivers/sqlite/transaction.hpp"
#include "store/row_values.hpp"
#include "store/rows.hpp"
#include "store/statements.hpp"
#include "store/tag_links.hpp"
#include "store/text_list.hpp"
#include "util/rfc3339.hpp"
#include "util/uuid.hpp"

namespace marovent::catalog {

namespace {

// read_tags picks these columns by position, so their order must match its indexes 0 to 3. Callers
// append their own WHERE or ORDER BY.
constexpr const char* kSelectTags = "SELECT id, name, color, created_at FROM tags";

Result<std::vector<Tag>> read_tags(db::SqliteStatement& statement) {
  return read_rows(statement, [&]() -> std::optional<Tag> {
    RowValues v(statement);
    Tag t{v.text(0), v.text(1), v.text(2), v.text(3)};
    // Checked once, after all four columns have been read; an empty optional leaves the row out
    // instead of failing the whole list.
    if (!v.readable()) return std::nullopt;
    return t;
  });
}

}  // namespace

Result<std::vector<Tag>> get_tags(Store& store) {
  return store.with_connection([](db::SqliteConnection& db) -> Result<std::vector<Tag>> {
    auto statement = db.prepare(std::string(kSelectTags) + " ORDER BY name");
    if (!statement) return fail(std::move(statement.error()));
    return read_tags(*statement);
  });
}

Result<Tag> create_tag(Store& store, const TagInput& in) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<Tag> {
    // The id and creation time are made here rather than by the database, so the record returned
    // holds the same values as the row inserted.
    Tag t{new_uuid_v4(), in.name, in.color, now_rfc3339()};
    auto inserted =
        execute(db, "INSERT INTO tags (id, name, color, created_at) VALUES (?1, ?2, ?3, ?4)", t.id,
                t.name, t.color, t.created_at);
    if (!inserted) return fail(std::move(inserted.error()));
    return t;
  });
}

Result<Tag> update_tag(Store& store, const std::string& id, const TagInput& in) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<Tag> {
    // Immediate takes SQLite's write lock at the start, so no other connection can write between
    // the update and the read-back.
    auto tx = db::SqliteTransaction::begin(db, db::SqliteTransaction::Kind::Immediate);
    if (!tx) return fail(std::move(tx.error()));
    // An UPDATE that matches no row still succeeds in SQLite; an unknown id only shows up as the
    // empty read below.
    auto updated =
        execute(db, "UPDATE tags SET name = ?1, color = ?2 WHERE id = ?3", in.name, in.color, id);
    if (!updated) return fail(std::move(updated.error()));
    // The reply is the stored record, so it carries the real creation time.
    auto statement = prepare_bound(db, std::string(kSelectTags) + " WHERE id = ?1", id);
    if (!statement) return fail(std::move(statement.error()));
    auto stored = read_tags(*statement);
    if (!stored) return fail(std::move(stored.error()));
    // Also reached when the row exists but read_tags left it out as unreadable. Either way the
    // transaction ends without a commit, so the update does not stay.
    if (stored->empty()) return fail("Query returned no rows");
    // Committed before replying, so a caller never receives a record whose change failed to be
    // stored.
    if (auto committed = tx->commit(); !committed) return fail(std::move(committed.error()));
    return std::move(stored->front());
  });
}

Result<void> delete_tag(Store& store, const std::string& id) {
  // A DELETE that matches no row is no error to SQLite and no count is checked here, so deleting
  // an unknown id succeeds.
  return store.with_connection(
      [&](db::SqliteConnection& db) { return execute(db, "DELETE FROM tags WHERE id = ?1", id); });
}

Result<void> insert_tag_links(db::SqliteConnection& db, std::string_view insert_sql,
                              const std::string& owner_id,
                              const std::vector<std::string>& tag_ids) {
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
