/*
 * Builds the SQL text of a schema comparison from a table of fmt templates, one per value of Sql,
 * and from small helpers that quote names, join lists and write foreign-key and index statements
 * for a dialect. A caller picks a template, prepares each value with the helpers, and sql() puts
 * the values in by position. The templates escape nothing, so names must arrive quoted and
 * optional clauses complete with their own blanks. Nothing here keeps state or runs a statement.
 */
#include "db/schema/compare/sync_sql.hpp"

#include <fmt/ranges.h>

#include <array>
#include <utility>

#include "db/dialect/sql_quote.hpp"

namespace marovent::db::schema_diff {
namespace {

// sql_template finds a row by its index and doesn't look at `which`; the field exists for the
// compile-time check of the order below.
struct Row {
  Sql which;
  std::string_view text;
};

// The placeholders are numbered so that one value can be used twice, as the table and constraint
// names are in unique_changed. Optional parts bring their own blank: in sequence_added, {1} is "
// AS type" or "", so neither case leaves a double blank. fmt reads these texts at run time: a
// placeholder without a value throws, while a surplus value is dropped silently, so a changed
// template needs its callers checked. A literal brace would have to be doubled.
constexpr std::array kTemplates{
    Row{Sql::enum_added, "CREATE TYPE {0}.{1} AS ENUM ({2});"},
    Row{Sql::enum_removed, "DROP TYPE {0}.{1};"},
    Row{Sql::enum_label_added, "ALTER TYPE {0}.{1} ADD VALUE '{2}';"},
    Row{Sql::sequence_added,
        "CREATE SEQUENCE {0}{1} START WITH {2} INCREMENT BY {3} MINVALUE {4} MAXVALUE {5} "
        "{6}{7};"},
    Row{Sql::sequence_removed, "DROP SEQUENCE {0};"},
    Row{Sql::sequence_changed, "ALTER SEQUENCE {0} {1};"},
    Row{Sql::sequence_owned, "ALTER SEQUENCE {0} OWNED BY {1};"},
    Row{Sql::table_added, "CREATE TABLE {0} ({1});"},
    Row{Sql::table_added_as_stored, "{0};"},
    Row{Sql::column_definition, "{0} {1}"},
    Row{Sql::primary_key_clause, "PRIMARY KEY ({0})"},
    Row{Sql::table_removed, "DROP TABLE {0};"},
    Row{Sql::column_added, "ALTER TABLE {0} ADD COLUMN {1};"},
    Row{Sql::column_removed, "ALTER TABLE {0} DROP COLUMN {1};"},
    Row{Sql::column_type_pg, "ALTER TABLE {0} ALTER COLUMN {1} TYPE {2} USING {1}::{2};"},
    Row{Sql::column_modify_mysql, "ALTER TABLE {0} MODIFY COLUMN {1} {2};"},
    Row{Sql::column_nullability_pg, "ALTER TABLE {0} ALTER COLUMN {1} {2};"},
    Row{Sql::column_default_set, "ALTER TABLE {0} ALTER COLUMN {1} SET DEFAULT {2};"},
    Row{Sql::column_default_dropped, "ALTER TABLE {0} ALTER COLUMN {1} DROP DEFAULT;"},
    Row{Sql::unique_added, "ALTER TABLE {0} ADD CONSTRAINT {1} UNIQUE ({2});"},
    Row{Sql::check_added, "ALTER TABLE {0} ADD CONSTRAINT {1} CHECK ({2});"},
    Row{Sql::check_added_whole, "ALTER TABLE {0} ADD CONSTRAINT {1} {2};"},
    Row{Sql::constraint_removed, "ALTER TABLE {0} DROP CONSTRAINT {1};"},
    Row{Sql::unique_changed,
        "ALTER TABLE {0} DROP CONSTRAINT {1}; ALTER TABLE {0} ADD CONSTRAINT {1} UNIQUE ({2});"},
    Row{Sql::check_changed,
        "ALTER TABLE {0} DROP CONSTRAINT {1}; ALTER TABLE {0} ADD CONSTRAINT {1} CHECK ({2});"},
    Row{Sql::check_changed_whole,
        "ALTER TABLE {0} DROP CONSTRAINT {1}; ALTER TABLE {0} ADD CONSTRAINT {1} {2};"},
    Row{Sql::fk_added,
        "ALTER TABLE {0} ADD CONSTRAINT {1} FOREIGN KEY ({2}) REFERENCES {3} ({4}) ON DELETE {5} "
        "ON UPDATE {6}{7};"},
    Row{Sql::fk_changed,
        "ALTER TABLE {0} DROP CONSTRAINT {1}; ALTER TABLE {0} ADD CONSTRAINT {2} FOREIGN KEY "
        "({3}) REFERENCES {4} ({5}) ON DELETE {6} ON UPDATE {7}{8};"},
    Row{Sql::index_added, "CREATE {0}INDEX {1} ON {2} ({3});"},
    Row{Sql::index_added_as_printed, "{0};"},
    Row{Sql::index_removed, "DROP INDEX {0};"},
    Row{Sql::index_removed_mysql, "DROP INDEX {0} ON {1};"},
    Row{Sql::view_added, "CREATE {0}VIEW {1} AS {2};"},
    Row{Sql::view_added_as_stored, "{0};"},
    Row{Sql::view_removed, "DROP {0}VIEW {1};"},
    Row{Sql::view_replaced, "CREATE OR REPLACE VIEW {0} AS {1};"},
    Row{Sql::materialized_view_rebuilt,
        "DROP MATERIALIZED VIEW {0}; CREATE MATERIALIZED VIEW {0} AS {1};"},
    Row{Sql::domain_added, "CREATE DOMAIN {0} AS {1}{2};"},
    Row{Sql::domain_removed, "DROP DOMAIN {0};"},
    Row{Sql::domain_default_set, "ALTER DOMAIN {0} SET DEFAULT {1};"},
    Row{Sql::domain_default_dropped, "ALTER DOMAIN {0} DROP DEFAULT;"},
    Row{Sql::domain_nullability, "ALTER DOMAIN {0} {1};"},
    Row{Sql::domain_check_added, "ALTER DOMAIN {0} ADD CONSTRAINT {1} {2};"},
    Row{Sql::domain_check_removed, "ALTER DOMAIN {0} DROP CONSTRAINT {1};"},
    Row{Sql::enum_label_inserted, "ALTER TYPE {0}.{1} ADD VALUE '{2}' BEFORE '{3}';"},
    Row{Sql::table_added_partitioned, "CREATE TABLE {0} ({1}) PARTITION BY {2};"},
    Row{Sql::partition_added, "CREATE TABLE {0} PARTITION OF {1} {2}{3};"},
    Row{Sql::partition_attached, "ALTER TABLE {0} ATTACH PARTITION {1} {2};"},
    Row{Sql::partition_detached, "ALTER TABLE {0} DETACH PARTITION {1};"},
    Row{Sql::index_attached, "ALTER INDEX {0} ATTACH PARTITION {1};"},
    Row{Sql::index_removed_if_exists, "DROP INDEX IF EXISTS {0};"},
    Row{Sql::partition_index_named,
        "DO $named$ DECLARE made regclass; BEGIN SELECT x.indexrelid::regclass INTO made FROM "
        "pg_catalog.pg_index x JOIN pg_catalog.pg_inherits i ON i.inhrelid = x.indexrelid WHERE "
        "x.indrelid = {0}::regclass AND i.inhparent = {1}::regclass; IF (SELECT relname FROM "
        "pg_catalog.pg_class WHERE oid = made) <> {2} THEN EXECUTE format('ALTER INDEX %s RENAME "
        "TO %I', made, {2}); END IF; END $named$;"},
    Row{Sql::column_type_collate_pg,
        "ALTER TABLE {0} ALTER COLUMN {1} TYPE {2} COLLATE {3} USING {1}::{2};"},
    Row{Sql::column_expression_dropped, "ALTER TABLE {0} ALTER COLUMN {1} DROP EXPRESSION;"},
    Row{Sql::column_identity_added,
        "ALTER TABLE {0} ALTER COLUMN {1} ADD GENERATED {2} AS IDENTITY;"},
    Row{Sql::column_identity_set, "ALTER TABLE {0} ALTER COLUMN {1} SET GENERATED {2};"},
    Row{Sql::column_identity_dropped, "ALTER TABLE {0} ALTER COLUMN {1} DROP IDENTITY;"},
    Row{Sql::view_rebuilt, "DROP VIEW {0}; CREATE VIEW {0} AS {1};"},
    Row{Sql::item_name, "{0}.{1}"},
    Row{Sql::report_label, "{0} ({1})"},
    Row{Sql::table_added_with_options, "CREATE TABLE {0} ({1}){2};"},
    Row{Sql::table_altered, "ALTER TABLE {0} {1};"},
    // MariaDB refuses to alter a system-versioned table unless told to keep its history as is.
    Row{Sql::keep_history_mysql, "SET STATEMENT system_versioning_alter_history=KEEP FOR {0}"},
};

// Compares each row's enum value with its index, so a row that is swapped, repeated or left out
// between others stops the build. The loop runs over the rows, so a value appended to Sql needs
// its row appended here too.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kTemplates.size(); ++i)
    if (static_cast<std::size_t>(kTemplates[i].which) != i) return false;
  return true;
}
static_assert(rows_in_order(), "one row per statement, in the order of Sql");

}  // namespace

