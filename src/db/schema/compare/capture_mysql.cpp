#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "db/dialect/mysql/row_string.hpp"
#include "db/dialect/sql_quote.hpp"
#include "db/schema/compare/capture.hpp"
#include "db/schema/compare/mysql_column_sql.hpp"
#include "drivers/mysql/statement.hpp"
#include "util/ascii.hpp"

namespace marovent::db::schema_diff {
namespace {

// One query per catalog view, each filtered on the schema through its one parameter: joins of
// these views make the server open every table once per row.
constexpr const char* kTables =
    "SELECT table_name, table_type, engine, table_collation, table_comment, create_options FROM "
    "information_schema.tables WHERE table_schema = ?";
constexpr const char* kMySqlColumns =
    "SELECT table_name, column_name, column_type, is_nullable, column_default, extra, "
    "column_comment, collation_name, character_set_name, generation_expression FROM "
    "information_schema.columns WHERE table_schema = ? ORDER BY table_name, ordinal_position";
constexpr const char* kTableConstraints =
    "SELECT table_name, constraint_name, constraint_type FROM "
    "information_schema.table_constraints WHERE constraint_schema = ? ORDER BY table_name, "
    "constraint_name";
constexpr const char* kMySqlKeyColumns =
    "SELECT table_name, constraint_name, column_name, referenced_table_name, "
    "referenced_column_name FROM information_schema.key_column_usage WHERE constraint_schema = "
    "? ORDER BY table_name, constraint_name, ordinal_position";
constexpr const char* kReferential =
    "SELECT table_name, constraint_name, delete_rule, update_rule FROM "
    "information_schema.referential_constraints WHERE constraint_schema = ?";
// MariaDB names each check's table; MySQL's check names are unique in their schema.
// A MariaDB check's level says whether it was written with a column (named after it) or with
// the table.
constexpr const char* kChecksMariaDb =
    "SELECT table_name, constraint_name, check_clause, level FROM "
    "information_schema.check_constraints WHERE constraint_schema = ?";
constexpr const char* kChecksMySql =
    "SELECT '', constraint_name, check_clause, 'Table' FROM information_schema.check_constraints "
    "WHERE "
    "constraint_schema = ?";
// Each key part with its order (A, D or NULL), prefix length and, on MySQL from 8.0.13, the
// expression of a functional part; the method, comment and whether the optimizer may use it
// repeat on every part.
constexpr const char* kMySqlIndexes =
    "SELECT table_name, index_name, non_unique, column_name, collation, sub_part, index_type, "
    "index_comment, {}, {} FROM information_schema.statistics WHERE table_schema = ? AND "
    "index_name != 'PRIMARY' ORDER BY table_name, index_name, seq_in_index";
constexpr unsigned long kFirstMySqlWithExpressions = 80013;
constexpr unsigned long kFirstMySqlWithInvisibleIndexes = 80000;
constexpr unsigned long kFirstMariaDbWithIgnoredIndexes = 100600;
constexpr const char* kMySqlViews =
    "SELECT table_schema, table_name, view_definition FROM information_schema.views WHERE "
    "table_schema = ?";

using TableAndName = std::pair<std::string, std::string>;

// One key part as CREATE INDEX writes it: `name`(prefix) or (expression), then DESC.
std::string key_part(const MySqlStatement& row) {
  std::string part;
  if (auto column = mysql_row_optional_string(row, 3))
    part = quote_backtick(*column);
  else
    part = "(" + mysql_row_string(row, 8) + ")";
  if (auto prefix = mysql_row_string(row, 5); !prefix.empty()) part += "(" + prefix + ")";
  if (mysql_row_string(row, 4) == "D") part += " DESC";
  return part;
}

// The statement that makes the index as its catalog rows describe it.
std::string index_definition(std::string_view qualifier, std::string_view table,
                             const SnapshotIndex& index, std::string_view method,
                             std::string_view comment, std::string_view unused,
                             const std::vector<std::string>& parts) {
  std::string kind = index.unique ? "UNIQUE " : "";
  const bool fulltext = method == "FULLTEXT";
  const bool spatial = method == "SPATIAL";
  if (fulltext || spatial) kind = std::string(method) + " ";
  std::string out = fmt::format("CREATE {}INDEX {} ON {}.{} ({})", kind, quote_backtick(index.name),
                                qualifier, quote_backtick(table), fmt::join(parts, ", "));
  // B-tree is what the engines that have it make unless told otherwise, and SHOW CREATE TABLE
  // names the method only where it was asked for.
  if (!fulltext && !spatial && !method.empty() && method != "BTREE")
    out += fmt::format(" USING {}", method);
  if (!comment.empty()) out += " COMMENT " + mysql_string_literal(comment);
  if (!unused.empty()) out += " " + std::string(unused);
  return out;
}

// The words of the catalog's create options ("row_format=DYNAMIC partitioned").
std::vector<std::string> option_words(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = std::min(text.find(' ', at), text.size());
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The table's options as SHOW CREATE TABLE prints them, each by its name; the character set is
// the collation's, the first word of its name. Partitioning is not compared.
std::vector<TableOption> table_options(const MySqlStatement& row) {
  const auto collation = mysql_row_string(row, 3);
  std::string create_options;
  for (const auto& word : option_words(mysql_row_string(row, 5)))
    // Aria reports its own default, transactional=1, which SHOW CREATE TABLE leaves out.
    if (ascii_lower(word) != "partitioned" &&
        !(mysql_row_string(row, 2) == "Aria" && ascii_lower(word) == "transactional=1"))
      create_options += (create_options.empty() ? "" : " ") + word;
  return {{"engine", mysql_row_string(row, 2)},
          {"character set", collation.substr(0, collation.find('_'))},
          {"collation", collation},
          {"comment", mysql_row_string(row, 4)},
          {"system versioning", mysql_row_string(row, 1) == "SYSTEM VERSIONED" ? "yes" : "no"},
          {"create options", create_options}};
}

template <class OnRow>
Result<void> each(MYSQL* session, const char* sql, std::string_view schema, std::string_view what,
                  OnRow on_row) {
  auto failed = [&](const std::string& error) {
    return fail(fmt::format("{} query failed: {}", what, error));
  };
  auto rows = mysql_run(session, sql, {std::string(schema)});
  if (!rows) return failed(rows.error());
  for (;;) {
    auto row = rows->fetch();
    if (!row) return failed(row.error());
    if (!*row) return {};
    on_row(*rows);
  }
}

}  // namespace

Result<SchemaSnapshot> capture_mysql(MYSQL* session, std::string_view db_type,
                                     std::string_view schema) {
  const bool mariadb =
      std::string_view(mysql_get_server_info(session)).find("MariaDB") != std::string_view::npos;
  SchemaSnapshot snapshot;
  snapshot.db_type = db_type;
  snapshot.schema = schema;
  snapshot.qualifier = quote_backtick(schema);

  // Views and MariaDB's sequences have columns too; neither is a table.
  std::set<std::string> not_tables;
  std::map<std::string, std::vector<TableOption>> options;
  auto done = each(session, kTables, schema, "columns", [&](const MySqlStatement& row) {
    const auto type = mysql_row_string(row, 1);
    if (type == "VIEW" || type == "SEQUENCE")
      not_tables.insert(mysql_row_string(row, 0));
    else
      options[mysql_row_string(row, 0)] = table_options(row);
  });
  if (!done) return fail(std::move(done.error()));

  std::map<std::string, SnapshotTable> tables;
  done = each(session, kMySqlColumns, schema, "columns", [&](const MySqlStatement& row) {
    auto name = mysql_row_string(row, 0);
    if (not_tables.contains(name)) return;
    auto& table = tables[name];
    if (table.name.empty()) {
      table.schema = schema;
      table.options = std::move(options[name]);
      table.name = std::move(name);
    }
    SnapshotColumn c;
    c.name = mysql_row_string(row, 1);
    c.data_type = mysql_row_string(row, 2);
    c.nullable = mysql_row_string(row, 3) == "YES";
    c.extra = mysql_row_string(row, 5);
    c.default_value =
        mysql_default_sql(mariadb, mysql_row_optional_string(row, 4), c.data_type, c.extra);
    c.comment = mysql_row_string(row, 6);
    c.collation = mysql_row_string(row, 7);
    c.character_set = mysql_row_string(row, 8);
    c.generated_kind = mysql_generated_kind(c.extra);
    if (!c.generated_kind.empty()) c.generated_expression = mysql_row_string(row, 9);
    // A system-versioned table's own period columns: the server sets them, no expression does.
    if (c.generated_expression == "ROW START" || c.generated_expression == "ROW END") {
      c.generated_kind = std::move(c.generated_expression);
      c.generated_expression.clear();
    }
    table.columns.push_back(std::move(c));
  });
  if (!done) return fail(std::move(done.error()));

  std::map<TableAndName, std::string> kinds;  // constraint type by table and name
  std::vector<TableAndName> checks;           // in table and name order
  done = each(session, kTableConstraints, schema, "constraints", [&](const MySqlStatement& row) {
    TableAndName key{mysql_row_string(row, 0), mysql_row_string(row, 1)};
    auto kind = mysql_row_string(row, 2);
    if (kind == "CHECK") checks.push_back(key);
    kinds[std::move(key)] = std::move(kind);
  });
  if (!done) return fail(std::move(done.error()));

  std::map<TableAndName, std::pair<std::string, std::string>> rules;
  done = each(session, kReferential, schema, "constraints", [&](const MySqlStatement& row) {
    rules[{mysql_row_string(row, 0), mysql_row_string(row, 1)}] = {
        ascii_upper(mysql_row_string(row, 2)), ascii_upper(mysql_row_string(row, 3))};
  });
  if (!done) return fail(std::move(done.error()));

  done = each(session, kMySqlKeyColumns, schema, "constraints", [&](const MySqlStatement& row) {
    TableAndName key{mysql_row_string(row, 0), mysql_row_string(row, 1)};
    auto found = tables.find(key.first);
    auto kind = kinds.find(key);
    if (found == tables.end() || kind == kinds.end()) return;
    auto& table = found->second;
    auto column = mysql_row_string(row, 2);
    // A system-versioned table's keys also hold its row end, which the server adds itself and
    // no statement names.
    if (std::none_of(table.columns.begin(), table.columns.end(), [&](const SnapshotColumn& c) {
          return c.name == column && c.generated_kind != "ROW END";
        }))
      return;
    if (kind->second == "PRIMARY KEY") {
      if (std::find(table.primary_key.begin(), table.primary_key.end(), column) ==
          table.primary_key.end())
        table.primary_key.push_back(std::move(column));
    } else if (kind->second == "FOREIGN KEY") {
      auto& list = table.foreign_keys;
      auto fk =
          std::find_if(list.begin(), list.end(), [&](auto& f) { return f.name == key.second; });
      if (fk == list.end()) {
        SnapshotFk made;
        made.name = key.second;
        made.ref_table = mysql_row_string(row, 3);
        if (auto rule = rules.find(key); rule != rules.end()) {
          made.on_delete = rule->second.first;
          made.on_update = rule->second.second;
        }
        list.push_back(std::move(made));
        fk = list.end() - 1;
      }
      fk->columns.push_back(std::move(column));
      fk->ref_columns.push_back(mysql_row_string(row, 4));
    }
  });
  if (!done) return fail(std::move(done.error()));

  struct CheckClause {
    std::string clause;
    bool with_column = false;
  };
  std::map<TableAndName, CheckClause> clauses;
  done = each(session, mariadb ? kChecksMariaDb : kChecksMySql, schema, "constraints",
              [&](const MySqlStatement& row) {
                clauses[{mysql_row_string(row, 0), mysql_row_string(row, 1)}] = {
                    mysql_row_string(row, 2), mysql_row_string(row, 3) == "Column"};
              });
  if (!done) return fail(std::move(done.error()));
  for (const auto& [table_name, name] : checks) {
    auto found = tables.find(table_name);
    if (found == tables.end()) continue;
    auto clause = clauses.find({mariadb ? table_name : std::string(), name});
    if (clause == clauses.end()) continue;
    auto& columns = found->second.columns;
    auto column = std::find_if(columns.begin(), columns.end(),
                               [&](const SnapshotColumn& c) { return c.name == name; });
    if (clause->second.with_column && column != columns.end())
      column->check = clause->second.clause;
    else
      found->second.check_constraints.push_back({name, "check", clause->second.clause});
  }

  struct IndexParts {
    std::string method, comment, unused;
    std::vector<std::string> parts;
  };
  std::map<TableAndName, IndexParts> index_parts;
  const bool expressions =
      !mariadb && mysql_get_server_version(session) >= kFirstMySqlWithExpressions;
  const auto version = mysql_get_server_version(session);
  const char* unused = "''";
  if (mariadb && version >= kFirstMariaDbWithIgnoredIndexes)
    unused = "IF(ignored = 'YES', 'IGNORED', '')";
  else if (!mariadb && version >= kFirstMySqlWithInvisibleIndexes)
    unused = "IF(is_visible = 'NO', 'INVISIBLE', '')";
  const std::string indexes_sql =
      fmt::format(kMySqlIndexes, expressions ? "expression" : "NULL", unused);
  done = each(session, indexes_sql.c_str(), schema, "indexes", [&](const MySqlStatement& row) {
    TableAndName key{mysql_row_string(row, 0), mysql_row_string(row, 1)};
    auto found = tables.find(key.first);
    if (found == tables.end()) return;
    // The index behind a foreign key comes and goes with it. A unique constraint is its index,
    // which alone holds its prefixes, order, comment and IGNORED.
    if (auto kind = kinds.find(key); kind != kinds.end() && kind->second == "FOREIGN KEY") return;
    auto column = mysql_row_optional_string(row, 3);
    auto& list = found->second.indexes;
    auto index =
        std::find_if(list.begin(), list.end(), [&](auto& i) { return i.name == key.second; });
    auto& parts = index_parts[key];
    if (index == list.end()) {
      list.push_back({key.second, {}, mysql_row_string(row, 2) == "0"});
      index = list.end() - 1;
      parts.method = mysql_row_string(row, 6);
      parts.comment = mysql_row_string(row, 7);
      parts.unused = mysql_row_string(row, 9);
    }
    parts.parts.push_back(key_part(row));
    // An expression key part has no column name.
    if (column) index->columns.push_back(std::move(*column));
  });
  if (!done) return fail(std::move(done.error()));
  for (auto& [table_name, table] : tables)
    for (auto& index : table.indexes) {
      const auto& parts = index_parts[{table_name, index.name}];
      index.definition = index_definition(snapshot.qualifier, table_name, index, parts.method,
                                          parts.comment, parts.unused, parts.parts);
    }

  done = each(session, kMySqlViews, schema, "views", [&](const MySqlStatement& row) {
    snapshot.views.push_back(
        {mysql_row_string(row, 0), mysql_row_string(row, 1), mysql_row_string(row, 2), false});
  });
  if (!done) return fail(std::move(done.error()));

  snapshot.tables.reserve(tables.size());
  for (auto& [name, table] : tables) snapshot.tables.push_back(std::move(table));
  apply_snapshot_cap(snapshot);
  return snapshot;
}

}  // namespace marovent::db::schema_diff
