/*
 * Writes the SQL that creates a SQLite table or brings an existing one to a wanted list of
 * columns. A change is first tried as one ALTER TABLE that renames a column or adds one at the
 * end. If neither fits, or foreign keys are added, the result is a batch that makes a new table
 * under a temporary name, copies the rows, drops the old table and takes over its name. The
 * statements of that batch depend on each other and must run in order. No database is touched
 * here: the live columns and the facts are read beforehand and passed in.
 */
#include "db/schema/objects/sqlite_table_sql.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/foreign_key.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

using object_crud::quoted_cols;

std::string in_main(const std::string& name) {
  // The schema is written out so that a temporary table of the same name is not the one changed.
  return "\"main\"." + quote_ident(name);
}

bool is_integer_type(const std::string& type) {
  // Only the exact word counts, in any letter case and with spaces around it: " integer " does,
  // "INT" does not. SQLite allows AUTOINCREMENT on no other type.
  return ascii_upper(trim_white_space(type)) == "INTEGER";
}

// Names of the wanted columns that stay without a declared type: their live namesake has
// none, and listings show such a column as TEXT, which a form then sends back. Writing TEXT
// would change how the column's stored values convert, so the column keeps no type.
bool keeps_no_type(const SqliteColumn& live, const SqliteColumn& wanted) {
  if (!live.type.empty()) return false;
  // For a live column without a type, a wanted "" or " text " is no change, while "BLOB" is a real
  // one.
  auto type = ascii_upper(trim_white_space(wanted.type));
  return type.empty() || type == "TEXT";
}

std::set<std::string> untyped_names(const std::vector<SqliteColumn>& live,
                                    std::vector<SqliteColumn>& columns) {
  // Blanks the types in `columns` itself and returns the names, so that column_entry accepts a
  // missing type for just these columns.
  std::set<std::string> out;
  for (auto& column : columns) {
    // Columns are matched by exact name, so one that is being renamed is not found here;
    // rename_statement makes the same test for it.
    auto old = std::ranges::find(live, column.name, &SqliteColumn::name);
    if (old == live.end() || !keeps_no_type(*old, column)) continue;
    column.type.clear();
    out.insert(column.name);
  }
  return out;
}

Result<std::string> column_entry(const SqliteColumn& column, const std::set<std::string>& untyped,
                                 std::vector<std::string>& key) {
  // Returns the column's text for the CREATE TABLE list. A key column is added to `key` instead of
  // being marked in its own entry, because a key of several columns can only be written as one
  // clause at the end.
  if (auto ok = validate_object_name(column.name, sql::Dialect::Sqlite); !ok)
    return fail(std::move(ok.error()));
  std::string type(trim_white_space(column.type));
  // A type may be missing only for a column in `untyped`; for others an empty type is an error.
  if (!(type.empty() && untyped.contains(column.name)))
    if (auto ok = validate_type_fragment(column.type); !ok) return fail(std::move(ok.error()));
  // SQLite takes AUTOINCREMENT only inside the column's own INTEGER PRIMARY KEY. `key` is left
  // alone here, or a second PRIMARY KEY clause would follow.
  if (column.auto_increment && column.is_pk && is_integer_type(column.type))
    return quote_ident(column.name) + " INTEGER PRIMARY KEY AUTOINCREMENT";
  std::string entry = quote_ident(column.name);
  if (!type.empty()) entry += " " + type;
  if (!column.nullable) entry += " NOT NULL";
  // The default is SQL text written as it stands, so a string default has to come with its quotes.
  if (column.default_value) entry += " DEFAULT " + *column.default_value;
  if (column.is_pk)
    key.push_back(column.name);
  else if (column.unique)
    entry += " UNIQUE";
  return entry;
}

