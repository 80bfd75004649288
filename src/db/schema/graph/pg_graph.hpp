#pragma once

#include <string_view>

#include "drivers/pg/live.hpp"
#include "models/schema_graph.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The graph from the catalog query's rows, as arrays of cells. Never fails: a cell of another
// kind than expected reads as the empty text or false.
SchemaGraph parse_pg_schema_rows(const Json& rows);

// The tables, views and partitioned tables of one PostgreSQL schema (those of `page`) with
// their columns and the foreign keys that start in them.
Result<SchemaGraph> build_pg_schema_graph(PgLive::Session& session, std::string_view schema,
                                          const GraphPage& page = {});

}  // namespace marovent::db
