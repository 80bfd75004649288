/*
 * Builds, as one text, the SQL that swaps a PostgreSQL table for a fresh copy of itself with
 * another column order. The work falls into three stages whose order matters: detach what would
 * block or die with the old table, create and fill the copy and give it the old name, then put
 * back what the copy lacks. Statements are appended to a single string as the catalog facts are
 * walked, and a failed name or type check returns its error instead of a partial script. Small
 * helpers write the clauses for storage, column settings and grants.
 */
#include "db/schema/objects/rebuild_script.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/table.hpp"

namespace marovent::db::object_crud {
namespace {

// Takes pointers so the list does not copy the strings; none may be null. The first name that
// fails decides the error.
Result<void> check_rebuild_names(std::initializer_list<const std::string*> names) {
  for (const auto* name : names)
    if (auto ok = validate_object_name(*name, sql::Dialect::Postgres); !ok) return ok;
  return {};
}

// The new column as the table had it: the catalog's type, which keeps lengths, precision,
// array dimensions, the type's schema and a collation that the form's type name loses.
TableColumn with_live_type(TableColumn column, const std::vector<RebuildColumn>& live) {
  // The match is by exact name, and a column the catalog list does not hold keeps the type it came
  // with. A column sent as "varchar" whose live type is "character varying(40)" is created with
  // the latter.
  auto it = std::ranges::find(live, column.name, &RebuildColumn::name);
  if (it != live.end()) column.type = it->type;
  return column;
}

// PUBLIC is a keyword and has to stay unquoted, since in quotes it would be read as a role's name.
std::string grantee_text(const RebuildGrant& grant) {
  return grant.grantee ? quote_ident(*grant.grantee) : "PUBLIC";
}

// In a GRANT the column list belongs to a single privilege, so it is repeated for each. SELECT and
// UPDATE on column a become "SELECT (a), UPDATE (a)"; "SELECT, UPDATE (a)" would grant SELECT on
// the whole table.
std::string privilege_list(const RebuildGrant& grant) {
  if (!grant.column) return fmt::format("{}", fmt::join(grant.privileges, ", "));
  std::vector<std::string> out;
  for (const auto& privilege : grant.privileges)
    out.push_back(fmt::format("{} ({})", privilege, quote_ident(*grant.column)));
  return fmt::format("{}", fmt::join(out, ", "));
}

// What a column was given beyond its type, set before the copy so the copied values are stored
// the way the old table stored them.
std::vector<std::string> column_settings(const std::string& table,
                                         const std::vector<RebuildColumn>& columns) {
  // These are the live columns, not the requested ones, so a column with a setting must also exist
  // in the new table or its ALTER fails. A column without settings adds nothing.
  std::vector<std::string> out;
  for (const auto& column : columns) {
    auto alter = fmt::format("ALTER TABLE {} ALTER COLUMN {} ", table, quote_ident(column.name));
    if (column.storage) out.push_back(alter + "SET STORAGE " + *column.storage);
    if (column.compression) out.push_back(alter + "SET COMPRESSION " + *column.compression);
    if (column.statistics) out.push_back(alter + "SET STATISTICS " + *column.statistics);
    if (!column.options.empty())
      out.push_back(alter + fmt::format("SET ({})", fmt::join(column.options, ", ")));
  }
  return out;
}

// A grant with no recorded grantor counts as the owner's.
bool by_another(const RebuildGrant& grant, const RebuildInput& input) {
  return grant.grantor && *grant.grantor != input.owner;
}

// One grant, made as it was: the grants in their catalog order put a grant option before what
// was granted with it.
Result<std::string> grant_statement(const RebuildGrant& grant, const std::string& table) {
  if (grant.grantee)
    if (auto ok = validate_object_name(*grant.grantee, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  return fmt::format("GRANT {} ON {} TO {}{}", privilege_list(grant), table, grantee_text(grant),
                     grant.grantable ? " WITH GRANT OPTION" : "");
}

// A grant that another role than the owner made is made as that role again, so the grantor,
// and with it who may revoke the grant, stays the same. These come last: the role holds until
// the transaction the script runs in ends, which gives the session back its own role exactly.
Result<std::vector<std::string>> grants_by_others(const RebuildInput& input,
                                                  const std::string& table) {
  std::vector<std::string> out;
  std::optional<std::string> acting;
  for (const auto& grant : input.grants) {
    // The owner's own grants are skipped here because rebuild_script has already written them.
    if (!by_another(grant, input)) continue;
    // Neighbouring grants of one grantor share a role switch: grantors a, a, b, a give three SET
    // LOCAL ROLE statements. `acting` starts empty, so the first grant always writes one.
    if (grant.grantor != acting) {
      if (auto ok = validate_object_name(*grant.grantor, sql::Dialect::Postgres); !ok)
        return fail(std::move(ok.error()));
      out.push_back("SET LOCAL ROLE " + quote_ident(*grant.grantor));
      acting = grant.grantor;
    }
    auto statement = grant_statement(grant, table);
    if (!statement) return fail(std::move(statement.error()));
    out.push_back(std::move(*statement));
  }
  return out;
}

// TOAST parameters go into the same WITH list under the "toast." prefix, as in "WITH
// (fillfactor=70, toast.autovacuum_enabled=false)". PostgreSQL expects WITH before TABLESPACE, and
// with nothing set the clause is empty.
std::string storage_clause(const RebuildInput& input) {
  std::vector<std::string> options = input.options;
  for (const auto& option : input.toast_options) options.push_back("toast." + option);
  std::string out;
  if (!options.empty()) out += fmt::format(" WITH ({})", fmt::join(options, ", "));
  if (input.tablespace) out += " TABLESPACE " + quote_ident(*input.tablespace);
  return out;
}

}  // namespace

Result<std::string> rebuild_script(const RebuildInput& input,
                                   const std::vector<TableColumn>& columns) {
  if (auto ok = check_rebuild_names({&input.schema, &input.table}); !ok)
    return fail(std::move(ok.error()));
  for (const auto& column : columns) {
    if (auto ok = validate_object_name(column.name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    if (auto ok = validate_type(column.type); !ok) return fail(std::move(ok.error()));
  }
  // This name stands for two tables in turn: the original up to DROP TABLE, and the rebuilt one
  // from the RENAME on. Statements after the rename can therefore use it unchanged.
  auto old_name = qual(input.schema, input.table);
  if (!old_name) return old_name;
  // The copy is made in the same schema because RENAME TO changes only the name and cannot move a
  // table.
  auto temporary = qual(input.schema, "_marovent_rb_" + input.table);
  if (!temporary) return temporary;

  std::string out;
  auto add = [&](const std::string& statement) { out += statement + ";\n"; };
  // A sequence owned by a column is dropped with its table. Detaching it first keeps the sequence
  // and its current position for the new table's defaults.
  for (const auto& s : input.owned_sequences) {
    if (auto ok = check_rebuild_names({&s.seq_schema, &s.seq_name}); !ok)
      return fail(std::move(ok.error()));
    add(fmt::format("ALTER SEQUENCE {} OWNED BY NONE", quote_qualified(s.seq_schema, s.seq_name)));
  }
  // PostgreSQL refuses to drop a table that foreign keys of other tables still reference, so these
  // go first and are added again near the end.
  for (const auto& fk : input.fks_in) {
    if (auto ok = check_rebuild_names({&fk.own_schema, &fk.own_table, &fk.name}); !ok)
      return fail(std::move(ok.error()));
    add(fmt::format("ALTER TABLE {} DROP CONSTRAINT {}",
                    quote_qualified(fk.own_schema, fk.own_table), quote_ident(fk.name)));
  }
  std::vector<std::string> defs;
  std::vector<std::string> names;
  for (const auto& column : columns) {
    auto def = col_def(with_live_type(column, input.columns));
    if (!def) return def;
    defs.push_back(std::move(*def));
    names.push_back(column.name);
  }
  add(fmt::format("CREATE {}TABLE {} (\n  {}\n){}", input.unlogged ? "UNLOGGED " : "", *temporary,
                  fmt::join(defs, ",\n  "), storage_clause(input)));
  // The settings must precede the INSERT: changing storage or compression later would not rewrite
  // values already stored.
  for (const auto& setting : column_settings(*temporary, input.columns)) add(setting);
  std::string list = quoted_cols(names);
  // One list serves both sides, so values are paired by name and not by position. For new order c,
  // a, b it reads "INSERT INTO ... (c, a, b) SELECT c, a, b".
  add(fmt::format("INSERT INTO {} ({}) SELECT {} FROM {}", *temporary, list, list, *old_name));
  // Without CASCADE, a remaining dependent such as a view makes this statement fail instead of
  // vanishing with the table.
  add(fmt::format("DROP TABLE {}", *old_name));
  add(fmt::format("ALTER TABLE {} RENAME TO {}", *temporary, quote_ident(input.table)));
  // The owner first: re-attaching a sequence needs the same owner on both sides.
  if (!input.owner.empty())
    add(fmt::format("ALTER TABLE {} OWNER TO {}", *old_name, quote_ident(input.owner)));
  // Constraints wait until the old table is gone because their indexes take names that must be
  // unique in the schema. They also have to exist before the foreign keys, which need a unique or
  // primary key on the referenced columns.
  for (const auto& c : input.constraints) {
    if (auto ok = validate_object_name(c.name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    add(fmt::format("ALTER TABLE {} ADD CONSTRAINT {} {}", *old_name, quote_ident(c.name),
                    c.definition));
  }
  for (const auto& index : input.indexes) {
    // Adding a primary key, unique or exclusion constraint creates its index under the same name,
    // so running that index's own definition as well would fail on a duplicate name.
    bool constraint_index = std::ranges::any_of(
        input.constraints, [&](const RebuildConstraint& c) { return c.name == index.name; });
    if (!constraint_index) add(index.definition);
  }
  for (const auto& fk : input.fks_out) {
    if (auto ok = validate_object_name(fk.name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    add(fmt::format("ALTER TABLE {} ADD CONSTRAINT {} {}", *old_name, quote_ident(fk.name),
                    fk.definition));
  }
  for (const auto& fk : input.fks_in)
    add(fmt::format("ALTER TABLE {} ADD CONSTRAINT {} {}",
                    quote_qualified(fk.own_schema, fk.own_table), quote_ident(fk.name),
                    fk.definition));
  // Privileges that were ever changed are written whole, the owner's own among them.
  if (input.has_acl && !input.owner.empty())
    add(fmt::format("REVOKE ALL ON {} FROM {}", *old_name, quote_ident(input.owner)));
  for (const auto& grant : input.grants) {
    // Left for the end, since switching roles here would make the following statements run as that
    // role.
    if (by_another(grant, input)) continue;
    auto statement = grant_statement(grant, *old_name);
    if (!statement) return fail(std::move(statement.error()));
    add(*statement);
  }
  for (const auto& s : input.owned_sequences) {
    if (auto ok = validate_object_name(s.column, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    // Ownership is tied to the rebuilt table's column, so a later drop of the table takes the
    // sequence along again.
    add(fmt::format("ALTER SEQUENCE {} OWNED BY {}.{}", quote_qualified(s.seq_schema, s.seq_name),
                    *old_name, quote_ident(s.column)));
  }
  if (input.comment_literal)
    add(fmt::format("COMMENT ON TABLE {} IS {}", *old_name, *input.comment_literal));
  for (const auto& column : input.columns)
    if (column.comment_literal)
      add(fmt::format("COMMENT ON COLUMN {}.{} IS {}", *old_name, quote_ident(column.name),
                      *column.comment_literal));
  if (input.rls_enabled) add(fmt::format("ALTER TABLE {} ENABLE ROW LEVEL SECURITY", *old_name));
  if (input.rls_forced) add(fmt::format("ALTER TABLE {} FORCE ROW LEVEL SECURITY", *old_name));
  // Another grantor can act only once it holds the grant option, which the owner's grants above
  // hand out.
  auto others = grants_by_others(input, *old_name);
  if (!others) return fail(std::move(others.error()));
  for (const auto& grant : *others) add(grant);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace marovent::db::object_crud
