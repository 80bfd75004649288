#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/sqlite/connection.hpp"
#include "drivers/sqlite/statement.hpp"
#include "util/result.hpp"

namespace marovent::catalog {

// One parameter by the type the records use; an absent optional binds NULL.
inline Result<void> bind_value(db::SqliteStatement& s, int i, const std::string& v) {
  return s.bind(i, std::string_view(v));
}
inline Result<void> bind_value(db::SqliteStatement& s, int i, std::int64_t v) {
  return s.bind(i, v);
}
inline Result<void> bind_value(db::SqliteStatement& s, int i, const std::optional<std::string>& v) {
  return s.bind(i, v);
}
inline Result<void> bind_value(db::SqliteStatement& s, int i,
                               const std::optional<std::int64_t>& v) {
  return s.bind(i, v);
}

// Binds the values to ?1, ?2, … in order; the first failure wins.
template <class... V>
Result<void> bind_params(db::SqliteStatement& statement, const V&... values) {
  int index = 0;
  Result<void> result;
  ((result = result ? bind_value(statement, ++index, values) : result), ...);
  return result;
}

// Prepares the statement and binds the values.
template <class... V>
Result<db::SqliteStatement> prepare_bound(db::SqliteConnection& db, std::string_view sql,
                                          const V&... values) {
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  if (auto bound = bind_params(*statement, values...); !bound) return fail(bound.error());
  return statement;
}

// Runs one statement that returns no rows.
template <class... V>
Result<void> execute(db::SqliteConnection& db, std::string_view sql, const V&... values) {
  auto statement = prepare_bound(db, sql, values...);
  if (!statement) return fail(std::move(statement.error()));
  return statement->run();
}

inline std::int64_t sql_flag(bool value) {
  return value ? 1 : 0;
}

}  // namespace marovent::catalog