// A plain array access with no search and no bounds check: it relies on the order asserted above
// and on `which` having a row. The view points at a string literal and stays valid for the whole
// run.
std::string_view sql_template(Sql which) {
  return kTemplates[static_cast<std::size_t>(which)].text;
}

// The match is exact, in lower case: "MariaDB" would not be taken for mysql but would fall through
// to Postgres.
Dialect dialect_of(std::string_view db_type) {
  if (db_type == "mysql" || db_type == "mariadb") return Dialect::MySql;
  if (db_type == "sqlite") return Dialect::Sqlite;
  return Dialect::Postgres;
}

std::string quote(Dialect dialect, std::string_view name) {
  return dialect == Dialect::MySql ? quote_backtick(name) : quote_ident(name);
}

// Each part is quoted by itself, so a dot inside a name is not read as a separator: schema a.b and
// table t give "a.b"."t" in postgresql. Passing an already qualified name as `name` would quote it
// as one identifier.
std::string qualified(Dialect dialect, std::string_view schema, std::string_view name) {
  if (dialect == Dialect::Sqlite) return quote(dialect, name);
  return quote(dialect, schema) + "." + quote(dialect, name);
}

std::string quoted_list(Dialect dialect, const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    // A quoted name has at least its two quote characters, so `out` is empty before the first name
    // and at no later one, even if a name is itself empty. An empty list gives "".
    if (!out.empty()) out += ", ";
    out += quote(dialect, n);
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

// For templates that already hold the quotes, such as '{2}' in enum_label_added: O'Neil goes in as
// O''Neil. Using string_literal there would add a second pair of quotes.
std::string doubled_quotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string string_literal(std::string_view text) {
  return "'" + doubled_quotes(text) + "'";
}

// The templates end in their own ";", so a stored text must come without one: "SELECT 1;;" becomes
// "SELECT 1". The loop stops at the first other character, so a text that ends in a blank or
// newline comes back whole. The result views the caller's text, which must outlive it.
std::string_view without_trailing_semicolons(std::string_view text) {
  while (!text.empty() && text.back() == ';') text.remove_suffix(1);
  return text;
}

std::string referenced_table(Dialect dialect, const SnapshotFk& fk) {
  // The schema comes from the key itself, not from the table being changed, since a postgresql key
  // may point into another schema.
  if (dialect == Dialect::Postgres) return qualified(dialect, fk.ref_schema, fk.ref_table);
  return quote(dialect, fk.ref_table);
}

// The leading blank belongs to the clause because fk_added puts {7} directly after the ON UPDATE
// action. initially_deferred counts only for a deferrable key; without that flag it is ignored.
std::string fk_timing_clause(const SnapshotFk& fk) {
  if (!fk.deferrable) return "";
  return fk.initially_deferred ? " DEFERRABLE INITIALLY DEFERRED" : " DEFERRABLE";
}

std::string fk_timing(const SnapshotFk& fk) {
  // substr(1) cuts the blank that the clause starts with, so " DEFERRABLE" reads "DEFERRABLE". It
  // is reached only for a deferrable key, whose clause is not empty.
  return fk.deferrable ? fk_timing_clause(fk).substr(1) : "NOT DEFERRABLE";
}

// The values follow {0} to {7} of fk_added. `table` and the two actions go in as they are, so
// `table` must be quoted already. The columns pair with the referenced columns by position, so
// neither list may be sorted or filtered alone.
std::string constraint_fk_sql(Dialect dialect, std::string_view table, const SnapshotFk& fk) {
  return sql(Sql::fk_added, table, quote(dialect, fk.name), quoted_list(dialect, fk.columns),
             referenced_table(dialect, fk), quoted_list(dialect, fk.ref_columns), fk.on_delete,
             fk.on_update, fk_timing_clause(fk));
}

std::string drop_index_sql(Dialect dialect, std::string_view schema, std::string_view qt,
                           std::string_view index) {
  // A mysql index name is unique only within its table, so the statement names the table and
  // `schema` goes unused; the other dialects find the index by its own name and leave `qt` unused.
  if (dialect == Dialect::MySql) return sql(Sql::index_removed_mysql, quote(dialect, index), qt);
  return sql(Sql::index_removed, qualified(dialect, schema, index));
}

}  // namespace marovent::db::schema_diff
