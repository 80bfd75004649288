#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <vector>

#include "db/drivers/pg_query.hpp"
#include "db/drivers/pg_transaction.hpp"
#include "db/introspection/pg_row_reader.hpp"
#include "db/schema_diff/capture.hpp"

namespace marovent::db::schema_diff {
namespace {

// Unordered: the rows are put in table and column order here, which spares the server a sort
// of every column's printed type and default.
constexpr const char* kColumns =
    "SELECT c.relname, a.attnum, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), NOT "
    "a.attnotnull, pg_catalog.pg_get_expr(d.adbin, d.adrelid) FROM pg_catalog.pg_class c JOIN "
    "pg_catalog.pg_namespace n ON n.oid = c.relnamespace JOIN pg_catalog.pg_attribute a ON "
    "a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped LEFT JOIN pg_catalog.pg_attrdef d "
    "ON d.adrelid = c.oid AND d.adnum = a.attnum WHERE n.nspname = $1 AND c.relkind IN ('r', "
    "'p')";

// Each kind's texts only where it is read: the printed definition for checks, the referenced
// side for foreign keys. Key columns come as attribute numbers, named from the columns already
// read; only a key into another schema's table has its referenced columns named here.
constexpr const char* kConstraints =
    "SELECT cl.relname, con.conname, con.contype::text, con.conkey::text, con.confkey::text, "
    "n2.nspname, cl2.relname, con.confdeltype::text, con.confupdtype::text, CASE WHEN "
    "con.contype = 'c' THEN pg_get_constraintdef(con.oid, true) END, con.condeferrable, "
    "con.condeferred, CASE WHEN con.contype = 'f' AND n2.nspname <> $1 THEN (SELECT "
    "string_agg(a.attname, ', ' ORDER BY k.ord) FROM unnest(con.confkey) WITH ORDINALITY AS "
    "k(attnum, ord) JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.attnum) "
    "END FROM pg_constraint con JOIN pg_class cl ON cl.oid = con.conrelid JOIN pg_namespace n ON "
    "n.oid = cl.relnamespace LEFT JOIN pg_class cl2 ON cl2.oid = con.confrelid LEFT JOIN "
    "pg_namespace n2 ON n2.oid = cl2.relnamespace WHERE n.nspname = $1 AND con.contype IN ('p', "
    "'u', 'c', 'f') ORDER BY cl.relname, con.contype, con.conname";

// The key's columns as attribute numbers (0 for an expression), named from the columns read.
constexpr const char* kIndexes =
    "SELECT t.relname, i.relname, ix.indisunique, ix.indkey::text, pg_get_indexdef(i.oid) FROM "
    "pg_index ix JOIN "
    "pg_class i ON i.oid = ix.indexrelid JOIN pg_class t ON t.oid = ix.indrelid JOIN "
    "pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = $1 AND NOT ix.indisprimary AND "
    "NOT EXISTS (SELECT 1 FROM pg_constraint con WHERE con.conindid = i.oid AND con.contype IN "
    "('p', 'u', 'x')) ORDER BY t.relname, i.relname";

constexpr const char* kViews =
    "SELECT v.schemaname, v.viewname, v.definition, false FROM pg_views v WHERE v.schemaname = $1 "
    "UNION ALL SELECT v.schemaname, v.matviewname, v.definition, true FROM pg_matviews v WHERE "
    "v.schemaname = $1 ORDER BY 2";

// The owner is the column an OWNED BY (or serial) ties the sequence to.
constexpr const char* kSequences =
    "SELECT s.sequence_schema, s.sequence_name, COALESCE(s.start_value::text, '1'), "
    "COALESCE(s.increment::text, '1'), COALESCE(s.minimum_value::text, '1'), "
    "COALESCE(s.maximum_value::text, '9223372036854775807'), s.cycle_option = 'YES', "
    "s.data_type::text, t.relname, a.attname FROM information_schema.sequences s JOIN "
    "pg_namespace n ON n.nspname = s.sequence_schema JOIN pg_class c ON c.relnamespace = n.oid "
    "AND c.relname = s.sequence_name AND c.relkind = 'S' LEFT JOIN pg_depend d ON d.classid = "
    "'pg_class'::regclass AND d.objid = c.oid AND d.objsubid = 0 AND d.refclassid = "
    "'pg_class'::regclass AND d.refobjsubid > 0 AND d.deptype = 'a' LEFT JOIN pg_class t ON "
    "t.oid = d.refobjid LEFT JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = "
    "d.refobjsubid WHERE s.sequence_schema = $1 ORDER BY s.sequence_name";

// Views and materialized views of any schema that read a relation of this one, with each
// column they read; a view's rule also depends on its own view, which is left out.
constexpr const char* kViewUses =
    "SELECT DISTINCT vn.nspname, v.relname, v.relkind = 'm', t.relname, COALESCE(a.attname, '') "
    "FROM pg_depend d JOIN pg_rewrite r ON r.oid = d.objid JOIN pg_class v ON v.oid = "
    "r.ev_class JOIN pg_namespace vn ON vn.oid = v.relnamespace JOIN pg_class t ON t.oid = "
    "d.refobjid JOIN pg_namespace tn ON tn.oid = t.relnamespace LEFT JOIN pg_attribute a ON "
    "a.attrelid = t.oid AND a.attnum = d.refobjsubid AND d.refobjsubid > 0 WHERE d.classid = "
    "'pg_rewrite'::regclass AND d.refclassid = 'pg_class'::regclass AND d.deptype = 'n' AND "
    "tn.nspname = $1 AND v.relkind IN ('v', 'm') AND v.oid <> t.oid";

constexpr const char* kEnums =
    "SELECT n.nspname, t.typname, e.enumlabel FROM pg_type t JOIN pg_namespace n ON n.oid = "
    "t.typnamespace JOIN pg_enum e ON e.enumtypid = t.oid WHERE t.typtype = 'e' AND n.nspname = "
    "$1 ORDER BY t.typname, e.enumsortorder";

std::string action(const std::optional<std::string>& code) {
  if (!code || code->size() != 1) return "NO ACTION";
  switch ((*code)[0]) {
    case 'c':
      return "CASCADE";
    case 'n':
      return "SET NULL";
    case 'r':
      return "RESTRICT";
    case 'd':
      return "SET DEFAULT";
    default:
      return "NO ACTION";
  }
}

// A column with its position in the table, while the rows of all tables are gathered.
struct NumberedColumn {
  std::int64_t number = 0;
  SnapshotColumn column;
};

// Each table's attribute numbers beside its columns, so that keys and indexes, which the
// catalog lists by number, are named without the server looking every number up.
class ColumnNumbers {
 public:
  void add(const std::string& table, std::vector<std::int64_t> numbers) {
    numbers_[table] = std::move(numbers);
  }