// CREATE TABLE with the column entries, the primary key, then `constraints` as given.
Result<std::string> create_statement(const std::string& table,
                                     const std::vector<SqliteColumn>& columns,
                                     const std::set<std::string>& untyped,
                                     const std::vector<std::string>& constraints) {
  if (auto ok = validate_object_name(table, sql::Dialect::Sqlite); !ok)
    return fail(std::move(ok.error()));
  std::vector<std::string> entries;
  std::vector<std::string> key;
  for (const auto& column : columns) {
    auto entry = column_entry(column, untyped, key);
    if (!entry) return entry;
    entries.push_back(std::move(*entry));
  }
  // One clause serves single and composite keys alike. A lone INTEGER column named here is still
  // SQLite's rowid alias, just as if the key stood in its own entry.
  if (!key.empty()) entries.push_back(fmt::format("PRIMARY KEY ({})", quoted_cols(key)));
  // SQLite's grammar wants the table constraints after the last column.
  entries.insert(entries.end(), constraints.begin(), constraints.end());
  // Columns id INTEGER (key) and n TEXT, not nullable, in table t give CREATE TABLE "main"."t"
  // ("id" INTEGER, "n" TEXT NOT NULL, PRIMARY KEY ("id")).
  return fmt::format("CREATE TABLE {} ({})", in_main(table), fmt::join(entries, ", "));
}

// A key as the table's catalog lists it: names are quoted, never refused.
Result<std::string> listed_key_clause(const ForeignKeyFields& key) {
  auto actions = object_crud::referential_actions(key);
  if (!actions) return actions;
  std::string clause = fmt::format("FOREIGN KEY ({}) REFERENCES {}", quoted_cols(key.columns),
                                   quote_ident(key.ref_table));
  // Without parent columns the key refers to the parent's primary key, and the list is left out
  // since empty parentheses would not parse.
  if (!key.ref_columns.empty()) clause += fmt::format(" ({})", quoted_cols(key.ref_columns));
  clause += *actions;
  // Both flags are optional and compared with true, so one that is not set counts as not asked
  // for. INITIALLY DEFERRED is written only together with DEFERRABLE.
  if (key.deferrable == true)
    clause += key.initially_deferred == true ? " DEFERRABLE INITIALLY DEFERRED" : " DEFERRABLE";
  return clause;
}

// A key the form asks for: both column lists given, every name checked. A SQLite key names
// its parent table without a schema, so the form's schema plays no part.
Result<std::string> requested_key_clause(const ForeignKeyFields& key) {
  // Stricter than listed_key_clause, which has to accept a live key without parent columns.
  if (key.columns.empty() || key.ref_columns.empty())
    return fail(object_crud::kForeignKeyNeedsColumns);
  for (const auto* names : {&key.columns, &key.ref_columns})
    for (const auto& name : *names)
      if (auto ok = validate_object_name(name, sql::Dialect::Sqlite); !ok)
        return fail(std::move(ok.error()));
  if (auto ok = validate_object_name(key.ref_table, sql::Dialect::Sqlite); !ok)
    return fail(std::move(ok.error()));
  return listed_key_clause(key);
}

Result<std::vector<std::string>> requested_key_clauses(const std::vector<ForeignKeyFields>& keys) {
  std::vector<std::string> out;
  for (const auto& key : keys) {
    auto clause = requested_key_clause(key);
    if (!clause) return fail(std::move(clause.error()));
    out.push_back(std::move(*clause));
  }
  return out;
}

bool holds(const std::vector<SqliteColumn>& columns, const std::string& name) {
  return std::ranges::find(columns, name, &SqliteColumn::name) != columns.end();
}

// The same column, as far as the form can tell: `unique` and `auto_increment` are left off
// the rows of some forms, so only asking for one the table lacks is a change.
bool same_column(const SqliteColumn& live, const SqliteColumn& wanted) {
  // Names, types and defaults are compared as exact text, so "int" and "INT" differ. A live unique
  // column sent back without the flag is the same; a plain one sent back with it is not.
  return live.name == wanted.name && live.type == wanted.type &&
         live.default_value == wanted.default_value && live.nullable == wanted.nullable &&
         live.is_pk == wanted.is_pk && (!wanted.unique || live.unique) &&
         (!wanted.auto_increment || live.auto_increment);
}

