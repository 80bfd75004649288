/*
 * Holds one fixed text per dialect that tells what a schema comparison covers and what it leaves
 * out.
 */
#include "db/schema/compare/report_scope.hpp"

namespace marovent::db::schema_diff {

// The texts are string literals, so the returned view stays valid for the whole run of the
// program. Nothing ties them to the diff code: when a property starts or stops being compared, the
// dialect's text has to be edited by hand.
std::string_view report_scope(Dialect dialect) {
  // With no default label, a compiler that warns about unhandled enumerators can point to a
  // dialect that has no text yet.
  switch (dialect) {
    case Dialect::Postgres:
      return "Compared: tables, partitioning and partitions, columns (types, collations, "
             "defaults, generated and identity columns), keys, check constraints, indexes, "
             "foreign keys, views and materialized views with their indexes, sequences, enum "
             "types and domains. Not compared: functions, procedures, aggregates, operators, "
             "triggers, rules, policies, row security, table inheritance outside partitioning, "
             "exclusion constraints, composite and range types, foreign tables, extensions, "
             "publications, statistics objects, column order, identity columns' sequence settings, "
             "storage parameters, tablespaces, comments, owners and privileges.";
    case Dialect::MySql:
      return "Compared: tables (engine, default character set and collation, comment, create "
             "options, system versioning), columns (type, character set, collation, nullability, "
             "default, ON UPDATE, AUTO_INCREMENT, INVISIBLE, generated expression and kind, "
             "comment, position), keys, check constraints, indexes (with IGNORED), foreign keys "
             "and views. Not compared: functions, procedures, triggers, events, sequences, "
             "partitioning, application-time periods, "
             "view options (algorithm, definer, security), privileges and the history rows.";
    case Dialect::Sqlite:
      return "Compared: tables (STRICT, WITHOUT ROWID, table constraints), columns (type, "
             "nullability, default, collation, CHECK, generated expression and kind, every clause "
             "as stored, order), keys, indexes, foreign keys and views. Not compared: triggers, "
             "AUTOINCREMENT counters and a statement's formatting.";
  }
  // Reached only by a value that matches no case; the caller then gets an empty view, not an
  // error.
  return {};
}

}  // namespace marovent::db::schema_diff
