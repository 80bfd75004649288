#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "db/dialect/mysql/qualified.hpp"
#include "db/grid/changes/apply_change.hpp"
#include "db/grid/changes/change_checks.hpp"
#include "db/grid/changes/row_change.hpp"
#include "db/grid/changes/values.hpp"
#include "db/live/cells/bytea_text.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/mysql/conn.hpp"
#include "drivers/mysql/statement.hpp"
#include "drivers/mysql/transaction.hpp"

namespace marovent::db {
namespace {

// One statement holds at most this many placeholders.
constexpr std::size_t kMaxPlaceholders = 65'535;

Result<void> sanitized(Result<void> r) {
  if (!r) return fail(sanitize_error(r.error()));
  return {};
}

// The table's columns of binary data (BINARY, VARBINARY, the BLOBs, the geometry types): their
// cells are shown in the hex form "\x0a1b…", and a value in that form stands for its bytes.
Result<std::set<std::string>> binary_columns(MYSQL* session, std::string_view schema,
                                             std::string_view table) {
  auto found = mysql_run(
      session,
      "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
      "COALESCE(NULLIF(?, ''), DATABASE()) AND TABLE_NAME = ? AND DATA_TYPE IN ('binary', "
      "'varbinary', 'tinyblob', 'blob', 'mediumblob', 'longblob', 'geometry', 'point', "
      "'linestring', 'polygon', 'multipoint', 'multilinestring', 'multipolygon', "
      "'geometrycollection')",
      {std::string(schema), std::string(table)});
  if (!found) return fail(sanitize_error(found.error()));
  std::set<std::string> names;
  for (;;) {
    auto row = found->fetch();
    if (!row) return fail(sanitize_error(row.error()));
    if (!*row) return names;
    names.emplace(found->bytes(0));
  }
}

// A value of a binary column given in the hex form, as its bytes; anything else as it is.
Json bytes_of(Json value) {
  if (value.is_string())
    if (auto bytes = parse_bytea_text(value.get_ref<const std::string&>())) return *bytes;
  return value;
}

Result<void> decode_binary(MYSQL* session, std::string_view schema, std::string_view table,
                           std::initializer_list<JsonPairs*> pairs) {
  auto binary = binary_columns(session, schema, table);
  if (!binary) return fail(std::move(binary.error()));
  for (JsonPairs* list : pairs)
    for (auto& [column, value] : *list)
      if (binary->contains(column)) value = bytes_of(std::move(value));
  return {};
}

Result<void> run_mysql_row_statement(MYSQL* session, const StatementWithValues& statement) {
  auto ran = mysql_run(session, statement.sql, bind_mysql_params(statement.values));
  if (!ran) return fail(sanitize_error(ran.error()));
  // LIMIT 1 bounds the count to 0 or 1, so nothing beyond one row can have changed.
  if (auto wrong = affected_count_error(ran->affected())) return fail(std::move(*wrong));
  return {};
}

Result<void> run_one_mysql(MYSQL* session, const std::string& sql) {
  return sanitized(mysql_exec_text(session, sql));
}

Result<std::size_t> max_allowed_packet(MYSQL* session) {
  auto r = mysql_run(session, "SELECT @@max_allowed_packet");
  if (!r) return fail(std::move(r.error()));
  auto row = r->fetch();
  if (!row) return fail(std::move(row.error()));
  if (!*row || r->is_null(0)) return std::size_t{16 << 20};
  return static_cast<std::size_t>(std::stoull(std::string(r->bytes(0))));
}

// What one value adds to the execute packet, roughly: its bytes and a length prefix.
std::size_t bound_size(const MySqlParam& param) {
  if (const auto* text = std::get_if<std::string>(&param)) return text->size() + 9;
  return 9;
}

// The rows go in chunks that stay within the placeholder limit and well under the session's
// packet limit (a larger execute fails and drops the session), all in one unit of work.
Result<void> bulk_insert(MYSQL* session, const BulkInsertChange& c) {
  if (c.columns.empty() || c.rows.empty()) return fail(kBulkNeedsRows);
  for (std::size_t i = 0; i < c.rows.size(); ++i)
    if (c.rows[i].size() != c.columns.size())
      return fail(fmt::format("row {}: {}", i + 1,
                              wrong_parameter_count(c.rows[i].size(), c.columns.size())));

  auto binary = binary_columns(session, c.schema, c.table);
  if (!binary) return fail(std::move(binary.error()));
  auto packet = max_allowed_packet(session);
  if (!packet) return fail(sanitize_error(packet.error()));
  const std::size_t budget = *packet / 2;
  const std::size_t rows_per_chunk = std::max<std::size_t>(1, kMaxPlaceholders / c.columns.size());

  auto scope = MySqlTransaction::begin(session);
  if (!scope) return fail(sanitize_error(scope.error()));
  std::vector<MySqlParam> params;
  std::size_t next = 0;
  while (next < c.rows.size()) {
    params.clear();
    std::size_t bytes = 0;
    std::size_t end = next;
    while (end < c.rows.size() && end - next < rows_per_chunk) {
      const std::size_t mark = params.size();
      std::size_t row_bytes = 0;
      for (std::size_t column = 0; column < c.rows[end].size(); ++column) {
        const auto& value = c.rows[end][column];
        params.push_back(
            json_to_mysql_param(binary->contains(c.columns[column]) ? bytes_of(value) : value));
        row_bytes += bound_size(params.back());
      }
      // A row that would cross the budget starts the next chunk, unless it is the first.
      if (end > next && bytes + row_bytes > budget) {
        params.resize(mark);
        break;
      }
      bytes += row_bytes;
      ++end;
    }
    auto sql = mysql_build_bulk_insert_sql(c.schema, c.table, c.columns, end - next);
    auto ran = mysql_run(session, sql, params);
    if (!ran) return fail(sanitize_error(ran.error()));
    next = end;
  }
  return sanitized(scope->commit());
}

struct MySqlApply {
  MYSQL* session;