// The one position at which the lists differ, when they have the same length.
std::optional<std::size_t> sole_difference(const std::vector<SqliteColumn>& live,
                                           const std::vector<SqliteColumn>& columns) {
  if (live.size() != columns.size()) return std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (same_column(live[i], columns[i])) continue;
    // A second difference rules out a rename. Equal lists give nothing too, as `found` is then
    // never set.
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

// RENAME COLUMN when the only change is one column's name, to a name the table lacks.
std::optional<std::string> rename_statement(const std::string& table,
                                            const std::vector<SqliteColumn>& live,
                                            const std::vector<SqliteColumn>& columns) {
  auto at = sole_difference(live, columns);
  if (!at) return std::nullopt;
  SqliteColumn renamed = columns[*at];
  // A name the table already has is no rename. This also covers a column that kept its name and
  // changed in some other way.
  if (holds(live, renamed.name)) return std::nullopt;
  // The copy gets its old name back, so that the comparison below shows whether anything besides
  // the name changed. From a INTEGER to b INTEGER is a rename; to b TEXT is not, and the change
  // goes on to the rebuild.
  renamed.name = live[*at].name;
  // untyped_names looked for the new name and found no live column, so the missing type is
  // restored here.
  if (keeps_no_type(live[*at], renamed)) renamed.type.clear();
  if (!same_column(live[*at], renamed)) return std::nullopt;
  return fmt::format("ALTER TABLE {} RENAME COLUMN {} TO {}", in_main(table),
                     quote_ident(live[*at].name), quote_ident(columns[*at].name));
}

// ADD COLUMN when the only change is one new last column that SQLite can add in place: no
// key or uniqueness, and a value for the existing rows when it may not be NULL.
Result<std::optional<std::string>> append_statement(const std::string& table,
                                                    const std::vector<SqliteColumn>& live,
                                                    const std::vector<SqliteColumn>& columns) {
  // An empty result means that the change is not of this kind and a rebuild is tried next; an
  // error means that the new column itself is invalid and ends the whole change.
  if (columns.size() != live.size() + 1) return std::optional<std::string>();
  // The old columns must stand unchanged and in place, since ADD COLUMN can only put the new one
  // last.
  for (std::size_t i = 0; i < live.size(); ++i)
    if (!same_column(live[i], columns[i])) return std::optional<std::string>();
  const SqliteColumn& added = columns.back();
  // SQLite refuses ADD COLUMN for a key or UNIQUE column, and for a NOT NULL one without a
  // default, so these go to the rebuild.
  if (holds(live, added.name) || added.is_pk || added.unique || added.auto_increment ||
      (!added.nullable && !added.default_value))
    return std::optional<std::string>();
  if (auto ok = validate_object_name(added.name, sql::Dialect::Sqlite); !ok)
    return fail(std::move(ok.error()));
  if (auto ok = validate_type_fragment(added.type); !ok) return fail(std::move(ok.error()));
  std::string statement = fmt::format("ALTER TABLE {} ADD COLUMN {} {}", in_main(table),
                                      quote_ident(added.name), trim_white_space(added.type));
  if (!added.nullable) statement += " NOT NULL";
  if (added.default_value) statement += " DEFAULT " + *added.default_value;
  return std::optional<std::string>(std::move(statement));
}

// Refuses dropping a column that an index or UNIQUE constraint needs.
Result<void> check_removed(const std::vector<SqliteColumn>& live,
                           const std::vector<SqliteColumn>& columns,
                           const SqliteTableFacts& facts) {
  // Only the first column gone and the first one new are kept, as examples for the message.
  const SqliteColumn* removed = nullptr;
  const SqliteColumn* added = nullptr;
  for (const auto& column : live)
    if (!removed && !holds(columns, column.name)) removed = &column;
  for (const auto& column : columns)
    if (!added && !holds(live, column.name)) added = &column;
  // A column gone and a column new could be one column renamed, whose values would be lost.
  if (removed && added)
    return fail(fmt::format(
        "cannot remove \"{}\" and add \"{}\" in one rebuild; stage the rename or removal on its "
        "own first",
        removed->name, added->name));
  for (const auto& column : live) {
    if (holds(columns, column.name)) continue;
    // The primary key's index is not among these facts, so it does not hold a column back here.
    for (const auto& index : facts.indexes) {
      if (std::ranges::find(index.columns, column.name) == index.columns.end()) continue;
      // The index of a constraint has a name SQLite made up and cannot be dropped by itself, so
      // the message names the constraint instead.
      if (index.is_constraint)
        return fail(fmt::format("column \"{}\" is used by a UNIQUE constraint", column.name));
      return fail(fmt::format("column \"{}\" is used by index \"{}\"; drop the index first",
                              column.name, index.name));
    }
  }
  return {};
}

// The table constraints the new table carries: the UNIQUE constraints, then every foreign key.
Result<std::vector<std::string>> carried_constraints(const SqliteTableChange& change) {
  std::vector<std::string> out;
  // Indexes made by CREATE INDEX are left out, as their own statements run after the rebuild.
  for (const auto& index : change.facts.indexes)
    if (index.is_constraint) out.push_back(fmt::format("UNIQUE ({})", quoted_cols(index.columns)));
  // Live keys are written as listed, without checks on their names, so that an unusual name
  // already in use does not block the rebuild; the requested keys below are checked.
  for (const auto& key : change.facts.foreign_keys) {
    auto clause = listed_key_clause(key);
    if (!clause) return fail(std::move(clause.error()));
    out.push_back(std::move(*clause));
  }
  auto added = requested_key_clauses(change.added_keys);
  if (!added) return added;
  out.insert(out.end(), added->begin(), added->end());
  return out;
}

// A column's own UNIQUE is written only where no unique index covers it alone already.
void drop_covered_unique(std::vector<SqliteColumn>& columns, const SqliteTableFacts& facts) {
  for (auto& column : columns) {
    // A live UNIQUE column shows up as a constraint index on that column, which
    // carried_constraints writes out, so its own flag would state it twice. An index on (a, b)
    // covers neither a nor b alone.
    bool covered = std::ranges::any_of(facts.indexes, [&](const SqliteTableIndex& index) {
      return index.unique && index.columns == std::vector<std::string>{column.name};
    });
    if (covered) column.unique = false;
  }
}

bool is_dropped_view(const SqliteTableFacts& facts, const std::string& name) {
  return std::ranges::any_of(facts.dependents, [&](const SqliteSchemaObject& object) {
    return object.type == "view" && object.name == name;
  });
}

}  // namespace

