/*
 * Works out what must change in one table of a target schema so that it matches the same table in
 * a source schema, and records each difference as an item with old and new values and, where the
 * dialect allows it, SQL. The entry point is diff_table, which walks columns, keys, constraints,
 * partitioning and indexes in turn, with MySQL and SQLite handing parts to their own helpers.
 * Results collect in a shared DiffItems, split between its general items, column removals and
 * foreign keys. Detail lines take the target's value before the source's, and an item's last
 * argument marks the change as destructive.
 */
#include <utility>

#include "db/schema/compare/diff.hpp"
#include "db/schema/compare/mysql_column_sql.hpp"
#include "db/schema/compare/mysql_table_diff.hpp"
#include "db/schema/compare/pg_column_sql.hpp"
#include "db/schema/compare/sqlite_table_diff.hpp"
#include "db/schema/compare/view_dependents.hpp"

namespace marovent::db::schema_diff {
namespace {

constexpr std::string_view kSqliteNotNullNote =
    "true (SQLite cannot ADD COLUMN NOT NULL without DEFAULT)";
constexpr std::string_view kSqliteConstraintNote =
    "SQLite cannot add constraints to existing tables — table rebuild required";
constexpr std::string_view kSqliteForeignKeyNote =
    "SQLite cannot add foreign keys to existing tables — table rebuild required";
constexpr std::string_view kSqliteKeyChangeNote =
    "SQLite cannot change or drop foreign keys of existing tables — table rebuild required";
constexpr std::string_view kSqliteTypeNote =
    "SQLite cannot change a column's type — table rebuild required";

std::string member_name(std::string_view table, std::string_view name) {
  return sql(Sql::item_name, table, name);
}

// The statement of a type or nullability change (MySQL's columns are mysql_diff_columns').
std::vector<std::string> column_change_sql(Dialect dialect, std::string_view qt,
                                           const SnapshotColumn& source, bool type_change) {
  // An empty result means there is no single statement for this dialect. SQLite reaches this
  // through type_change, which then reports the difference with a note and nothing to run.
  const std::string name = quote(dialect, source.name);
  switch (dialect) {
    case Dialect::MySql:
      break;
    case Dialect::Postgres:
      if (type_change) return {sql(Sql::column_type_pg, qt, name, source.data_type)};
      return {sql(Sql::column_nullability_pg, qt, name,
                  source.nullable ? "DROP NOT NULL" : "SET NOT NULL")};
    case Dialect::Sqlite:
      break;
  }
  return {};
}

// A column's type change. PostgreSQL refuses it under a view that reads the column, so the
// target's views in the way are dropped before it and made again after it, as they were; where
// one cannot be, the item says why and carries no statement.
DiffItem type_change(Dialect dialect, const SchemaSnapshot& target_snapshot, std::string_view qt,
                     std::string item_name, std::string_view table, const SnapshotColumn& source,
                     const SnapshotColumn& target) {
  // Type and collation are tested separately, so the item may list one or both. A PostgreSQL
  // column that differs just in collation still comes through here, and its type is then restated
  // unchanged.
  std::vector<DiffDetailLine> detail;
  if (source.data_type != target.data_type)
    detail.push_back(detail_line("type", target.data_type, source.data_type));
  if (source.collation != target.collation)
    detail.push_back(detail_line("collation", target.collation, source.collation));
  // For PostgreSQL this is the plain type statement, which is replaced below as soon as either
  // side names a collation. With a source collation of "" and a target collation of "C", the
  // replacement names pg_catalog."default", since leaving the collation out would not show that
  // the reset is meant.
  auto statements = column_change_sql(dialect, qt, source, true);
  // A collation is restated with the type, back to the type's own where the source has none.
  if (dialect == Dialect::Postgres && (!source.collation.empty() || !target.collation.empty()))
    statements = {sql(Sql::column_type_collate_pg, qt, quote(dialect, source.name),
                      source.data_type,
                      source.collation.empty() ? "pg_catalog.\"default\"" : source.collation)};
  if (dialect == Dialect::Sqlite)
    detail.push_back(detail_line("note", "", std::string(kSqliteTypeNote)));
  // The other dialects leave here, so the view lookup below concerns PostgreSQL alone. The name,
  // details and statements are moved into the item, which is fine only because each path returns
  // at once.
  if (dialect != Dialect::Postgres)
    return item("column", std::move(item_name), "changed", std::move(detail), std::move(statements),
                true);
  // Dependents are looked up in the target snapshot because the statements run against that
  // schema, and it is the target's views that stand in the way of the change.
  const auto views = dependent_views(target_snapshot, table, source.name);
  if (!views.blocker.empty()) {
    detail.push_back(
        detail_line("note", "", views.blocker + " — drop it before changing the type"));
    return item("column", std::move(item_name), "changed", std::move(detail), {}, true);
  }
  // The finished type statements, with or without a collation, are handed over as the middle part,
  // so the view handling must come after they are settled.
  auto around = with_views_made_again(dialect, target_snapshot, views, std::move(statements));
  return item("column", std::move(item_name), "changed", std::move(detail), std::move(around),
              true);
}

// Identity and generation, after the default (a column with a default cannot become an
// identity). A stored expression cannot be changed in place: the column is made again, its
// values computed anew, and whatever was built on it goes with it; that waits in `generated`
// until the table's other columns are changed, as the server refuses to change a column a
// generated column reads.
void pg_column_kind_changes(DiffItems& out, std::vector<DiffItem>& generated, std::string_view qt,
                            const std::string& item_name, const SnapshotColumn& s,
                            const SnapshotColumn& t) {
  const auto dialect = Dialect::Postgres;
  const std::string column = quote(dialect, s.name);
  // An empty string stands for "no identity", which gives three cases when the sides differ: empty
  // source drops it, empty target adds it, and two different non-empty values switch the existing
  // one. Only the drop is marked destructive.
  if (s.identity != t.identity) {
    std::string statement = s.identity.empty() ? sql(Sql::column_identity_dropped, qt, column)
                            : t.identity.empty()
                                ? sql(Sql::column_identity_added, qt, column, s.identity)
                                : sql(Sql::column_identity_set, qt, column, s.identity);
    out.items.push_back(item("column", item_name, "changed",
                             {detail_line("identity", t.identity, s.identity)},
                             {std::move(statement)}, s.identity.empty()));
  }
  // Identity and expression are independent, so a column may already have produced an identity
  // item when this returns.
  if (s.generated_expression == t.generated_expression) return;
  std::vector<DiffDetailLine> detail{
      detail_line("generated", t.generated_expression, s.generated_expression)};
  // The source column is plain while the target's is computed, so the expression alone is dropped.
  // The opposite case, a plain target column that must become computed, does not stop here: it
  // falls through to the drop and re-add below, like a changed expression.
  if (s.generated_expression.empty()) {
    // The values stay as they were computed.
    out.items.push_back(item("column", item_name, "changed", std::move(detail),
                             {sql(Sql::column_expression_dropped, qt, column)}, false));
    return;
  }
  detail.push_back(detail_line(
      "note", "",
      "PostgreSQL cannot change a column's expression: the column is dropped and added again, "
      "with the indexes, constraints and views that use it"));
  // The removal has to precede the addition because both use the same column name. The new
  // definition is taken whole from the source, so its type and other clauses come back along with
  // the expression.
  generated.push_back(item("column", item_name, "changed", std::move(detail),
                           {sql(Sql::column_removed, qt, column),
                            sql(Sql::column_added, qt, column + " " + pg_column_sql(s))},
                           true));
}

// Handles PostgreSQL and SQLite, as diff_table sends MySQL elsewhere. The merge pairs columns by
// name and leaves a null pointer on the side that lacks one: source only means add, target only
// means remove, both means compare. One shared column can yield several items, in the order type,
// nullability, default, identity, expression.
void diff_columns(DiffItems& out, Dialect dialect, const SchemaSnapshot& target_snapshot,
                  std::string_view qt, const SnapshotTable& source, const SnapshotTable& target) {
  // This is a reference to the same vector that pg_column_kind_changes appends to through `out`,
  // so items from both places keep the order in which they were found.
  auto& items = out.items;
  std::vector<DiffItem> generated;
  for (const auto& [name, pair] : merge_by_name(source.columns, target.columns)) {
    const auto [s, t] = pair;
    const std::string item_name = member_name(source.name, name);
    if (s && !t) {
      std::vector<DiffDetailLine> detail;
      SnapshotColumn added = *s;
      // SQLite refuses a NOT NULL column without a default on a table that may hold rows.
      if (dialect == Dialect::Sqlite && !added.nullable && !added.default_value) {
        added.nullable = true;
        detail.push_back(detail_line("nullable", "false", std::string(kSqliteNotNullNote)));
      }
      items.push_back(item("column", item_name, "added", std::move(detail),
                           {sql(Sql::column_added, qt, column_definition(dialect, added))}, false));
      continue;
    }
    if (!s) {
      // The source pointer is null here, so the name must come from the merge key. Removals go to
      // a list of their own, apart from the additions and changes.
      out.column_removals.push_back(item("column", item_name, "removed", {},
                                         {sql(Sql::column_removed, qt, quote(dialect, name))},
                                         true));
      continue;
    }
    // Collation counts as a difference only for PostgreSQL. It shares one item with the type
    // because PostgreSQL sets both in the same statement, and two items would rebuild the
    // dependent views twice.
    if (s->data_type != t->data_type ||
        (dialect == Dialect::Postgres && s->collation != t->collation))
      items.push_back(type_change(dialect, target_snapshot, qt, item_name, source.name, *s, *t));
    // For a column present on both sides, SQLite gets at most the type item; nullability and
    // default are not compared past this point.
    if (dialect == Dialect::Sqlite) continue;
    if (s->nullable != t->nullable) {
      auto statements = column_change_sql(dialect, qt, *s, false);
      const bool destructive = statements.empty();
      items.push_back(
          item("column", item_name, "changed",
               {detail_line("nullable", flag_text(t->nullable), flag_text(s->nullable))},
               std::move(statements), destructive));
    }
    // The defaults are optional values, so "no default" and "a default of empty text" count as
    // different, although the detail line shows both as empty. If the source has 0 and the target
    // has none, the statement sets 0 and the detail goes from empty to 0; the other way round, the
    // default is dropped.
    if (s->default_value != t->default_value) {
      const std::string column = quote(dialect, name);
      std::string statement = s->default_value
                                  ? sql(Sql::column_default_set, qt, column, *s->default_value)
                                  : sql(Sql::column_default_dropped, qt, column);
      items.push_back(item(
          "column", item_name, "changed",
          {detail_line("default", t->default_value.value_or(""), s->default_value.value_or(""))},
          {std::move(statement)}, false));
    }
    if (dialect == Dialect::Postgres) pg_column_kind_changes(out, generated, qt, item_name, *s, *t);
  }
  for (auto& i : generated) items.push_back(std::move(i));
}

// Changed keys, and added ones outside SQLite, go to the separate foreign key list, while removals
// go to the general items. SQLite gets no statement in any branch, only a note, and its tests
// therefore come before the general ones.
void diff_foreign_keys(DiffItems& out, Dialect dialect, std::string_view qt,
                       const SnapshotTable& source, const SnapshotTable& target) {
  for (const auto& [name, pair] : merge_by_name(source.foreign_keys, target.foreign_keys)) {
    const auto [s, t] = pair;
    const std::string item_name = member_name(source.name, name);
    if (s && t) {
      if (!s->definition_differs(*t)) continue;
      const std::string fk = quote(dialect, name);
      std::vector<DiffDetailLine> detail{detail_line("definition", t->on_delete, s->on_delete)};
      if (fk_timing(*s) != fk_timing(*t))
        detail.push_back(detail_line("deferrable", fk_timing(*t), fk_timing(*s)));
      if (dialect == Dialect::Sqlite) {
        detail.push_back(detail_line("note", "", std::string(kSqliteKeyChangeNote)));
        out.foreign_keys.push_back(
            item("constraint", item_name, "changed", std::move(detail), {}, true));
        continue;
      }
      // All parts of the new key come from the source, including the update and delete rules and
      // the timing, so nothing of the target's old definition is carried over. The argument order
      // must match the template's placeholders.
      out.foreign_keys.push_back(
          item("constraint", item_name, "changed", std::move(detail),
               {sql(Sql::fk_changed, qt, fk, fk, quoted_list(dialect, s->columns),
                    referenced_table(dialect, *s), quoted_list(dialect, s->ref_columns),
                    s->on_delete, s->on_update, fk_timing_clause(*s))},
               true));
    } else if (s && dialect == Dialect::Sqlite) {
      out.items.push_back(item("constraint", item_name, "added",
                               {detail_line("note", "", std::string(kSqliteForeignKeyNote))}, {},
                               false));
    } else if (s) {
      out.foreign_keys.push_back(
          item("constraint", item_name, "added", {}, {constraint_fk_sql(dialect, qt, *s)}, false));
    } else if (dialect == Dialect::Sqlite) {
      out.items.push_back(item("constraint", item_name, "removed",
                               {detail_line("note", "", std::string(kSqliteKeyChangeNote))}, {},
                               true));
    } else {
      // Removal needs just the table and the constraint's name, so it uses the same template as
      // unique and check constraints.
      out.items.push_back(item("constraint", item_name, "removed", {},
                               {sql(Sql::constraint_removed, qt, quote(dialect, name))}, true));
    }
  }
}

}  // namespace

std::string flag_text(bool value) {
  return value ? "true" : "false";
}

// The first option with the name wins. A missing option and one whose value is empty both read as
// "", so callers cannot tell them apart.
std::string option_value(const SnapshotTable& table, std::string_view name) {
  for (const auto& o : table.options)
    if (o.name == name) return o.value;
  return "";
}

// An empty kind means the column is not treated as generated, whatever the expression holds. A
// kind such as "ROW START" is the whole clause and gives "AS ROW START"; an expression a + b with
// kind STORED gives "AS (a + b) STORED".
std::string generated_text(const SnapshotColumn& c) {
  if (c.generated_kind.empty()) return "";
  if (c.generated_kind.starts_with("ROW ")) return "AS " + c.generated_kind;
  return "AS (" + c.generated_expression + ") " + c.generated_kind;
}

std::string column_definition(Dialect dialect, const SnapshotColumn& c) {
  if (dialect == Dialect::MySql) return quote(dialect, c.name) + " " + mysql_column_sql(c);
  // SQLite adds a column as its stored statement declares it, every clause kept.
  if (dialect == Dialect::Sqlite && !c.definition.empty())
    return quote(dialect, c.name) + " " + c.definition;
  if (dialect == Dialect::Postgres) return quote(dialect, c.name) + " " + pg_column_sql(c);
  // What is left is a SQLite column with no stored declaration, so the definition is put together
  // from type, nullability and default alone.
  std::string out = sql(Sql::column_definition, quote(dialect, c.name), c.data_type);
  if (!c.nullable) out += " NOT NULL";
  if (c.default_value) out += " DEFAULT " + *c.default_value;
  return out;
}

// Turns a plain list such as "a, b" into a quoted one. It splits at each comma followed by a
// blank, so a column name must not itself contain that pair. An empty definition still yields one
// empty name.
std::string unique_columns(Dialect dialect, std::string_view definition) {
  std::vector<std::string> names;
  for (;;) {
    const auto cut = definition.find(", ");
    names.emplace_back(trim_blank(definition.substr(0, cut)));
    // This must come before the prefix is removed: with no separator left, cut is npos, and cut +
    // 2 would wrap round to 1 and keep the loop running on the remains of the last name.
    if (cut == std::string_view::npos) break;
    definition.remove_prefix(cut + 2);
  }
  return quoted_list(dialect, names);
}

// PostgreSQL gives a check's whole definition ("CHECK ((x > 0))", perhaps with NOT VALID or
// NO INHERIT after it), MySQL the bare expression.
std::string check_added_sql(Dialect dialect, std::string_view qt, const SnapshotConstraint& c) {
  const auto definition = trim_blank(c.definition);
  return sql(dialect == Dialect::Postgres ? Sql::check_added_whole : Sql::check_added, qt,
             quote(dialect, c.name), definition);
}

// An index is made from its whole definition as its engine printed it, its table named in the
// target's schema by the rebase; the columns alone would lose everything else.
std::string index_added_sql(Dialect dialect, std::string_view qt, const SnapshotIndex& index) {
  if (!trim_blank(index.definition).empty())
    return sql(Sql::index_added_as_printed,
               without_trailing_semicolons(trim_blank(index.definition)));
  // Used when no printed definition is stored. The blank belongs to "UNIQUE " itself, so a
  // non-unique index leaves no stray gap in the statement.
  return sql(Sql::index_added, index.unique ? "UNIQUE " : "", quote(dialect, index.name), qt,
             quoted_list(dialect, index.columns));
}

// At least one of the two pointers must be set, since the name is read from the target when the
// source is null. Any kind other than exactly "UNIQUE" is handled as a check, whose definition is
// an expression rather than a list of columns.
void push_constraint_delta(std::vector<DiffItem>& items, Dialect dialect, std::string_view table,
                           std::string_view qt, std::string_view kind,
                           const SnapshotConstraint* source, const SnapshotConstraint* target) {
  const bool unique = kind == "UNIQUE";
  const std::string_view name = source ? source->name : target->name;
  const std::string item_name = member_name(table, name);
  const std::string quoted = quote(dialect, name);
  if (source && target) {
    // Both sides are trimmed before comparing, so blanks around a definition do not count as a
    // change, while blanks inside it do. The detail line shows the untrimmed texts.
    const auto definition = trim_blank(source->definition);
    if (definition == trim_blank(target->definition)) return;
    std::string statement =
        unique ? sql(Sql::unique_changed, qt, quoted, unique_columns(dialect, definition))
               : sql(dialect == Dialect::Postgres ? Sql::check_changed_whole : Sql::check_changed,
                     qt, quoted, definition);
    items.push_back(item("constraint", item_name, "changed",
                         {detail_line("definition", target->definition, source->definition)},
                         {std::move(statement)}, true));
  } else if (source && dialect == Dialect::Sqlite) {
    // The addition is reported without a statement. This test has to stand before the general
    // source-only branch, which would otherwise build SQL for SQLite too.
    items.push_back(item("constraint", item_name, "added",
                         {detail_line("note", "", std::string(kSqliteConstraintNote))}, {}, false));
  } else if (source) {
    std::string statement =
        unique ? sql(Sql::unique_added, qt, quoted, unique_columns(dialect, source->definition))
               : check_added_sql(dialect, qt, *source);
    items.push_back(item("constraint", item_name, "added", {}, {std::move(statement)}, false));
  } else {
    items.push_back(item("constraint", item_name, "removed", {},
                         {sql(Sql::constraint_removed, qt, quoted)}, true));
  }
}

void diff_table(DiffItems& out, Dialect dialect, const SchemaSnapshot& target_snapshot,
                const SnapshotTable& source, const SnapshotTable& target) {
  // When the rebuild takes the table on, nothing below may run, or the same differences would be
  // listed a second time.
  if (dialect == Dialect::Sqlite && sqlite_rebuild_table(out, source, target)) return;
  const std::string_view target_schema = target_snapshot.schema;
  // The statements act on the target, so the table is qualified with the target's schema even
  // though its name is read from the source. With schemas dev and prod, comparing dev to prod
  // gives names in prod.
  const std::string qt = qualified(dialect, target_schema, source.name);
  if (dialect == Dialect::MySql)
    mysql_diff_columns(out, qt, source, target);
  else
    diff_columns(out, dialect, target_snapshot, qt, source, target);
  // The key columns are compared in order, so (a, b) and (b, a) differ. Only MySQL gets
  // statements; for the others the item reports the change and carries none. Coming after the
  // columns, it follows the items that add columns the new key may need.
  if (source.primary_key != target.primary_key)
    out.items.push_back(
        item("table", source.name, "changed",
             {detail_line("primary key", joined(target.primary_key), joined(source.primary_key))},
             dialect == Dialect::MySql ? mysql_primary_key_sql(qt, source, target)
                                       : std::vector<std::string>{},
             true));
  if (dialect == Dialect::MySql) mysql_diff_options(out.items, qt, source, target);
  // The kind passed here decides how the definition is read, so the two loops must not swap their
  // strings: a check expression handled as UNIQUE would be split and quoted as column names.
  for (const auto& [name, pair] :
       merge_by_name(source.unique_constraints, target.unique_constraints))
    push_constraint_delta(out.items, dialect, source.name, qt, "UNIQUE", pair.first, pair.second);
  for (const auto& [name, pair] : merge_by_name(source.check_constraints, target.check_constraints))
    push_constraint_delta(out.items, dialect, source.name, qt, "CHECK", pair.first, pair.second);
  diff_foreign_keys(out, dialect, qt, source, target);
  if (dialect == Dialect::Postgres) diff_partitioning(out, target_snapshot, source, target);
  // Indexes come last, after the column items, because an index may cover a column that has just
  // been added.
  diff_indexes(out, dialect, target_schema, qt, source.name, source.indexes, target.indexes);
}

}  // namespace marovent::db::schema_diff
