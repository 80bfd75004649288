/*
 * Turns a Postgres table request into the statements that carry it out: one CREATE TABLE, a list
 * of ALTER TABLE steps, or a DROP TABLE. table_statements qualifies the table name once and passes
 * it to the builder for the action, which places it in the text as it stands. table_ddl and
 * table_diff share col_def, so a column is written alike in a new table and in an ADD COLUMN.
 * Nothing runs here: the result is text to be run in list order, and the first refusal is returned
 * instead of a partial list.
 */
#include "db/schema/objects/table.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/foreign_key.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {
namespace {

// The clause is put together only after both column lists are known to be filled and each name,
// the referenced table and the actions have passed.
Result<std::string> foreign_key_def(const TableForeignKey& key) {
  if (key.columns.empty() || key.ref_columns.empty()) return fail(kForeignKeyNeedsColumns);
  for (const auto& column : key.columns)
    if (auto ok = validate_object_name(column, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  for (const auto& column : key.ref_columns)
    if (auto ok = validate_object_name(column, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  auto referenced = referenced_table(key);
  if (!referenced) return referenced;
  auto actions = referential_actions(key);
  if (!actions) return actions;
  std::string def = fmt::format("FOREIGN KEY ({}) REFERENCES {} ({}){}", quoted_cols(key.columns),
                                *referenced, quoted_cols(key.ref_columns), *actions);
  // INITIALLY DEFERRED is written only behind DEFERRABLE. With deferrable unset or false,
  // initially_deferred has no effect and the key keeps the Postgres default, NOT DEFERRABLE.
  if (key.deferrable == true)
    def += key.initially_deferred == true ? " DEFERRABLE INITIALLY DEFERRED" : " DEFERRABLE";
  return def;
}

bool same_default(const TableColumn& a, const TableColumn& b) {
  return a.default_value == b.default_value;
}

// Types are compared as trimmed text, not by meaning: "int " matches "int", but "int" and
// "integer" differ although Postgres treats them as one type. In find_renames such a difference
// turns a rename into an add and a drop, which loses the column's data.
bool same_shape(const TableColumn& a, const TableColumn& b) {
  return trim_white_space(a.type) == trim_white_space(b.type) && a.nullable == b.nullable &&
         same_default(a, b);
}

struct Rename {
  std::string from;
  std::string to;
};

// Pairs columns by position: a new name at index i is a rename of the old column at i when their
// shapes match. From old (a, b) to new (c, a), all of one shape, index 0 gives a to c and frees
// the name a, so index 1 gives b to a. The renames must run in this order, since the second needs
// the name the first gave up.
std::vector<Rename> find_renames(const std::vector<TableColumn>& columns,
                                 const std::vector<TableColumn>& old_columns,
                                 std::multiset<std::string>& old_names) {
  std::vector<Rename> renames;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TableColumn& column = columns[i];
    // A name the table still has is a kept column, and a column past the end of the old list has
    // no partner, so it can only be an addition.
    if (old_names.contains(column.name) || i >= old_columns.size()) continue;
    if (!same_shape(column, old_columns[i])) continue;
    // Erases one entry, not every equal name. The caller puts in one entry per old column and each
    // index is visited once, so find cannot return end here.
    old_names.erase(old_names.find(old_columns[i].name));
    renames.push_back({old_columns[i].name, column.name});
  }
  return renames;
}

// The type, default and nullability statements of one column that keeps its name.
Result<void> add_changes(const std::string& table, const TableColumn& column,
                         const TableColumn& old, Statements& out) {
  std::string alter =
      fmt::format("ALTER TABLE {} ALTER COLUMN {}", table, quote_ident(column.name));
  // Unchanged columns get no TYPE statement, which matters because changing a type can make
  // Postgres rewrite the whole table.
  if (trim_white_space(column.type) != trim_white_space(old.type)) {
    auto type = validate_type(column.type);
    if (!type) return fail(std::move(type.error()));
    out.push_back(fmt::format("{} TYPE {}", alter, *type));
  }
  // Three outcomes: a new or different default is set, a default that is now absent is dropped,
  // and an equal one gives no statement.
  if (column.default_value && !same_default(column, old)) {
    auto expression = validate_expression(*column.default_value);
    if (!expression) return fail(std::move(expression.error()));
    out.push_back(fmt::format("{} SET DEFAULT {}", alter, *expression));
  } else if (!column.default_value && old.default_value) {
    out.push_back(alter + " DROP DEFAULT");
  }
  // In Postgres, SET DEFAULT does not fill existing rows, so SET NOT NULL still fails when the
  // column holds nulls, even if a default was set just above.
  if (old.nullable && !column.nullable) out.push_back(alter + " SET NOT NULL");
  if (!old.nullable && column.nullable) out.push_back(alter + " DROP NOT NULL");
  return {};
}

Result<Statements> table_options(const std::string& table, const TableOptions& options) {
  Statements out;
  if (options.tablespace) {
    if (auto ok = validate_object_name(*options.tablespace, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    out.push_back(
        fmt::format("ALTER TABLE {} SET TABLESPACE {}", table, quote_ident(*options.tablespace)));
  }
  // Force gives two statements, ENABLE and then FORCE, because in Postgres FORCE only has effect
  // while row level security is enabled. A value other than the three tested here adds nothing.
  if (options.rls == "enable" || options.rls == "force")
    out.push_back(fmt::format("ALTER TABLE {} ENABLE ROW LEVEL SECURITY", table));
  if (options.rls == "force")
    out.push_back(fmt::format("ALTER TABLE {} FORCE ROW LEVEL SECURITY", table));
  if (options.rls == "disable")
    out.push_back(fmt::format("ALTER TABLE {} DISABLE ROW LEVEL SECURITY", table));
  return out;
}

}  // namespace

Result<std::string> col_def(const TableColumn& column) {
  if (auto ok = validate_object_name(column.name, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  auto type = validate_type(column.type);
  if (!type) return type;
  std::string def = quote_ident(column.name) + " " + *type;
  if (column.unique == true) def += " UNIQUE";
  if (!column.nullable) def += " NOT NULL";
  if (column.default_value) {
    auto expression = validate_expression(*column.default_value);
    if (!expression) return expression;
    def += " DEFAULT " + *expression;
  }
  return def;
}

Result<std::string> table_ddl(const std::string& qualified, const TableCreate& create) {
  if (create.columns.empty()) return fail("CREATE TABLE requires at least one column");
  // Each name is compared only with the columns before it, so (id, name, id) is refused at the
  // third column. The comparison is case-sensitive, like quoted identifiers in Postgres: id and ID
  // may stand side by side.
  for (auto it = create.columns.begin(); it != create.columns.end(); ++it) {
    if (auto ok = validate_object_name(it->name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    if (std::any_of(create.columns.begin(), it,
                    [&](const TableColumn& earlier) { return earlier.name == it->name; }))
      return fail(fmt::format("Duplicate column name: {}", it->name));
  }
  std::vector<std::string> defs;
  std::vector<std::string> key;
  for (const auto& column : create.columns) {
    auto def = col_def(column);
    if (!def) return def;
    defs.push_back(std::move(*def));
    // Key columns are gathered in column order and written as one table clause, because a table
    // can have only one PRIMARY KEY and a marker on each column would fail for a key of two.
    if (column.is_pk) key.push_back(column.name);
  }
  if (!key.empty()) defs.push_back(fmt::format("PRIMARY KEY ({})", quoted_cols(key)));
  for (const auto& foreign_key : create.foreign_keys) {
    auto def = foreign_key_def(foreign_key);
    if (!def) return def;
    defs.push_back(std::move(*def));
  }
  std::string statement =
      fmt::format("CREATE TABLE {} (\n  {}\n)", qualified, fmt::join(defs, ",\n  "));
  if (create.tablespace) {
    if (auto ok = validate_object_name(*create.tablespace, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    statement += " TABLESPACE " + quote_ident(*create.tablespace);
  }
  return statement;
}

Result<Statements> table_diff(const std::string& qualified, const std::vector<TableColumn>& columns,
                              const std::vector<TableColumn>& old_columns) {
  // Checks all new columns up front, so a bad type is refused even on a column whose type did not
  // change and which add_changes would not check.
  for (const auto& column : columns) {
    if (auto ok = validate_object_name(column.name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    if (auto ok = validate_type(column.type); !ok) return fail(std::move(ok.error()));
  }
  // find_renames takes the renamed columns' old names out of this set, so it has to run before the
  // additions are worked out. What stays are the names still in use once the renames have run.
  std::multiset<std::string> old_names;
  for (const auto& old : old_columns) old_names.insert(old.name);
  std::vector<Rename> renames = find_renames(columns, old_columns, old_names);
  auto renamed_to = [&](const std::string& name) {
    return std::ranges::any_of(renames, [&](const Rename& r) { return r.to == name; });
  };
  auto renamed_from = [&](const std::string& name) {
    return std::ranges::any_of(renames, [&](const Rename& r) { return r.from == name; });
  };

  Statements out;
  for (const auto& rename : renames)
    out.push_back(fmt::format("ALTER TABLE {} RENAME COLUMN {} TO {}", qualified,
                              quote_ident(rename.from), quote_ident(rename.to)));
  for (const auto& column : columns) {
    // A name freed by a rename counts as new. From (a, b) to (b, c), all of one shape, b is
    // renamed to c, a fresh b is added here, and a is dropped at the end.
    if (old_names.contains(column.name) || renamed_to(column.name)) continue;
    auto def = col_def(column);
    if (!def) return fail(std::move(def.error()));
    out.push_back(fmt::format("ALTER TABLE {} ADD COLUMN {}", qualified, *def));
  }
  if (!old_columns.empty()) {
    for (const auto& column : columns) {
      auto old = std::ranges::find(old_columns, column.name, &TableColumn::name);
      // A name the old list lacks was renamed with its shape unchanged or added in full above, so
      // nothing is left to alter.
      if (old == old_columns.end()) continue;
      if (auto ok = add_changes(qualified, column, *old, out); !ok)
        return fail(std::move(ok.error()));
    }
  }
  for (const auto& old : old_columns) {
    if (std::ranges::find(columns, old.name, &TableColumn::name) != columns.end()) continue;
    // After its rename the old name is gone from the table, and a DROP COLUMN for it would fail.
    if (renamed_from(old.name)) continue;
    out.push_back(fmt::format("ALTER TABLE {} DROP COLUMN {}", qualified, quote_ident(old.name)));
  }
  return out;
}

Result<Statements> table_statements(const TableParams& params) {
  auto qualified = qual(params.schema, params.name);
  if (!qualified) return fail(std::move(qualified.error()));
  return std::visit(
      [&](const auto& action) -> Result<Statements> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, TableCreate>) {
          auto statement = table_ddl(*qualified, action);
          if (!statement) return fail(std::move(statement.error()));
          return Statements{std::move(*statement)};
        } else if constexpr (std::is_same_v<A, TableEdit>) {
          return table_diff(*qualified, action.columns, action.old_columns);
        } else if constexpr (std::is_same_v<A, TableOptions>) {
          return table_options(*qualified, action);
        } else {
          // This branch takes any action type not named above, so a type added to the variant
          // needs its own branch or it becomes a DROP TABLE. Without CASCADE, Postgres refuses the
          // drop while other objects depend on the table.
          return Statements{"DROP TABLE " + *qualified};
        }
      },
      params.action.value);
}

}  // namespace marovent::db::object_crud