  // The columns of a printed list of numbers ("{2,1}", "2 1 0") of the table, joined with
  // ", " in the list's order; a number of no live column (an expression's 0) is left out.
  std::string names(const SnapshotTable& table, std::string_view list) const {
    std::string out;
    auto found = numbers_.find(table.name);
    if (found == numbers_.end()) return out;
    const auto& numbers = found->second;
    for (std::size_t at = 0; at < list.size();) {
      const auto digits = list.find_first_of("-0123456789", at);
      if (digits == std::string_view::npos) break;
      const auto end = std::min(list.find_first_not_of("-0123456789", digits), list.size());
      std::int64_t number = 0;
      std::from_chars(list.data() + digits, list.data() + end, number);
      at = end;
      auto column = std::lower_bound(numbers.begin(), numbers.end(), number);
      if (number <= 0 || column == numbers.end() || *column != number) continue;
      if (!out.empty()) out += ", ";
      out += table.columns[static_cast<std::size_t>(column - numbers.begin())].name;
    }
    return out;
  }

 private:
  std::map<std::string, std::vector<std::int64_t>> numbers_;
};

class PgCapture {
 public:
  PgCapture(PGconn* conn, std::string_view schema) : conn_(conn), schema_(schema) {}

  // Runs one query and hands every row to `on_row`; `what` names it in the error.
  template <class OnRow>
  Result<void> each(const char* sql, std::string_view what, OnRow on_row) {
    auto result = pg_exec(conn_, sql, {std::string(schema_)});
    if (!result) return fail(fmt::format("{} query failed: {}", what, result.error()));
    for (int row = 0; row < result->rows(); ++row) {
      PgRowReader r(*result, row);
      on_row(r);
      if (r.error) return fail(fmt::format("{} query failed: {}", what, *r.error));
    }
    return {};
  }

