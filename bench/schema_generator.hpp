// A big generated schema for the catalog benchmarks: tables of ten columns, each with a primary
// key, a unique constraint, a check, a foreign key to the table before it and an index, and
// views over them. The same shape in each engine's dialect, as one script.
#pragma once

#include <fmt/format.h>

#include <string>

namespace marovent::bench {

enum class BigSchemaDialect { postgresql, mariadb, sqlite };

struct BigSchema {
  int tables = 5000;
  int views = 200;
  // Tables from this number on, up to changed_to (-1: the last), get a changed shape (another
  // type, an extra column, another index), so that two schemas made with different values differ
  // in that many tables.
  int changed_from = -1;
  int changed_to = -1;
};

// The statements that make the schema in the current schema or database, without BEGIN/COMMIT.
inline std::string big_schema_script(BigSchemaDialect dialect, const BigSchema& shape) {
  std::string out;
  const bool sqlite = dialect == BigSchemaDialect::sqlite;
  for (int i = 0; i < shape.tables; ++i) {
    const bool changed = shape.changed_from >= 0 && i >= shape.changed_from &&
                         (shape.changed_to < 0 || i < shape.changed_to);
    const std::string parent =
        i == 0 ? ""
               : fmt::format(", CONSTRAINT t{0}_fk FOREIGN KEY (parent_id) REFERENCES t{1} (id)", i,
                             i - 1);
    out += fmt::format(
        "CREATE TABLE t{0} (id integer NOT NULL, parent_id integer, code varchar(20) NOT NULL, "
        "name varchar(100), amount {1}, created_at timestamp NULL, flag smallint DEFAULT 0, note "
        "text, qty integer NOT NULL DEFAULT 1, ref varchar(40){2}, PRIMARY KEY (id), CONSTRAINT "
        "t{0}_code_uq UNIQUE (code), CONSTRAINT t{0}_qty_ck CHECK (qty > 0){3});\n",
        i, changed ? "numeric(14,2)" : "numeric(12,2)", changed ? ", extra integer" : "", parent);
    out += fmt::format("CREATE INDEX t{0}_name_ix ON t{0} ({1});\n", i,
                       changed ? "name, ref" : "name");
  }
  for (int v = 0; v < shape.views; ++v) {
    const int t = v % shape.tables;
    out +=
        fmt::format("CREATE VIEW v{0} AS SELECT id, code, name FROM t{1} WHERE qty > {0};\n", v, t);
  }
  (void)sqlite;
  return out;
}

}  // namespace marovent::bench
