#pragma once

#include <libpq-fe.h>
#include <mysql.h>

#include <cstdint>
#include <functional>
#include <string>

#include "drivers/sqlite/connection.hpp"
#include "export/export_writers.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Called by a runner with the rows written so far.
using ProgressCallback = std::function<void(std::uint64_t rows)>;
// The runners report at every multiple of this many rows, and once with the final count.
inline constexpr std::uint64_t kProgressStep = 5000;

// What one export writes: the query as the user gave it, the format, the target path and where
// progress goes.
struct ExportRequest {
  const std::string& sql;
  exports::ExportFormat format;
  const std::string& path;
  ProgressCallback progress;
};

// The runners validate, write the file beside the target, stream the rows into it and put it
// at the path only when it is whole. Each gives the rows written or the failure text; after a
// failure the path holds what it held before.

// A server-side cursor read 1000 rows at a time in a read-only transaction (or, inside the
// user's transaction block, a read-only savepoint that is rolled back), values as text.
Result<std::uint64_t> run_pg_export(PGconn* conn, const ExportRequest& request);

// A prepared statement on a session of its own, rows fetched unbuffered, in a read-only
// transaction that is rolled back.
Result<std::uint64_t> run_mysql_export(MYSQL* session, const ExportRequest& request);

// The statement stepped on the live connection; it must read and have result columns.
Result<std::uint64_t> run_sqlite_export(SqliteConnection& connection, const ExportRequest& request);

}  // namespace marovent::db
