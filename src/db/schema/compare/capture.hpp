#pragma once

#include <libpq-fe.h>
#include <mysql.h>

#include <span>
#include <string>
#include <string_view>

#include "db/live/db_handle.hpp"
#include "db/schema/compare/snapshot.hpp"
#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::db::schema_diff {

// The captures read one schema's catalog in a few queries, one per kind of object, merged in
// memory; tables stand in byte order of their names. Each ends with the cap. An error is the
// failing query's prefix ("columns query failed: …") with the database library's text.

// PostgreSQL, on a session the caller holds. The queries run with only pg_catalog on the
// search path, inside a unit of work that is undone afterwards, so every object of another
// schema is printed with its schema whatever the session's own path is. Only the tables `cap`
// keeps have their keys and indexes taken in (another cap than the snapshots' own is for tests).
// Idle `helpers` (other sessions to the same database) read a share of the catalog at the same
// time, in the same snapshot; one whose transaction cannot start is left out, and inside a
// transaction block of the user's none is used.
Result<SchemaSnapshot> capture_pg(PGconn* conn, std::string_view db_type, std::string_view schema,
                                  std::size_t cap = kSnapshotObjectCap,
                                  std::span<PGconn* const> helpers = {});
// MySQL/MariaDB, every query on the one session given.
Result<SchemaSnapshot> capture_mysql(MYSQL* session, std::string_view db_type,
                                     std::string_view schema);
// SQLite's main database; always "sqlite" and "main".
Result<SchemaSnapshot> capture_sqlite(SqliteConnection& connection);

// Sessions beside its own that a PostgreSQL capture of a live connection reads with.
inline constexpr std::size_t kPgCaptureHelpers = 2;

// The capture for the live connection's engine, on one session of it (SQLite: the file's
// connection) under that session's lock for as long as it runs; PostgreSQL with up to
// kPgCaptureHelpers more that the pool has free at once. A session that cannot be leased gives
// "source/target connection failed: {}".
Result<SchemaSnapshot> capture_snapshot(const DbHandle& handle, std::string_view db_type,
                                        std::string_view schema);

}  // namespace marovent::db::schema_diff
