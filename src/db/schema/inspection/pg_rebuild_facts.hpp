#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "db/schema/objects/rebuild_script.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Everything the reorder rebuild of schema.table restores, read from the catalog one query
// after another. A failed query gives the server's text as pg_exec reports it.
Result<object_crud::RebuildInput> pg_rebuild_facts(PGconn* conn, const std::string& schema,
                                                   const std::string& table);

// What stands in the way of the rebuild, in a fixed order: triggers, row security policies,
// inheritance, partitioning, generated or identity columns, views that read the table.
Result<std::vector<std::string>> pg_rebuild_obstacles(PGconn* conn, const std::string& schema,
                                                      const std::string& table);

// The statements the two functions above run, in their order, each with $1 the schema and $2
// the table: the readiness probe first, then the catalog reads.
std::vector<std::string> pg_rebuild_queries();

}  // namespace marovent::db
