/*
 * Records query runs per connection and lists, marks and clears them. A recorded run either
 * refreshes the connection's newest entry, when the query text is the same, or becomes a new
 * entry; afterwards each connection written to is cut back to kHistoryPerConnection entries, all
 * in one transaction. Recency is judged by executed_at throughout: for finding the entry to
 * refresh, for choosing what to prune and for the order of the pages that get_query_history
 * returns. Listing is strict, while finding the newest entry tolerates an unreadable row.
 */
#include "store/history.hpp"

#include <algorithm>
#include <string_view>

#include <sqlite3.h>

#include <fmt/format.h>

#include "drivers/sqlite/transaction.hpp"
#include "store/history_params.hpp"
#include "store/rows.hpp"
#include "util/rfc3339.hpp"

namespace marovent::catalog {

namespace {

// decode_entry depends on this column order. The trailing space lets get_query_history append its
// clause directly.
constexpr std::string_view kHistoryColumns =
    "SELECT id, connection_id, query_text, execution_time_ms, row_count, status, "
    "error_message, executed_at, favorite FROM query_history ";

// A list fails as a whole on the first row it cannot decode.
Result<QueryHistoryEntry> decode_entry(const db::SqliteStatement& stmt) {
  // Holds the first column that failed, or -1. Later failures do not overwrite it: if columns 1
  // and 5 are both unreadable, the message names 1.
  int bad = -1;
  auto text = [&](int column) {
    auto value = stmt.column_text(column);
    if (!value && bad < 0) bad = column;
    return value.value_or("");
  };
  // Null is a valid value here and gives an empty optional; text(), in contrast, marks the column
  // as bad when there is no value.
  auto optional_text = [&](int column) -> std::optional<std::string> {
    return stmt.is_null(column) ? std::nullopt : std::optional<std::string>(text(column));
  };
  auto optional_integer = [&](int column) -> std::optional<std::int64_t> {
    if (stmt.is_null(column)) return std::nullopt;
    // SQLite would convert text or a real to an integer without complaint, so the stored type is
    // checked first.
    if (stmt.column_type(column) != SQLITE_INTEGER && bad < 0) bad = column;
    return stmt.column_int64(column);
  };
  // Braces evaluate their items from left to right, so the columns are read in ascending order and
  // `bad` ends up as the lowest failing one among them.
  QueryHistoryEntry e{text(0),
                      text(1),
                      text(2),
                      optional_integer(3),
                      optional_integer(4),
                      text(5),
                      optional_text(6),
                      text(7),
                      optional_integer(8).value_or(0) != 0};
  // value_or(0) above turns a null flag into false; this check makes it an error, since the flag
  // is not optional.
  if (stmt.is_null(8) && bad < 0) bad = 8;
  if (bad >= 0)
    return fail(
        fmt::format("Invalid column type at index: {}, name: {}", bad, stmt.column_name(bad)));
  return e;
}

// The connection's newest entry, or nothing when it cannot be read.
struct NewestEntry {
  std::string id;
  std::string query_text;
};

Result<std::optional<NewestEntry>> newest_entry(db::SqliteConnection& db,
                                                const std::string& connection_id) {
  // Newest by executed_at, not by insertion: a record stored late with an older time does not
  // become the entry that the next run is compared with.
  auto stmt = db.prepare(
      "SELECT id, query_text FROM query_history WHERE connection_id = ?1 "
      "ORDER BY executed_at DESC LIMIT 1");
  if (!stmt) return fail(stmt.error());
  if (!stmt->bind(1, std::string_view(connection_id))) return std::nullopt;
  auto row = stmt->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::nullopt;
  auto id = stmt->column_text(0);
  auto text = stmt->column_text(1);
  // An unreadable entry counts as none, so the run is inserted as a new entry instead of being
  // refused.
  if (!id || !text) return std::nullopt;
  return NewestEntry{std::move(*id), std::move(*text)};
}

Result<void> refresh_entry(db::SqliteConnection& db, const std::string& id, const HistoryRecord& r,
                           const std::string& now) {
  // The entry keeps its id and favourite mark and takes over only the outcome and time of the new
  // run. The id of the incoming record is not used.
  auto stmt = db.prepare(
      "UPDATE query_history SET execution_time_ms = ?1, row_count = ?2, status = ?3, "
      "error_message = ?4, executed_at = ?5 WHERE id = ?6");
  if (!stmt) return fail(stmt.error());
  if (auto bound =
          bind_params(*stmt, r.execution_time_ms, r.row_count, r.status, r.error_message, now, id);
      !bound)
    return bound;
  return stmt->run();
}

Result<void> insert_entry(db::SqliteConnection& db, const HistoryRecord& r,
                          const std::string& now) {
  // favorite is not listed, so a new entry starts with the column's default.
  auto stmt = db.prepare(
      "INSERT INTO query_history (id, connection_id, query_text, execution_time_ms, row_count, "
      "status, error_message, executed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = bind_params(*stmt, r.id, r.connection_id, r.query_text, r.execution_time_ms,
                               r.row_count, r.status, r.error_message, now);
      !bound)
    return bound;
  return stmt->run();
}

Result<void> run_with_optional_connection(db::SqliteConnection& db, std::string_view with_id,
                                          std::string_view without_id,
                                          const std::optional<std::string>& connection_id) {
  // Just the first text has a parameter, which is why the bind below depends on the same
  // condition.
  auto stmt = db.prepare(connection_id ? with_id : without_id);
  if (!stmt) return fail(stmt.error());
  if (connection_id)
    if (auto r = stmt->bind(1, std::string_view(*connection_id)); !r) return r;
  return stmt->run();
}

}  // namespace

}  // namespace marovent::catalog

