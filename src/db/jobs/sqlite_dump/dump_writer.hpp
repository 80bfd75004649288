#pragma once

#include "db/jobs/sqlite_dump/byte_sink.hpp"
#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Writes the `main` database of `db` as one SQL text that rebuilds it when run against an empty
// database: a header, each user table (in byte order of the names) with one INSERT per row,
// then the indexes, views and triggers, then the AUTOINCREMENT counters, inside one
// transaction. One read transaction spans the whole dump, so its tables agree with each other.
// Rows are streamed to the sink; every other list is read whole first. Fails with SQLite's or
// the sink's message, or with the virtual-table refusal, and writes nothing after a failure.
Result<void> dump_sqlite_to(SqliteConnection& db, ByteSink& sink);

inline constexpr const char* kDumpHeader = "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n";
inline constexpr const char* kDumpFooter = "COMMIT;\n";

}  // namespace marovent::db