  Result<void> operator()(const UpdateChange& c) const {
    auto key = parse_json_pairs(c.primary_key);
    if (!key) return fail(std::move(key.error()));
    auto values = parse_json_pairs(c.new_data);
    if (!values) return fail(std::move(values.error()));
    if (auto decoded = decode_binary(session, c.schema, c.table, {&*key, &*values}); !decoded)
      return decoded;
    auto statement = mysql_build_update_sql(c.schema, c.table, *key, *values);
    if (!statement) return fail(std::move(statement.error()));
    return run_mysql_row_statement(session, *statement);
  }
  Result<void> operator()(const InsertChange& c) const {
    auto pairs = parse_json_pairs(c.data);
    if (!pairs) return fail(std::move(pairs.error()));
    if (auto decoded = decode_binary(session, c.schema, c.table, {&*pairs}); !decoded)
      return decoded;
    return run_mysql_row_statement(session, mysql_build_insert_sql(c.schema, c.table, *pairs));
  }
  Result<void> operator()(const DeleteChange& c) const {
    auto key = parse_json_pairs(c.primary_key);
    if (!key) return fail(std::move(key.error()));
    if (auto decoded = decode_binary(session, c.schema, c.table, {&*key}); !decoded) return decoded;
    auto statement = mysql_build_delete_sql(c.schema, c.table, *key);
    if (!statement) return fail(std::move(statement.error()));
    return run_mysql_row_statement(session, *statement);
  }
  Result<void> operator()(const AlterTableChange& c) const { return run_one_mysql(session, c.sql); }
  Result<void> operator()(const BulkInsertChange& c) const { return bulk_insert(session, c); }
  Result<void> operator()(const DropTableChange& c) const {
    return run_one_mysql(session, mysql_build_drop_sql(c.schema, c.table));
  }
  Result<void> operator()(const EmptyTableChange& c) const {
    return run_one_mysql(session, mysql_build_empty_sql(c.schema, c.table));
  }
  // Statements the schema comparison stages: one statement, since sessions
  // connect without multi-statement support and a second statement is refused by the server.
  Result<void> operator()(const DdlChange& c) const { return run_one_mysql(session, c.sql); }
  Result<void> operator()(const RebuildTableChange&) const { return fail(kPostgresOnly); }
};

}  // namespace

Result<void> apply_change_mysql(MySqlLive& live, const Change& change) {
  // Refused before a session is taken while the editor's session holds the user's open
  // transaction: the change would run beside it, not inside it, and wait on its locks.
  if (auto checked = check_change(change, live.editor_in_transaction(), sql::Dialect::MySql);
      !checked)
    return checked;
  // One session for the whole change.
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  return std::visit(MySqlApply{lease->get()}, change.value);
}

}  // namespace marovent::db
