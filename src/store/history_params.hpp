/*
 * Fills a prepared statement's numbered parameters from a plain argument list. bind_params walks
 * its arguments from left to right, and overload resolution on each argument's type picks the
 * bind_one that passes it on to the statement.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/sqlite/statement.hpp"
#include "util/result.hpp"

namespace marovent {

namespace detail {
inline Result<void> bind_one(db::SqliteStatement& s, int i, std::string_view v) {
  return s.bind(i, v);
}
inline Result<void> bind_one(db::SqliteStatement& s, int i, const std::string& v) {
  return s.bind(i, std::string_view(v));
}
// Needed for literals: without it a const char* converts equally well to string_view and
// std::string, and the call is ambiguous.
inline Result<void> bind_one(db::SqliteStatement& s, int i, const char* v) {
  return s.bind(i, std::string_view(v));
}
inline Result<void> bind_one(db::SqliteStatement& s, int i, std::int64_t v) {
  return s.bind(i, v);
}
inline Result<void> bind_one(db::SqliteStatement& s, int i, const std::optional<std::string>& v) {
  return s.bind(i, v);
}
inline Result<void> bind_one(db::SqliteStatement& s, int i, const std::optional<std::int64_t>& v) {
  return s.bind(i, v);
}
}  // namespace detail

// Binds the values to ?1, ?2, … in order; the first failure is returned.
template <class... A>
Result<void> bind_params(db::SqliteStatement& stmt, const A&... values) {
  int index = 0;
  // Stays a success when there are no values; the && fold below stops at the first failure.
  Result<void> bound;
  (void)((bound = detail::bind_one(stmt, ++index, values), bound.has_value()) && ...);
  return bound;
}

}  // namespace marovent
