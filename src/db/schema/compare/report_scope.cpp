#include "db/schema/compare/report_scope.hpp"

namespace marovent::db::schema_diff {

std::string_view report_scope(Dialect dialect) {
  switch (dialect) {
    case Dialect::Postgres:
      return "Compared: tables, partitioning and partitions, columns (types, collations, "
             "defaults, generated and identity columns), keys, check constraints, indexes, "
             "foreign keys, views and materialized views with their indexes, sequences, enum "
             "types and domains. Not compared: functions, procedures, aggregates, operators, "
             "triggers, rules, policies, row security, table inheritance outside partitioning, "
             "exclusion constraints, composite and range types, foreign tables, extensions, "
             "publications, statistics objects, identity columns' sequence settings, storage "
             "parameters, tablespaces, comments, owners and privileges.";
    case Dialect::MySql:
      return "Compared: tables, columns, keys, indexes, foreign keys and views. Not compared: "
             "functions, procedures, triggers and events.";
    case Dialect::Sqlite:
      return "Compared: tables, columns, keys, indexes, foreign keys and views. Not compared: "
             "triggers.";
  }
  return {};
}

}  // namespace marovent::db::schema_diff