namespace marovent {

Json to_json(const QueryHistoryEntry& e) {
  // A missing number becomes JSON null, so the key is present either way and readers can tell
  // "unknown" from 0.
  auto opt_int = [](const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["id"] = e.id;
  j["connection_id"] = e.connection_id;
  j["query_text"] = e.query_text;
  j["execution_time_ms"] = opt_int(e.execution_time_ms);
  j["row_count"] = opt_int(e.row_count);
  j["status"] = e.status;
  j["error_message"] = e.error_message ? Json(*e.error_message) : Json(nullptr);
  j["executed_at"] = e.executed_at;
  j["favorite"] = e.favorite;
  return j;
}

}  // namespace marovent

namespace marovent::catalog {

Result<void> prune_query_history(db::SqliteConnection& db, const std::string& connection_id) {
  auto count = db.prepare("SELECT COUNT(*) FROM query_history WHERE connection_id = ?1");
  if (!count) return fail(count.error());
  if (auto r = count->bind(1, std::string_view(connection_id)); !r) return r;
  auto row = count->step();
  if (!row) return fail(row.error());
  // Below or at the limit there is nothing to remove, which spares the usual call the DELETE with
  // its subquery.
  if (!*row || count->column_int64(0) <= kHistoryPerConnection) return {};
  // The inner SELECT names the entries to keep, the newest up to the limit, and the rest of this
  // connection's go. One entry over the limit removes just the oldest. ?1 appears twice but is
  // bound once. Favourites get no exemption.
  auto prune = db.prepare(
      "DELETE FROM query_history WHERE connection_id = ?1 AND id NOT IN ("
      "SELECT id FROM query_history WHERE connection_id = ?1 "
      "ORDER BY executed_at DESC LIMIT ?2)");
  if (!prune) return fail(prune.error());
  if (auto r = prune->bind(1, std::string_view(connection_id)); !r) return r;
  if (auto r = prune->bind(2, kHistoryPerConnection); !r) return r;
  return prune->run();
}

Result<void> insert_query_history(Store& store, const HistoryRecord& record) {
  // A span of one, so a single record follows the same folding, pruning and transaction as a
  // batch.
  return insert_query_history(store, std::span<const HistoryRecord>(&record, 1));
}

Result<void> insert_query_history(Store& store, std::span<const HistoryRecord> records) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    // One commit for all of them: each commit of the catalog waits for the disk.
    auto transaction = db::SqliteTransaction::begin(db, db::SqliteTransaction::Kind::Immediate);
    if (!transaction) return fail(std::move(transaction.error()));
    // Starts as success and keeps the first failed write, to be returned after the commit.
    Result<void> first;
    std::vector<std::string> written_for;
    for (const auto& record : records) {
      // An empty time means now, read separately for each record.
      const std::string now = record.executed_at.empty() ? now_rfc3339() : record.executed_at;
      // Looked up anew for each record, so that earlier records of the same batch count. With
      // rising times, the texts A, A, B, A give three entries: the second A refreshes the first,
      // while the last one follows B and is inserted.
      auto newest = newest_entry(db, record.connection_id);
      if (!newest) return fail(newest.error());
      // Byte-for-byte equal to the newest text: the same run again, folded into that entry.
      Result<void> written = *newest && (*newest)->query_text == record.query_text
                                 ? refresh_entry(db, (*newest)->id, record, now)
                                 : insert_entry(db, record, now);
      // A record that cannot be written is skipped and the others go on. A failed lookup above is
      // different: it returns before the commit and gives up the whole batch.
      if (!written) {
        if (first) first = std::move(written);
        continue;
      }
      // Lists each connection once, however many records it had, so it is pruned once.
      if (std::ranges::find(written_for, record.connection_id) == written_for.end())
        written_for.push_back(record.connection_id);
    }
    // Pruning waits until the whole batch is in and shares its transaction; if it fails, the
    // function returns before the commit.
    for (const auto& connection_id : written_for)
      if (auto pruned = prune_query_history(db, connection_id); !pruned) return pruned;
    if (auto committed = transaction->commit(); !committed) return committed;
    // The commit has already happened, so an error here means that at least one record is missing,
    // not that none was stored.
    return first;
  });
}