Result<void> validate_type_fragment(std::string_view type) {
  std::string text(trim_white_space(type));
  if (text.empty()) return fail("column type is required");
  // Each of these would end the statement or start a comment that swallows the rest of it.
  // "VARCHAR(10)" passes, "INT; x" does not.
  for (const char* token : {";", "--", "/*"})
    if (text.find(token) != std::string::npos) return fail("invalid characters in type");
  return {};
}

Result<std::string> sqlite_create_table_sql(const std::string& table,
                                            const std::vector<SqliteColumn>& columns,
                                            const std::vector<ForeignKeyFields>& foreign_keys) {
  if (auto ok = validate_object_name(table, sql::Dialect::Sqlite); !ok)
    return fail(std::move(ok.error()));
  // A first pass whose entries are thrown away: a bad column is then reported before a bad foreign
  // key. The empty set means that each column of a new table needs a type.
  for (const auto& column : columns) {
    std::vector<std::string> key;
    if (auto entry = column_entry(column, {}, key); !entry) return entry;
  }
  auto keys = requested_key_clauses(foreign_keys);
  if (!keys) return fail(std::move(keys.error()));
  return create_statement(table, columns, {}, *keys);
}

Result<SqliteStatements> sqlite_column_diff_sql(const std::string& table,
                                                const std::vector<SqliteColumn>& live,
                                                const std::vector<SqliteColumn>& columns,
                                                const SqliteTableChange& change) {
  // SQLite's ALTER TABLE cannot add a foreign key to the table, so any added key means a rebuild.
  if (change.added_keys.empty()) {
    // Works on a copy: the rebuild gets the original list, blanks the types itself and needs the
    // names that this returns.
    std::vector<SqliteColumn> wanted = columns;
    untyped_names(live, wanted);
    if (auto rename = rename_statement(table, live, wanted)) return SqliteStatements{*rename};
    auto append = append_statement(table, live, wanted);
    if (!append) return fail(std::move(append.error()));
    if (*append) return SqliteStatements{std::move(**append)};
  }
  // Reached when neither short form fits, even if the lists turn out equal.
  return sqlite_rebuild_script(table, live, columns, change);
}

