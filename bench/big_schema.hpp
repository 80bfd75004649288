// A PostgreSQL schema of many tables with their indexes and constraints, for the benchmarks
// that read a whole schema's catalog (object search, schema comparison). Each table has a
// serial primary key, a unique code, a checked quantity, an index, and a foreign key to the
// table before it.
#pragma once

#include <fmt/format.h>
#include <libpq-fe.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace marovent::bench {

// The statements that make `schema` with tables t_1 … t_{tables}, in batches of `batch`
// tables: one transaction each, so that no statement holds more locks than the server has.
inline std::vector<std::string> big_schema_statements(const std::string& schema, int tables,
                                                      int batch = 100) {
  std::vector<std::string> out{
      fmt::format("DROP SCHEMA IF EXISTS \"{0}\" CASCADE; "
                  "CREATE SCHEMA \"{0}\"",
                  schema)};
  for (int first = 1; first <= tables; first += batch) {
    int last = std::min(tables, first + batch - 1);
    out.push_back(fmt::format(
        "DO $$ BEGIN FOR i IN {1}..{2} LOOP "
        "EXECUTE format('CREATE TABLE \"{0}\".t_%s (id serial PRIMARY KEY, code text "
        "CONSTRAINT t_%s_code_key UNIQUE, qty integer CONSTRAINT t_%s_qty_check CHECK (qty >= "
        "0), parent integer, note text)', i, i, i); "
        "EXECUTE format('CREATE INDEX t_%s_note_idx ON \"{0}\".t_%s (note)', i, i); "
        "IF i > 1 THEN EXECUTE format('ALTER TABLE \"{0}\".t_%s ADD CONSTRAINT t_%s_parent_fkey "
        "FOREIGN KEY (parent) REFERENCES \"{0}\".t_%s (id)', i, i, i - 1); END IF; "
        "END LOOP; END $$",
        schema, first, last));
  }
  return out;
}

// Makes the schema unless a run before made it with as many tables.
inline void load_big_schema(PGconn* conn, const std::string& schema, int tables) {
  auto run = [&](const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw std::runtime_error(error);
    return value;
  };
  std::string count = run(fmt::format(
      "SELECT count(*) FROM pg_tables WHERE schemaname = '{}' AND tablename LIKE 't\\_%'", schema));
  if (count == std::to_string(tables)) return;
  for (const auto& sql : big_schema_statements(schema, tables)) run(sql);
}

}  // namespace marovent::bench