Result<std::vector<QueryHistoryEntry>> get_query_history(
    Store& store, const std::optional<std::string>& connection_id, std::int64_t limit,
    std::int64_t offset) {
  return store.with_connection(
      [&](db::SqliteConnection& db) -> Result<std::vector<QueryHistoryEntry>> {
        std::string sql(kHistoryColumns);
        sql += connection_id
                   ? "WHERE connection_id = ?1 ORDER BY executed_at DESC LIMIT ?2 OFFSET ?3"
                   : "ORDER BY executed_at DESC LIMIT ?1 OFFSET ?2";
        auto stmt = db.prepare(sql);
        if (!stmt) return fail(stmt.error());
        // Parameter numbers shift with the filter: limit is ?2 when a connection is given and ?1
        // when not, so counting up keeps the binds in step with either text.
        int next = 1;
        if (connection_id)
          if (auto r = stmt->bind(next++, std::string_view(*connection_id)); !r)
            return fail(r.error());
        // SQLite reads a negative limit as no limit.
        if (auto r = stmt->bind(next++, limit); !r) return fail(r.error());
        if (auto r = stmt->bind(next++, offset); !r) return fail(r.error());
        std::vector<QueryHistoryEntry> entries;
        auto walked = for_each_row(*stmt, [&]() -> Result<void> {
          auto entry = decode_entry(*stmt);
          if (!entry) return fail(std::move(entry.error()));
          entries.push_back(std::move(*entry));
          return {};
        });
        if (!walked) return fail(std::move(walked.error()));
        return entries;
      });
}

Result<void> set_history_favorite(Store& store, const std::string& id,
                                  const std::string& connection_id) {
  return store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
    // Flips the flag: 1 - 0 gives 1, and 1 - 1 gives 0. Calling twice restores the old state. The
    // id must belong to the given connection to match.
    auto stmt = db.prepare(
        "UPDATE query_history SET favorite = 1 - favorite WHERE id = ?1 AND connection_id = ?2");
    if (!stmt) return fail(stmt.error());
    if (auto r = stmt->bind(1, std::string_view(id)); !r) return r;
    if (auto r = stmt->bind(2, std::string_view(connection_id)); !r) return r;
    if (auto r = stmt->run(); !r) return r;
    // An UPDATE that matches nothing still succeeds, so the change count is what reveals an
    // unknown id or a different connection.
    if (db.changes() == 0) return fail("History entry not found");
    return {};
  });
}

Result<void> clear_query_history(Store& store, const std::optional<std::string>& connection_id) {
  return store.with_connection([&](db::SqliteConnection& db) {
    // Without a connection the history of all connections is deleted. Both forms remove favourites
    // too.
    return run_with_optional_connection(db, "DELETE FROM query_history WHERE connection_id = ?1",
                                        "DELETE FROM query_history", connection_id);
  });
}

}  // namespace marovent::catalog