  PGconn* conn_;
  std::string schema_;
};

}  // namespace

Result<SchemaSnapshot> capture_pg(PGconn* conn, std::string_view db_type, std::string_view schema) {
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  // The planner's costs for catalog joins over thousands of tables reach the JIT threshold, and
  // compiling the queries takes longer than running them.
  if (auto set = pg_exec_batch(conn, "SET LOCAL search_path = pg_catalog; SET LOCAL jit = off");
      !set)
    return fail(std::move(set.error()));

  SchemaSnapshot snapshot;
  snapshot.db_type = db_type;
  snapshot.schema = schema;
  std::map<std::string, SnapshotTable> tables;
  std::map<std::string, SnapshotEnum> enums;
  PgCapture q(conn, schema);

  std::map<std::string, std::vector<NumberedColumn>> columns;
  auto done = q.each(kColumns, "columns", [&](PgRowReader& r) {
    auto& numbered = columns[r.text(0)].emplace_back();
    numbered.number = r.integer(1);
    auto& column = numbered.column;
    column.name = r.text(2);
    column.data_type = r.text(3);
    column.nullable = r.boolean(4);
    column.default_value = r.optional_text(5);
  });
  if (!done) return fail(std::move(done.error()));
  ColumnNumbers numbers;
  for (auto& [name, numbered] : columns) {
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    auto& table = tables[name];
    table.schema = schema;
    table.name = name;
    table.columns.reserve(numbered.size());
    std::vector<std::int64_t> in_order;
    in_order.reserve(numbered.size());
    for (auto& n : numbered) {
      in_order.push_back(n.number);
      table.columns.push_back(std::move(n.column));
    }
    numbers.add(name, std::move(in_order));
  }
  columns.clear();
  // The names of a key's columns, as the joined text the catalog query would have given.
  auto key_names = [&](const SnapshotTable& table, const std::optional<std::string>& list) {
    return numbers.names(table, list.value_or(""));
  };

  done = q.each(kConstraints, "constraints", [&](PgRowReader& r) {
    auto found = tables.find(r.text(0));
    const auto code = r.text(2);
    if (found == tables.end() || code.size() != 1) return;
    auto& table = found->second;
    switch (code[0]) {
      case 'p':
        table.primary_key = csv_names(key_names(table, r.optional_text(3)));
        break;
      case 'u':
        table.unique_constraints.push_back(
            {r.text(1), "unique", key_names(table, r.optional_text(3))});
        break;
      case 'c':
        table.check_constraints.push_back({r.text(1), "check", r.optional_text(9).value_or("")});
        break;
      case 'f': {
        SnapshotFk fk;
        fk.name = r.text(1);
        // The referenced table's schema and name are read as one text cut at its first dot.
        const auto ref_schema = r.optional_text(5);
        const auto ref_name = r.optional_text(6);
        if (ref_schema && ref_name) {
          const std::string ref = *ref_schema + "." + *ref_name;
          const auto dot = ref.find('.');
          fk.ref_schema = ref.substr(0, dot);
          fk.ref_table = ref.substr(dot + 1);
        }
        fk.columns = csv_names(key_names(table, r.optional_text(3)));
        if (auto elsewhere = r.optional_text(12)) {
          fk.ref_columns = csv_names(*elsewhere);
        } else if (auto referenced = tables.find(ref_name.value_or(""));
                   referenced != tables.end()) {
          fk.ref_columns = csv_names(key_names(referenced->second, r.optional_text(4)));
        }
        fk.on_delete = action(r.optional_text(7));
        fk.on_update = action(r.optional_text(8));
        fk.deferrable = r.boolean(10);
        fk.initially_deferred = r.boolean(11);
        table.foreign_keys.push_back(std::move(fk));
        break;
      }
      default:
        break;
    }
  });
  if (!done) return fail(std::move(done.error()));

  done = q.each(kIndexes, "indexes", [&](PgRowReader& r) {
    auto found = tables.find(r.text(0));
    if (found == tables.end()) return;
    found->second.indexes.push_back(
        SnapshotIndex{r.text(1), csv_names(key_names(found->second, r.optional_text(3))),
                      r.boolean(2), r.text(4)});
  });
  if (!done) return fail(std::move(done.error()));

  done = q.each(kViews, "views", [&](PgRowReader& r) {
    snapshot.views.push_back({r.text(0), r.text(1), r.text(2), r.boolean(3)});
  });
  if (!done) return fail(std::move(done.error()));

  done = q.each(kSequences, "sequences", [&](PgRowReader& r) {
    snapshot.sequences.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5),
                                  r.boolean(6), r.text(7), r.optional_text(8).value_or(""),
                                  r.optional_text(9).value_or("")});
  });
  if (!done) return fail(std::move(done.error()));

  done = q.each(kViewUses, "views", [&](PgRowReader& r) {
    snapshot.view_uses.push_back({r.text(0), r.text(1), r.boolean(2), r.text(3), r.text(4)});
  });
  if (!done) return fail(std::move(done.error()));

  done = q.each(kEnums, "enums", [&](PgRowReader& r) {
    auto name = r.text(1);
    auto& e = enums[name];
    if (e.name.empty()) {
      e.schema = r.text(0);
      e.name = std::move(name);
    }
    e.labels.push_back(r.text(2));
  });
  if (!done) return fail(std::move(done.error()));

  // How the server writes this schema in front of a name, to find it in another's texts.
  auto printed = pg_exec(conn, "SELECT pg_catalog.quote_ident($1)", {std::string(schema)});
  if (!printed) return fail(std::move(printed.error()));
  auto qualifier = printed->text(0, 0);
  if (!qualifier || !*qualifier)
    return fail(qualifier ? "quote_ident gave nothing" : qualifier.error());
  snapshot.qualifier = std::move(**qualifier);

  snapshot.tables.reserve(tables.size());
  for (auto& [name, table] : tables) snapshot.tables.push_back(std::move(table));
  for (auto& [name, e] : enums) snapshot.enums.push_back(std::move(e));
  apply_snapshot_cap(snapshot);
  return snapshot;
}

}  // namespace marovent::db::schema_diff
