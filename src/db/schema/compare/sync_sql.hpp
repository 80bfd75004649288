#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "db/schema/compare/snapshot.hpp"
#include "util/sql/dialect.hpp"

namespace marovent::db::schema_diff {

// The statement forms of the target's engine family.
using sql::Dialect;

// "mysql" and "mariadb" → MySql, "sqlite" → Sqlite, any other engine type → Postgres.
Dialect dialect_of(std::string_view db_type);

// One name as an identifier of the dialect: backticks for mysql, double quotes otherwise, the
// quote character doubled inside.
std::string quote(Dialect dialect, std::string_view name);
// schema.name, each part quoted; sqlite leaves the schema out.
std::string qualified(Dialect dialect, std::string_view schema, std::string_view name);
// The names quoted and joined with ", ".
std::string quoted_list(Dialect dialect, const std::vector<std::string>& names);
// Names joined with ", ".
std::string joined(const std::vector<std::string>& names);
// The text with every single quote doubled.
std::string doubled_quotes(std::string_view text);
// The text as a string literal: between single quotes, single quotes doubled.
std::string string_literal(std::string_view text);
// The text without its trailing semicolons.
std::string_view without_trailing_semicolons(std::string_view text);

// Every statement the comparison writes, one row each. The values are listed where each is
// filled; {qt}, {qn} and {qv} are a table, sequence and view qualified with the target schema.
enum class Sql {
  enum_added,                 // quoted schema, quoted type, labels as literals
  enum_removed,               // quoted schema, quoted type
  enum_label_added,           // quoted schema, quoted type, label with quotes doubled
  sequence_added,             // {qn}, " AS type" | "", start, increment, minimum, maximum,
                              // CYCLE | NO CYCLE, " OWNED BY owner" | ""
  sequence_removed,           // {qn}
  sequence_changed,           // {qn}, clauses joined with blanks
  sequence_owned,             // {qn}, the owner column as {qt}.column
  table_added,                // {qt}, column definitions and primary-key clause
  table_added_as_stored,      // sqlite: the stored CREATE TABLE without trailing ";"
  column_definition,          // quoted column, type (then " NOT NULL", " DEFAULT …")
  primary_key_clause,         // quoted key columns
  table_removed,              // {qt}
  column_added,               // {qt}, column definition
  column_removed,             // {qt}, quoted column
  column_type_pg,             // {qt}, quoted column, source type
  column_modify_mysql,        // {qt}, quoted column, the source column's whole definition
  column_nullability_pg,      // {qt}, quoted column, SET NOT NULL | DROP NOT NULL
  column_default_set,         // {qt}, quoted column, default text
  column_default_dropped,     // {qt}, quoted column
  unique_added,               // {qt}, quoted name, quoted columns
  check_added,                // {qt}, quoted name, bare check expression (mysql)
  check_added_whole,          // {qt}, quoted name, the whole "CHECK (…)" definition (postgresql)
  constraint_removed,         // {qt}, quoted name
  unique_changed,             // {qt}, quoted name, quoted columns
  check_changed,              // {qt}, quoted name, bare check expression
  check_changed_whole,        // {qt}, quoted name, whole definition
  fk_added,                   // {qt}, quoted name, columns, referenced table, columns, actions,
                              // timing (" DEFERRABLE …" | "")
  fk_changed,                 // {qt}, quoted name twice, then as fk_added
  index_added,                // UNIQUE | "", quoted name, {qt}, quoted columns
  index_added_as_printed,     // the definition the engine printed, without trailing ";"
  index_removed,              // index name qualified with the target schema (sqlite: quoted)
  index_removed_mysql,        // quoted name, {qt}
  view_added,                 // MATERIALIZED | "", {qv}, body
  view_added_as_stored,       // sqlite: the stored CREATE VIEW without trailing ";"
  view_removed,               // MATERIALIZED | "", {qv}
  view_replaced,              // {qv}, body
  materialized_view_rebuilt,  // {qv}, body
  // PostgreSQL: domains, enum labels inserted, partitions, partition indexes, column kinds.
  domain_added,               // {qn}, base type, then " COLLATE …", " DEFAULT …", " NOT NULL"
  domain_removed,             // {qn}
  domain_default_set,         // {qn}, default text
  domain_default_dropped,     // {qn}
  domain_nullability,         // {qn}, SET NOT NULL | DROP NOT NULL
  domain_check_added,         // {qn}, quoted name, the whole "CHECK (…)" definition
  domain_check_removed,       // {qn}, quoted name
  enum_label_inserted,        // quoted schema, quoted type, label, the label it goes before
  table_added_partitioned,    // {qt}, column definitions and primary-key clause, partition key
  partition_added,            // {qt}, the parent as {qt}, bound, " PARTITION BY key" | ""
  partition_attached,         // the parent as {qt}, {qt}, bound
  partition_detached,         // the parent as {qt}, {qt}
  index_attached,             // the parent's index and the partition's, each qualified
  index_removed_if_exists,    // index name qualified with the target schema
  partition_index_named,      // {qt} and the parent's index as literals, the wanted name as one
  column_type_collate_pg,     // {qt}, quoted column, source type, collation
  column_expression_dropped,  // {qt}, quoted column
  column_identity_added,      // {qt}, quoted column, ALWAYS | BY DEFAULT
  column_identity_set,        // {qt}, quoted column, ALWAYS | BY DEFAULT
  column_identity_dropped,    // {qt}, quoted column
  view_rebuilt,               // {qv}, body
  item_name,                  // table, object
  report_label,               // schema, engine type
  table_added_with_options,   // {qt}, column definitions and keys, the table's options
  table_altered,              // {qt}, the change (mysql: options, versioning, primary key)
  keep_history_mysql,         // one statement on a system-versioned table
};

std::string_view sql_template(Sql which);

template <class... Args>
std::string sql(Sql which, Args&&... values) {
  return fmt::format(fmt::runtime(sql_template(which)), std::forward<Args>(values)...);
}

// "ALTER TABLE … ADD CONSTRAINT … FOREIGN KEY …" for `table` (already qualified). The
// referenced table is qualified with its own schema in postgresql, the table name alone in
// mysql and sqlite.
std::string constraint_fk_sql(Dialect dialect, std::string_view table, const SnapshotFk& fk);
// The referenced table as constraint_fk_sql writes it.
std::string referenced_table(Dialect dialect, const SnapshotFk& fk);
// When the key is checked, as its statements write it: " DEFERRABLE", " DEFERRABLE INITIALLY
// DEFERRED" or nothing for a key checked at once.
std::string fk_timing_clause(const SnapshotFk& fk);
// The same as a detail text: NOT DEFERRABLE, DEFERRABLE or DEFERRABLE INITIALLY DEFERRED.
std::string fk_timing(const SnapshotFk& fk);

// "DROP INDEX …;" for an index of table {qt}: qualified with the target schema where indexes
// live in a schema, named with its table in mysql.
std::string drop_index_sql(Dialect dialect, std::string_view schema, std::string_view qt,
                           std::string_view index);

}  // namespace marovent::db::schema_diff
