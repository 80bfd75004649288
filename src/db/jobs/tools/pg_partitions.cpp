#include "db/jobs/tools/pg_partitions.hpp"

#include <set>

#include "db/dialect/sql_quote.hpp"
#include "db/jobs/tools/pg_tool_args.hpp"
#include "drivers/pg/query.hpp"
#include "util/json.hpp"

namespace marovent::db {
namespace {

// The chosen tables, the partitions below each (pg_partition_tree includes the table itself)
// and the sequences owned by any of their columns (serial: 'a', identity: 'i').
constexpr const char* kCompanionsSql = R"(
WITH chosen AS (
  SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
  WHERE c.relname IN (SELECT value FROM pg_catalog.json_array_elements_text($2::json))
    AND CASE WHEN $1::text IS NULL THEN pg_catalog.pg_table_is_visible(c.oid)
             ELSE n.nspname = $1::text END),
tree AS (
  SELECT t.relid FROM chosen, pg_catalog.pg_partition_tree(chosen.oid) t
  UNION SELECT oid FROM chosen),
taken AS (
  SELECT relid FROM tree
  UNION SELECT d.objid FROM pg_catalog.pg_depend d JOIN tree ON d.refobjid = tree.relid
  WHERE d.classid = 'pg_catalog.pg_class'::regclass
    AND d.refclassid = 'pg_catalog.pg_class'::regclass AND d.refobjsubid > 0
    AND d.deptype IN ('a', 'i'))
SELECT c.oid::text, n.nspname::text, c.relname::text, c.oid IN (SELECT oid FROM chosen)
FROM taken JOIN pg_catalog.pg_class c ON c.oid = taken.relid
JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind IN ('r', 'p', 'f', 'S')
ORDER BY 2, 3)";

// Keys of partitioned tables and the foreign keys on them, their partitions' copies apart
// (conparentid), foreign keys first; objects of extensions are not dumped.
constexpr const char* kPartitionKeysSql = R"(
SELECT n.nspname::text, c.relname::text, k.conname::text
FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_class c ON c.oid = k.conrelid
JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
WHERE k.conparentid = 0
  AND ((k.contype = 'f' AND EXISTS (SELECT FROM pg_catalog.pg_class r
                                    WHERE r.oid = k.confrelid AND r.relkind = 'p'))
       OR (k.contype IN ('p', 'u', 'x') AND c.relkind = 'p'))
  AND n.nspname <> 'information_schema' AND n.nspname !~ '^pg_'
  AND ($1::text IS NULL OR n.nspname = $1::text)
  AND ($2::text IS NULL
       OR c.oid IN (SELECT value::oid FROM pg_catalog.json_array_elements_text($2::json)))
  AND NOT EXISTS (SELECT FROM pg_catalog.pg_depend e
                  WHERE e.classid = 'pg_catalog.pg_class'::regclass AND e.objid = c.oid
                    AND e.deptype = 'e')
ORDER BY k.contype <> 'f', 1, 2, 3)";

Result<std::string> text_at(const PgResult& rows, int row, int col) {
  auto value = rows.text(row, col);
  if (!value) return fail(std::move(value.error()));
  return value->value_or("");
}

// An entry line of a table of contents: "{id}; {table oid} {oid} {kind} {schema} {tag} {owner}",
// where the kind may be two words. Returns what follows the two oids, or nothing for a comment
// or a blank line.
std::optional<std::string_view> entry_body(std::string_view line) {
  if (line.empty() || line.front() == ';') return std::nullopt;
  auto at = line.find("; ");
  for (int field = 0; field < 2 && at != std::string_view::npos; ++field)
    at = line.find(' ', at + 2 - field);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + 1);
}

// "{schema} {tag}" of an entry of `kind`, its owner left off; nothing for another kind.
std::optional<std::string_view> named(std::string_view body, std::string_view kind) {
  if (!body.starts_with(kind) || body.size() <= kind.size() || body[kind.size()] != ' ')
    return std::nullopt;
  auto rest = body.substr(kind.size() + 1);
  auto owner = rest.rfind(' ');
  if (owner == std::string_view::npos) return std::nullopt;
  return rest.substr(0, owner);
}

// A key's entry is named "{schema} {table} {key}"; an attached index "{schema} {index}". Names
// may hold spaces, so every way of leaving a table name out is tried.
bool key_is_attached(std::string_view name, const std::set<std::string, std::less<>>& attached) {
  for (auto first = name.find(' '); first != std::string_view::npos;
       first = name.find(' ', first + 1))
    for (auto second = name.find(' ', first + 1); second != std::string_view::npos;
         second = name.find(' ', second + 1))
      if (attached.contains(std::string(name.substr(0, first)) + std::string(name.substr(second))))
        return true;
  return false;
}

}  // namespace

Result<PgTableCompanions> pg_table_companions(PGconn* conn,
                                              const std::optional<std::string>& schema,
                                              const std::vector<std::string>& tables) {
  auto rows = pg_exec(conn, kCompanionsSql, {schema, Json(tables).dump()});
  if (!rows) return fail(std::move(rows.error()));
  PgTableCompanions companions;
  for (int row = 0; row < rows->rows(); ++row) {
    auto oid = text_at(*rows, row, 0);
    auto nspname = text_at(*rows, row, 1);
    auto relname = text_at(*rows, row, 2);
    auto chosen = rows->boolean(row, 3);
    if (!oid || !nspname || !relname || !chosen) return fail(rows->cannot_read(0, "a relation"));
    companions.relations.push_back(*oid);
    if (!chosen->value_or(false))
      companions.patterns.push_back(pg_exact_table_pattern(*nspname, *relname));
  }
  return companions;
}

Result<std::string> pg_partition_key_drops(
    PGconn* conn, const std::optional<std::string>& schema,
    const std::optional<std::vector<std::string>>& relations) {
  std::optional<std::string> scope;
  if (relations) scope = Json(*relations).dump();
  auto rows = pg_exec(conn, kPartitionKeysSql, {relations ? std::nullopt : schema, scope});
  if (!rows) return fail(std::move(rows.error()));
  std::string drops;
  for (int row = 0; row < rows->rows(); ++row) {
    auto nspname = text_at(*rows, row, 0);
    auto relname = text_at(*rows, row, 1);
    auto conname = text_at(*rows, row, 2);
    if (!nspname || !relname || !conname) return fail(rows->cannot_read(0, "a constraint"));
    drops += "ALTER TABLE IF EXISTS ONLY " + quote_qualified(*nspname, *relname) +
             " DROP CONSTRAINT IF EXISTS " + quote_ident(*conname) + ";\n";
  }
  return drops;
}

std::string pg_clean_restore_list(std::string_view list) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < list.size();) {
    auto end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    lines.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::set<std::string, std::less<>> attached;
  for (auto line : lines)
    if (auto body = entry_body(line))
      if (auto name = named(*body, "INDEX ATTACH")) attached.emplace(*name);
  std::vector<std::string_view> kept, moved;
  std::optional<std::size_t> first_key;
  for (auto line : lines) {
    auto body = entry_body(line);
    if (body && !body->starts_with("INDEX ATTACH ")) {
      auto index = named(*body, "INDEX");
      auto key = named(*body, "CONSTRAINT");
      if ((index || key) && !first_key) first_key = kept.size();
      if ((index && attached.contains(*index)) || (key && key_is_attached(*key, attached))) {
        moved.push_back(line);
        continue;
      }
    }
    kept.push_back(line);
  }
  if (first_key) kept.insert(kept.begin() + *first_key, moved.begin(), moved.end());
  std::string out;
  for (auto line : kept) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace marovent::db
