#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "models/change.hpp"
#include "util/result.hpp"

namespace marovent::db {

inline constexpr const char* kRowGone = "row was modified or removed by another session";
// A row statement that met no row of a table whose row-level security applies to the role: the
// row may be there and hidden from it.
inline constexpr const char* kNoVisibleRow =
    "no visible row matched: the row was modified or removed by another session, or row-level "
    "security hides it from this role";
inline constexpr const char* kAmbiguousRow = "ambiguous row match";
inline constexpr const char* kPostgresOnly = "Object management is PostgreSQL-only";
inline constexpr const char* kBulkNeedsRows = "bulk insert requires non-empty columns and rows";
inline constexpr const char* kSqliteNulRefused =
    "SQLite does not accept the NUL character (U+0000) in statement text";
inline constexpr const char* kRebuildInTransaction =
    "cannot rebuild a table inside an open transaction; commit or roll back first";

// SQLite reads statement text only up to a NUL: kSqliteNulRefused for such a text.
Result<void> refuse_sqlite_nul(std::string_view sql);

// A row statement must change exactly one row.
std::optional<std::string> affected_count_error(std::uint64_t count);
// "wrong number of parameters: {given} given, {needed} needed"
std::string wrong_parameter_count(std::size_t given, std::size_t needed);

// Apply one change on a session that the caller holds for the whole change, so nothing of
// another command falls between its statements. Row statements keep their effect only when
// exactly one row was affected. A change is refused while the user holds a transaction open in
// the query editor, whichever session the change itself runs on.
Result<void> apply_change_pg(PgLive::Session& session, const Change& change);
Result<void> apply_change_sqlite(SqliteConnection& db, const Change& change);
Result<void> apply_change_mysql(MySqlLive& live, const Change& change);

}  // namespace marovent::db
