/*
 * Stores, lists, changes and deletes named queries in the queries table. Saving and updating pass
 * the fields through the same length checks before anything is written, and listing turns rows
 * back into SavedQueryRow through decode_row. Each operation does its database work inside a
 * single with_connection call and returns the first failure it meets.
 */
#include "store/saved_queries.hpp"

#include <string_view>

#include <fmt/format.h>

#include "store/history_params.hpp"
#include "store/rows.hpp"
#include "util/rfc3339.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace marovent::catalog {

namespace {

constexpr std::size_t kMaxNameChars = 200;
constexpr std::size_t kMaxFolderChars = 100;
constexpr std::size_t kMaxQueryBytes = 1024 * 1024;

// Counts code points rather than bytes, so a name of 200 accented letters passes although it takes
// more than 200 bytes. A name of spaces passes too, as nothing is trimmed.
Result<void> check_name(const std::string& name) {
  auto n = code_point_count(name);
  if (n < 1 || n > kMaxNameChars) return fail("Name must be 1–200 characters");
  return {};
}

// Has no lower bound, because an empty folder means that the query is in none.
Result<void> check_folder(const std::string& folder) {
  if (code_point_count(folder) > kMaxFolderChars) return fail("Folder must be ≤100 characters");
  return {};
}

// Measured in bytes, unlike the name and folder: exactly 1048576 bytes still pass, one more fails.
Result<void> check_query_text(const std::string& text) {
  if (text.size() > kMaxQueryBytes) return fail("Query text must be ≤1 MB");
  return {};
}

// Expects the column order of the SELECT in list_saved_queries. Only column 1, the connection, may
// be NULL; any other column without readable text makes the whole row an error.
Result<SavedQueryRow> decode_row(const db::SqliteStatement& stmt) {
  int bad = -1;
  auto text = [&](int column) {
    auto value = stmt.column_text(column);
    if (!value && bad < 0) bad = column;
    return value.value_or("");
  };
  // Braced initializers are evaluated left to right, so bad keeps the lowest failing column: if
  // name and folder are both NULL, the error names index 2, not 4.
  SavedQueryRow row{text(0), stmt.is_null(1) ? std::nullopt : std::optional<std::string>(text(1)),
                    text(2), text(3),
                    text(4), text(5),
                    text(6)};
  if (bad >= 0)
    return fail(
        fmt::format("Invalid column type at index: {}, name: {}", bad, stmt.column_name(bad)));
  return row;
}

}  // namespace

Result<SavedQueryRow> save_query(Store& store, const std::optional<std::string>& connection_id,
                                 const std::string& name, const std::string& query_text,
                                 const std::string& folder) {
  if (auto r = check_name(name); !r) return fail(r.error());
  if (auto r = check_folder(folder); !r) return fail(r.error());
  if (auto r = check_query_text(query_text); !r) return fail(r.error());
  return store.with_connection([&](db::SqliteConnection& db) -> Result<SavedQueryRow> {
    // Built in full before the insert and returned as it is, so the caller gets the new id and
    // times without reading the row back.
    SavedQueryRow row{new_uuid_v4(), connection_id, name, query_text, folder, now_rfc3339(), {}};
    // Copied rather than taken from the clock again, so a query that was never changed has two
    // equal times.
    row.updated_at = row.created_at;
    auto stmt = db.prepare(
        "INSERT INTO queries (id, connection_id, name, query_text, folder, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!stmt) return fail(stmt.error());
    if (auto r = bind_params(*stmt, row.id, row.connection_id, row.name, row.query_text, row.folder,
                             row.created_at, row.updated_at);
        !r)
      return fail(r.error());
    if (auto r = stmt->run(); !r) return fail(r.error());
    return row;
  });
}

Result<std::vector<SavedQueryRow>> list_saved_queries(
    Store& store, const std::optional<std::string>& connection_id) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<std::vector<SavedQueryRow>> {
    std::string sql =
        "SELECT id, connection_id, name, query_text, folder, created_at, updated_at "
        "FROM queries ";
    sql += connection_id ? "WHERE connection_id = ?1 ORDER BY updated_at DESC"
                         : "ORDER BY updated_at DESC";
    auto stmt = db.prepare(sql);
    if (!stmt) return fail(stmt.error());
    // Only the filtered text contains ?1; binding to the other one would fail as out of range.
    if (connection_id)
      if (auto r = bind_params(*stmt, *connection_id); !r) return fail(r.error());
    std::vector<SavedQueryRow> rows;
    // Uses for_each_row rather than read_rows so that an unreadable row ends the listing with its
    // error instead of silently going missing.
    auto walked = for_each_row(*stmt, [&]() -> Result<void> {
      auto row = decode_row(*stmt);
      if (!row) return fail(std::move(row.error()));
      rows.push_back(std::move(*row));
      return {};
    });
    if (!walked) return fail(std::move(walked.error()));
    return rows;
  });
}

Result<void> update_saved_query(Store& store, const std::string& id,
                                const std::optional<std::string>& name,
                                const std::optional<std::string>& query_text,
                                const std::optional<std::string>& folder) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    // The update time is always set, so the statement stays valid even when no optional field is
    // given.
    std::string set = "updated_at = ?1";
    // Holds pointers, not copies: each string it points to, including now, must live until the
    // binding loop below is done.
    std::vector<const std::string*> values;
    const std::string now = now_rfc3339();
    values.push_back(&now);
    // Pushes the value first, so the new size is its parameter number. Changing name and folder
    // gives "updated_at = ?1, name = ?2, folder = ?3", and the id then becomes ?4.
    auto add = [&](const char* column, const std::string& value) {
      values.push_back(&value);
      set += fmt::format(", {} = ?{}", column, values.size());
    };
    if (name) {
      if (auto r = check_name(*name); !r) return r;
      add("name", *name);
    }
    if (query_text) {
      if (auto r = check_query_text(*query_text); !r) return r;
      add("query_text", *query_text);
    }
    if (folder) {
      if (auto r = check_folder(*folder); !r) return r;
      add("folder", *folder);
    }
    // Must come after every add, since the WHERE clause takes the last number.
    values.push_back(&id);
    auto stmt = db.prepare(fmt::format("UPDATE queries SET {} WHERE id = ?{}", set, values.size()));
    if (!stmt) return fail(stmt.error());
    for (std::size_t i = 0; i < values.size(); ++i)
      if (auto r = stmt->bind(static_cast<int>(i + 1), std::string_view(*values[i])); !r) return r;
    return stmt->run();
  });
}

Result<void> delete_saved_query(Store& store, const std::string& id) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    auto stmt = db.prepare("DELETE FROM queries WHERE id = ?1");
    if (!stmt) return fail(stmt.error());
    if (auto r = bind_params(*stmt, id); !r) return r;
    return stmt->run();
  });
}

}  // namespace marovent::catalog