Result<SqliteStatements> sqlite_rebuild_script(const std::string& table,
                                               const std::vector<SqliteColumn>& live,
                                               const std::vector<SqliteColumn>& columns,
                                               const SqliteTableChange& change) {
  const SqliteTableFacts& facts = change.facts;
  if (auto ok = validate_object_name(table, sql::Dialect::Sqlite); !ok)
    return fail(std::move(ok.error()));
  // Only the first obstacle is reported; sqlite_rebuild_obstacles gives the full list.
  if (auto obstacles = sqlite_rebuild_obstacles(live, facts); !obstacles.empty())
    return fail(std::move(obstacles.front()));
  std::vector<SqliteColumn> wanted = columns;
  auto untyped = untyped_names(live, wanted);
  if (auto ok = check_removed(live, wanted, facts); !ok) return fail(std::move(ok.error()));
  // Must come before create_statement, which writes UNIQUE from these flags.
  drop_covered_unique(wanted, facts);
  auto constraints = carried_constraints(change);
  if (!constraints) return fail(std::move(constraints.error()));
  // Table orders is built as _mv_orders_tmp. create_statement checks this longer name as well.
  const std::string temporary = "_mv_" + table + "_tmp";
  // Built before the first statement goes into the batch, so that a bad column or type returns an
  // error and no partial script.
  auto create = create_statement(temporary, wanted, untyped, *constraints);
  if (!create) return fail(std::move(create.error()));

  SqliteStatements out;
  // SQLite drops a view's triggers with the view, so a DROP TRIGGER for one of those would fail
  // when the view goes too.
  for (const auto& object : facts.dependents)
    if (object.type == "trigger" && !is_dropped_view(facts, object.tbl_name))
      out.push_back("DROP TRIGGER " + in_main(object.name));
  // Last listed goes first, the reverse of the order in which they are written again below.
  for (auto it = facts.dependents.rbegin(); it != facts.dependents.rend(); ++it)
    if (it->type == "view") out.push_back("DROP VIEW " + in_main(it->name));
  out.push_back(std::move(*create));
  std::vector<std::string> kept;
  // Rows are copied by column name, so a changed order does no harm. From (a, b) to (b, a, c), b
  // and a are copied and c takes its default or NULL.
  for (const auto& column : wanted)
    if (holds(live, column.name)) kept.push_back(column.name);
  // Without a shared column there is nothing to select, and empty lists would not parse.
  if (!kept.empty())
    out.push_back(fmt::format("INSERT INTO {} ({}) SELECT {} FROM {}", in_main(temporary),
                              quoted_cols(kept), quoted_cols(kept), in_main(table)));
  // Has to follow the copy and come before the rename, which needs the name free. The table's
  // indexes and triggers go with it.
  out.push_back("DROP TABLE " + in_main(table));
  // The new name stands without a schema, because RENAME TO takes a bare name.
  out.push_back(fmt::format("ALTER TABLE {} RENAME TO {}", in_main(temporary), quote_ident(table)));
  // These statements name the table, so they can run only once the new one has its final name.
  for (const auto& object : facts.own) out.push_back(object.sql);
  for (const auto& object : facts.dependents) {
    out.push_back(object.sql);
    // A view that the new columns no longer satisfy fails here, and with it the whole batch.
    if (object.type == "view")
      out.push_back(fmt::format("SELECT * FROM {} LIMIT 0", quote_ident(object.name)));
  }
  return out;
}

std::optional<std::string> sqlite_rebuild_refusal(const std::vector<SqliteColumn>& live) {
  // Looks at the live columns alone, so it can be asked before any facts are read.
  if (std::ranges::any_of(live, &SqliteColumn::auto_increment)) return kSqliteAutoincrementRefused;
  return std::nullopt;
}

std::vector<std::string> sqlite_rebuild_obstacles(const std::vector<SqliteColumn>& live,
                                                  const SqliteTableFacts& facts) {
  std::vector<std::string> out;
  // The AUTOINCREMENT refusal comes first, then the uncarried parts in their order, so it is the
  // one a rebuild reports when both are there.
  if (auto refusal = sqlite_rebuild_refusal(live)) out.push_back(std::move(*refusal));
  for (const auto& what : facts.uncarried) out.push_back(uncarried_text(what));
  return out;
}

}  // namespace marovent::db
