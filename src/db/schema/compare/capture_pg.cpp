#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/schema/compare/capture.hpp"
#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/pg/query.hpp"
#include "drivers/pg/spread_pipeline.hpp"
#include "drivers/pg/transaction.hpp"

namespace marovent::db::schema_diff {
namespace {

// Rows come in no order: the snapshot's tables are put in name order, their columns in
// attribute order and the objects on them in name order here, which spares the server sorts.
// Tables, keys and indexes are matched by the oid of their table.

// How many tables the schema has, with a column or not: a schema with no more than the cap
// holds is read whole, as it is.
constexpr const char* kPgTableCount =
    "SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
    "c.relnamespace WHERE n.nspname = $1 AND c.relkind IN ('r', 'p')";

// Over more, the tables the cap cuts: those that have a column (only those come into a
// snapshot) after the first $2 by name. Their columns, keys and indexes are never printed; the
// queries filter them out by a hash.
constexpr const char* kPgLeftOut =
    "WITH left_out AS MATERIALIZED (SELECT c.oid FROM pg_catalog.pg_class c JOIN "
    "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relkind IN "
    "('r', 'p') AND EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid AND "
    "a.attnum > 0 AND NOT a.attisdropped) ORDER BY c.relname COLLATE \"C\" OFFSET $2::bigint) ";

// The tables that have no live column (the server allows them), which the columns query
// cannot bring. All of them come: the cap cuts the whole list by name as for any table.
constexpr const char* kPgTablesWithoutColumns =
    "SELECT c.oid, c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid "
    "= c.relnamespace WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND NOT EXISTS (SELECT 1 "
    "FROM pg_catalog.pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT "
    "a.attisdropped)";

// None left out, for a schema the cap does not cut: the queries keep their plans.
// (Whether it cuts is asked first: a hash of nothing costs next to nothing, ranking the tables
// does.)
constexpr const char* kPgNoneLeftOut = "WITH left_out AS (SELECT 0::oid AS oid WHERE false) ";

// A default is printed without its table (no column can stand in one), which spares opening
// each table; a generated column's expression names columns and is printed with its table.
// Views' and materialized views' columns come too (their types decide how a view is changed).
// A collation is named only where it is not the type's own, as COLLATE takes it (only a
// column with a collation is looked up, in every type's own collation read once into a hash:
// a join costs every column, and a lookup each column with one costs more).
constexpr const char* kPgColumns =
    "SELECT c.oid, c.relname, a.attnum, a.attname, pg_catalog.format_type(a.atttypid, "
    "a.atttypmod), NOT a.attnotnull, CASE WHEN a.attgenerated = '' THEN "
    "pg_catalog.pg_get_expr(d.adbin, 0) END, CASE WHEN a.attgenerated <> '' THEN "
    "pg_catalog.pg_get_expr(d.adbin, d.adrelid) END, a.attidentity::text, CASE WHEN "
    "a.attcollation <> 0 AND (a.atttypid, a.attcollation) NOT IN (SELECT ty.oid, ty.typcollation "
    "FROM pg_catalog.pg_type ty) THEN (SELECT "
    "pg_catalog.quote_ident(cn.nspname) || '.' || pg_catalog.quote_ident(co.collname) FROM "
    "pg_catalog.pg_collation co JOIN pg_catalog.pg_namespace cn ON cn.oid = co.collnamespace "
    "WHERE co.oid = a.attcollation) END, c.relkind IN ('v', 'm') FROM pg_catalog.pg_class c JOIN "
    "pg_catalog.pg_namespace n ON n.oid = c.relnamespace JOIN pg_catalog.pg_attribute a ON "
    "a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped LEFT JOIN pg_catalog.pg_attrdef d "
    "ON d.adrelid = c.oid AND d.adnum = a.attnum WHERE n.nspname = $1 AND c.relkind IN ('r', "
    "'p', 'v', 'm') AND c.oid NOT IN (SELECT oid FROM left_out)";

// How each partitioned table is partitioned, and which table each partition belongs to with
// its bound; only such tables have a row.
constexpr const char* kPgPartitions =
    "SELECT c.oid, CASE WHEN c.relkind = 'p' THEN pg_catalog.pg_get_partkeydef(c.oid) ELSE '' "
    "END, COALESCE(p.relname, ''), CASE WHEN c.relispartition THEN "
    "pg_catalog.pg_get_expr(c.relpartbound, c.oid) ELSE '' END FROM pg_catalog.pg_class c JOIN "
    "pg_catalog.pg_namespace n ON n.oid = c.relnamespace LEFT JOIN pg_catalog.pg_inherits i ON "
    "i.inhrelid = c.oid AND c.relispartition LEFT JOIN pg_catalog.pg_class p ON p.oid = "
    "i.inhparent WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND (c.relkind = 'p' OR "
    "c.relispartition)";

// Each kind's texts only where it is read: the printed definition for checks, the referenced
// side for foreign keys. Key columns come as attribute numbers, named from the columns already
// read; only a key into another schema's table, or into one the cap leaves out, has its
// referenced columns named here. A table's constraints stand in its own schema. A key into a
// partitioned table is kept by the server as one more key a partition, each made with the
// declared one: only that is read.
constexpr const char* kPgConstraints =
    "SELECT con.conrelid, con.conname, con.contype::text, con.conkey::text, con.confkey::text, "
    "n2.nspname, cl2.relname, con.confdeltype::text, con.confupdtype::text, CASE WHEN "
    "con.contype = 'c' THEN pg_get_constraintdef(con.oid, true) END, con.condeferrable, "
    "con.condeferred, CASE WHEN con.contype = 'f' AND (n2.nspname <> $1 OR con.confrelid IN "
    "(SELECT oid FROM left_out)) THEN (SELECT "
    "string_agg(a.attname, ', ' ORDER BY k.ord) FROM unnest(con.confkey) WITH ORDINALITY AS "
    "k(attnum, ord) JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.attnum) "
    "END, con.confrelid, NOT con.conislocal FROM pg_constraint con JOIN pg_namespace n ON n.oid = "
    "con.connamespace "
    "LEFT JOIN pg_class cl2 ON cl2.oid = con.confrelid LEFT JOIN pg_namespace n2 ON n2.oid = "
    "cl2.relnamespace WHERE n.nspname = $1 AND con.conrelid <> 0 AND con.conrelid NOT IN (SELECT "
    "oid FROM left_out) AND "
    "con.contype IN ('p', 'u', "
    "'c', 'f') AND NOT (con.contype = 'f' AND con.conparentid <> 0 AND EXISTS (SELECT 1 FROM "
    "pg_constraint pc WHERE pc.oid = con.conparentid AND pc.conrelid = con.conrelid))";

// The key's columns as attribute numbers (0 for an expression), named from the columns read.
// An index stands in its table's schema; a partition's index may be attached to its parent
// table's index (looked up only for an index that is attached). Materialized views' indexes
// come too.
constexpr const char* kPgIndexes =
    "SELECT ix.indrelid, i.relname, ix.indisunique, ix.indkey::text, pg_get_indexdef(i.oid), "
    "CASE WHEN i.relispartition THEN (SELECT pi.relname FROM pg_inherits inh JOIN pg_class pi ON "
    "pi.oid = inh.inhparent WHERE inh.inhrelid = i.oid) END FROM pg_index ix JOIN pg_class i ON "
    "i.oid = ix.indexrelid JOIN "
    "pg_namespace n ON n.oid = i.relnamespace WHERE n.nspname = $1 AND ix.indrelid NOT IN (SELECT "
    "oid FROM left_out) AND NOT ix.indisprimary AND "
    "NOT EXISTS (SELECT 1 FROM pg_constraint con WHERE con.conindid = i.oid AND con.contype IN "
    "('p', 'u', 'x'))";

// The definitions pg_views and pg_matviews show, with each view's oid for its columns and
// indexes.
constexpr const char* kPgViews =
    "SELECT n.nspname, c.relname, pg_catalog.pg_get_viewdef(c.oid), c.relkind = 'm', c.oid FROM "
    "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE "
    "n.nspname = $1 AND c.relkind IN ('v', 'm') ORDER BY 2";

// The owner is the column an OWNED BY (or serial) ties the sequence to. An identity column's
// sequence is the column's own and is compared with it.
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
    "d.refobjsubid WHERE s.sequence_schema = $1 AND NOT EXISTS (SELECT 1 FROM pg_depend di WHERE "
    "di.classid = 'pg_class'::regclass AND di.objid = c.oid AND di.deptype = 'i') ORDER BY "
    "s.sequence_name";

// Views and materialized views of any schema that read a relation of this one, with each
// column they read; a view's rule also depends on its own view, which is left out. Rules on
// tables come too, named, reading their own table as well.
constexpr const char* kViewUses =
    "SELECT DISTINCT vn.nspname, v.relname, v.relkind = 'm', t.relname, COALESCE(a.attname, ''), "
    "CASE WHEN v.relkind IN ('v', 'm') THEN '' ELSE r.rulename::text END FROM pg_depend d JOIN "
    "pg_rewrite r ON r.oid = d.objid JOIN pg_class v ON v.oid = r.ev_class JOIN pg_namespace vn "
    "ON vn.oid = v.relnamespace JOIN pg_class t ON t.oid = d.refobjid JOIN pg_namespace tn ON "
    "tn.oid = t.relnamespace LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = "
    "d.refobjsubid AND d.refobjsubid > 0 WHERE d.classid = 'pg_rewrite'::regclass AND "
    "d.refclassid = 'pg_class'::regclass AND d.deptype = 'n' AND tn.nspname = $1 AND "
    "((v.relkind IN ('v', 'm') AND v.oid <> t.oid) OR (v.relkind IN ('r', 'p') AND r.rulename "
    "<> '_RETURN'))";

constexpr const char* kEnums =
    "SELECT n.nspname, t.typname, e.enumlabel FROM pg_type t JOIN pg_namespace n ON n.oid = "
    "t.typnamespace JOIN pg_enum e ON e.enumtypid = t.oid WHERE t.typtype = 'e' AND n.nspname = "
    "$1 ORDER BY t.typname, e.enumsortorder";

// Each domain with each of its checks, one row a check (or one row without any).
constexpr const char* kPgDomains =
    "SELECT t.typname, pg_catalog.format_type(t.typbasetype, t.typtypmod), CASE WHEN "
    "t.typcollation <> b.typcollation THEN (SELECT pg_catalog.quote_ident(cn.nspname) || '.' || "
    "pg_catalog.quote_ident(co.collname) FROM pg_catalog.pg_collation co JOIN "
    "pg_catalog.pg_namespace cn ON cn.oid = co.collnamespace WHERE co.oid = t.typcollation) ELSE "
    "'' END, t.typnotnull, COALESCE(pg_catalog.pg_get_expr(t.typdefaultbin, 0), t.typdefault), "
    "con.conname, pg_catalog.pg_get_constraintdef(con.oid, true) FROM pg_catalog.pg_type t JOIN "
    "pg_catalog.pg_namespace n ON n.oid = t.typnamespace JOIN pg_catalog.pg_type b ON b.oid = "
    "t.typbasetype LEFT JOIN pg_catalog.pg_constraint con ON con.contypid = t.oid AND "
    "con.contype = 'c' WHERE t.typtype = 'd' AND n.nspname = $1 ORDER BY t.typname, con.conname";

std::string pg_identity(std::string_view code) {
  if (code == "a") return "ALWAYS";
  if (code == "d") return "BY DEFAULT";
  return "";
}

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

// A table of the schema while its rows are read, with the attribute numbers of its columns, so
// that keys and indexes, which the catalog lists by number, are named without the server
// looking every number up.
struct CapturedTable {
  SnapshotTable table;
  bool is_view = false;  // a view or materialized view: only its columns and indexes are kept
  std::vector<NumberedColumn> numbered;  // as read, until every column is in
  std::vector<std::int64_t> numbers;     // beside table.columns

  // Puts the columns in attribute order.
  void take_columns() {
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    table.columns.reserve(numbered.size());
    numbers.reserve(numbered.size());
    for (auto& n : numbered) {
      numbers.push_back(n.number);
      table.columns.push_back(std::move(n.column));
    }
    numbered = {};
  }

  // The columns of a printed list of numbers ("{2,1}", "2 1 0"), joined with ", " in the list's
  // order; a number of no live column (an expression's 0) is left out.
  std::string names(std::string_view list) const {
    std::string out;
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
  std::string names(const std::optional<std::string>& list) const {
    return names(std::string_view(list ? *list : std::string()));
  }
};

// The tables by oid; rows of one table tend to come together, so the last one found is
// looked at first.
class TablesByOid {
 public:
  CapturedTable& at(std::int64_t oid) {
    if (!last_ || last_oid_ != oid) {
      last_ = &tables_[oid];
      last_oid_ = oid;
    }
    return *last_;
  }
  CapturedTable* find(std::int64_t oid) {
    if (last_ && last_oid_ == oid) return last_;
    auto found = tables_.find(oid);
    if (found == tables_.end()) return nullptr;
    last_ = &found->second;
    last_oid_ = oid;
    return last_;
  }
  std::unordered_map<std::int64_t, CapturedTable>& all() { return tables_; }

 private:
  std::unordered_map<std::int64_t, CapturedTable> tables_;
  CapturedTable* last_ = nullptr;
  std::int64_t last_oid_ = 0;
};

template <class T>
void sort_by_name(std::vector<T>& list) {
  std::sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.name < b.name; });
}

// Whether the schema has more tables than `cap`: only then are some left out. Read, as every
// query, with only pg_catalog on the search path.
Result<bool> cap_cuts_tables(PGconn* conn, const std::vector<PgParam>& named, std::size_t cap) {
  const std::vector<PgParam> none;
  const PgStatement counting[] = {{"SET LOCAL search_path = pg_catalog", none},
                                  {kPgTableCount, named}};
  auto ran = pg_exec_pipelined(conn, counting);
  if (!ran) return fail(std::move(ran.error()));
  if ((*ran)[1].rows() != 1) return fail("no count of tables");
  PgRowReader r((*ran)[1], 0);
  const auto tables = r.integer(0);
  if (r.error) return fail(std::move(*r.error));
  return tables > static_cast<std::int64_t>(cap);
}

// The transaction just begun on `conn` made repeatable read, with its snapshot exported for
// helper sessions to read the same picture; nothing when the server refused (the transaction has
// then failed).
std::optional<std::string> export_snapshot(PGconn* conn) {
  const std::vector<PgParam> none;
  const PgStatement exporting[] = {{"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", none},
                                   {"SELECT pg_catalog.pg_export_snapshot()", none}};
  auto ran = pg_exec_pipelined(conn, exporting);
  if (!ran || (*ran)[1].rows() != 1) return std::nullopt;
  PgRowReader r((*ran)[1], 0);
  auto id = r.text(0);
  if (r.error || id.empty() || id.find_first_not_of("0123456789ABCDEFabcdef-") != std::string::npos)
    return std::nullopt;
  return id;
}

// A transaction on the helper session that reads the snapshot `id` exported; nothing when the
// server refused it (the helper is then left idle, unused).
std::optional<PgTransaction> join_snapshot(PGconn* helper, const std::string& id) {
  if (PQtransactionStatus(helper) != PQTRANS_IDLE) return std::nullopt;
  auto scope = PgTransaction::begin(helper);
  if (!scope) return std::nullopt;
  // The id is the server's own, of hexadecimal digits and dashes only (checked on export).
  if (!pg_exec_batch(helper, fmt::format("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ; SET "
                                         "TRANSACTION SNAPSHOT '{}'",
                                         id)))
    return std::nullopt;
  return std::move(*scope);
}

}  // namespace

Result<SchemaSnapshot> capture_pg(PGconn* conn, std::string_view db_type, std::string_view schema,
                                  std::size_t cap, std::span<PGconn* const> helpers) {
  auto scope = PgTransaction::begin(conn);
  if (!scope) return fail(std::move(scope.error()));
  std::vector<PgTransaction> helper_scopes;
  std::vector<PGconn*> sessions{conn};
  if (!helpers.empty() && !scope->in_savepoint()) {
    if (auto exported = export_snapshot(conn)) {
      for (auto* helper : helpers)
        if (auto joined = join_snapshot(helper, *exported)) {
          helper_scopes.push_back(std::move(*joined));
          sessions.push_back(helper);
        }
    } else {
      // The failed export ended the transaction: the capture runs on its own session.
      scope->undo();
      auto again = PgTransaction::begin(conn);
      if (!again) return fail(std::move(again.error()));
      scope.emplace(std::move(*again));
    }
  }

  SchemaSnapshot snapshot;
  snapshot.db_type = db_type;
  snapshot.schema = schema;
  TablesByOid tables;
  std::map<std::string, SnapshotEnum> enums;

  auto on_column = [&](PgRowReader& r) {
    auto& captured = tables.at(r.integer(0));
    if (captured.table.name.empty()) {
      captured.table.schema = schema;
      captured.table.name = r.text(1);
      captured.is_view = r.boolean(10);
    }
    auto& numbered = captured.numbered.emplace_back();
    numbered.number = r.integer(2);
    auto& column = numbered.column;
    column.name = r.text(3);
    column.data_type = r.text(4);
    column.nullable = r.boolean(5);
    column.default_value = r.optional_text(6);
    if (auto generated = r.optional_text(7)) {
      column.generated_expression = std::move(*generated);
      column.generated_kind = "STORED";
    }
    column.identity = pg_identity(r.text(8));
    column.collation = r.optional_text(9).value_or("");
  };

  auto on_table_without_columns = [&](PgRowReader& r) {
    auto& captured = tables.at(r.integer(0));
    captured.table.schema = schema;
    captured.table.name = r.text(1);
  };

  auto on_partition = [&](PgRowReader& r) {
    auto* captured = tables.find(r.integer(0));
    if (!captured) return;
    captured->table.partition_key = r.text(1);
    captured->table.partition_of = r.text(2);
    captured->table.partition_bound = r.text(3);
  };

  auto on_constraint = [&](PgRowReader& r) {
    auto* captured = tables.find(r.integer(0));
    const auto code = r.text(2);
    if (!captured || code.size() != 1) return;
    auto& table = captured->table;
    switch (code[0]) {
      case 'p':
        table.primary_key = csv_names(captured->names(r.optional_text(3)));
        break;
      case 'u':
        table.unique_constraints.push_back(
            {r.text(1), "unique", captured->names(r.optional_text(3)), r.boolean(14)});
        break;
      case 'c':
        table.check_constraints.push_back(
            {r.text(1), "check", r.optional_text(9).value_or(""), r.boolean(14)});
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
        fk.columns = csv_names(captured->names(r.optional_text(3)));
        if (auto elsewhere = r.optional_text(12)) {
          fk.ref_columns = csv_names(*elsewhere);
        } else if (auto* referenced = tables.find(r.integer(13))) {
          fk.ref_columns = csv_names(referenced->names(r.optional_text(4)));
        }
        fk.on_delete = action(r.optional_text(7));
        fk.on_update = action(r.optional_text(8));
        fk.deferrable = r.boolean(10);
        fk.initially_deferred = r.boolean(11);
        fk.inherited = r.boolean(14);
        table.foreign_keys.push_back(std::move(fk));
        break;
      }
      default:
        break;
    }
  };

  auto on_index = [&](PgRowReader& r) {
    auto* captured = tables.find(r.integer(0));
    if (!captured) return;
    captured->table.indexes.push_back(
        SnapshotIndex{r.text(1), csv_names(captured->names(r.optional_text(3))), r.boolean(2),
                      r.text(4), r.optional_text(5).value_or("")});
  };

  std::vector<std::int64_t> view_oids;  // beside snapshot.views
  auto on_view = [&](PgRowReader& r) {
    snapshot.views.push_back({r.text(0), r.text(1), r.text(2), r.boolean(3)});
    view_oids.push_back(r.integer(4));
  };
  std::map<std::string, SnapshotDomain> domains;
  auto on_domain = [&](PgRowReader& r) {
    auto name = r.text(0);
    auto& d = domains[name];
    if (d.name.empty()) {
      d.schema = schema;
      d.name = std::move(name);
      d.base_type = r.text(1);
      d.collation = r.text(2);
      d.not_null = r.boolean(3);
      d.default_value = r.optional_text(4);
    }
    if (auto check = r.optional_text(5))
      d.checks.push_back({std::move(*check), "check", r.optional_text(6).value_or("")});
  };
  auto on_sequence = [&](PgRowReader& r) {
    snapshot.sequences.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5),
                                  r.boolean(6), r.text(7), r.optional_text(8).value_or(""),
                                  r.optional_text(9).value_or("")});
  };
  auto on_view_use = [&](PgRowReader& r) {
    snapshot.view_uses.push_back(
        {r.text(0), r.text(1), r.boolean(2), r.text(3), r.text(4), r.text(5)});
  };
  auto on_enum_label = [&](PgRowReader& r) {
    auto name = r.text(1);
    auto& e = enums[name];
    if (e.name.empty()) {
      e.schema = r.text(0);
      e.name = std::move(name);
    }
    e.labels.push_back(r.text(2));
  };
  // How the server writes this schema in front of a name, to find it in another's texts.
  auto on_qualifier = [&](PgRowReader& r) { snapshot.qualifier = r.text(0); };
  std::int64_t tables_left_out = 0;
  auto on_left_out = [&](PgRowReader& r) { tables_left_out = r.integer(0); };

  // Every session's statements go in one round trip, each result read while the server runs the
  // next; with helper sessions the columns, the keys and the indexes are read at once, each on a
  // session of its own, all in one snapshot. The queries run with only pg_catalog on the search
  // path. The planner's costs for catalog joins over thousands of tables reach the JIT
  // threshold, and compiling the queries takes longer than running them. Parallel workers start
  // with empty catalog caches and spend more than they save; the helper sessions and a
  // comparison's two sides read at once instead. Time zone and date styles are fixed, so that a
  // partition's bound or a default prints alike whatever each session's own settings. The
  // columns' join and the hash of the tables left out are kept in memory.
  struct Step {
    std::string_view sql;
    std::string_view what;  // names the query in its error; empty: the error as it is
    std::function<void(PgRowReader&)> on_row;
    bool of_kept = false;  // leaves out the tables the cap cuts
    // The session it runs on: 0 its own, 1 and 2 the helpers' (with fewer helpers, the last
    // session there is). Settings run on every session. The columns, the longest query, have
    // their session to themselves; the count goes beside the keys.
    std::size_t lane = 0;
  };
  const std::vector<PgParam> none;
  const std::vector<PgParam> named{std::string(schema)};
  auto cut = cap_cuts_tables(conn, named, cap);
  if (!cut) return fail(fmt::format("columns query failed: {}", cut.error()));
  const std::vector<PgParam> named_kept =
      *cut ? std::vector<PgParam>{std::string(schema), std::to_string(cap)} : named;
  const std::string_view prefix = *cut ? kPgLeftOut : kPgNoneLeftOut;
  const std::string left_out = std::string(prefix) + "SELECT count(*) FROM left_out";
  const std::string columns = std::string(prefix) + kPgColumns;
  const std::string constraints = std::string(prefix) + kPgConstraints;
  const std::string indexes = std::string(prefix) + kPgIndexes;
  std::vector<Step> steps = {
      {"SET LOCAL search_path = pg_catalog", {}, {}},
      {"SET LOCAL jit = off", {}, {}},
      {"SET LOCAL max_parallel_workers_per_gather = 0", {}, {}},
      {"SET LOCAL TimeZone = 'UTC'", {}, {}},
      {"SET LOCAL DateStyle = 'ISO, YMD'", {}, {}},
      {"SET LOCAL IntervalStyle = 'postgres'", {}, {}},
      {"SET LOCAL work_mem = '64MB'", {}, {}},
      {columns, "columns", on_column, true},
      {kPgTablesWithoutColumns, "columns", on_table_without_columns},
      {kPgPartitions, "partitions", on_partition, false, 1},
      {constraints, "constraints", on_constraint, true, 1},
      {indexes, "indexes", on_index, true, 2},
      {kPgViews, "views", on_view, false, 2},
      {kSequences, "sequences", on_sequence, false, 2},
      {kViewUses, "views", on_view_use, false, 2},
      {kEnums, "enums", on_enum_label, false, 2},
      {kPgDomains, "domains", on_domain, false, 2},
      {"SELECT pg_catalog.quote_ident($1)", {}, on_qualifier, false, 2},
  };
  if (*cut) steps.push_back({left_out, "columns", on_left_out, true, 1});
  std::vector<PgStatement> statements;
  std::vector<std::vector<std::size_t>> lanes(sessions.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    statements.push_back({step.sql, step.of_kept ? named_kept : step.on_row ? named : none});
    if (!step.on_row)
      for (auto& lane : lanes) lane.push_back(i);
    else
      lanes[std::min(step.lane, lanes.size() - 1)].push_back(i);
  }

  std::optional<std::string> row_error;  // a cell that could not be read, with its query named
  auto ran = pg_exec_spread_each(
      sessions, statements, lanes, [&](std::size_t index, PgResult result) -> Result<void> {
        const auto& step = steps[index];
        if (!step.on_row) return {};
        for (int row = 0; row < result.rows(); ++row) {
          PgRowReader r(result, row);
          step.on_row(r);
          if (r.error)
            row_error = step.what.empty() ? *r.error
                                          : fmt::format("{} query failed: {}", step.what, *r.error);
          if (row_error) return fail(*row_error);
        }
        // The columns come before everything that names them by number.
        if (step.sql == columns)
          for (auto& [oid, captured] : tables.all()) captured.take_columns();
        return {};
      });
  if (!ran) {
    if (row_error) return fail(std::move(*row_error));
    const auto& what = steps[ran.error().row].what;
    if (what.empty()) return fail(std::move(ran.error().message));
    return fail(fmt::format("{} query failed: {}", what, ran.error().message));
  }
  if (snapshot.qualifier.empty()) return fail("quote_ident gave nothing");

  std::vector<CapturedTable*> in_order;
  in_order.reserve(tables.all().size());
  for (std::size_t i = 0; i < snapshot.views.size(); ++i)
    if (auto* captured = tables.find(view_oids[i])) {
      snapshot.views[i].columns = std::move(captured->table.columns);
      snapshot.views[i].indexes = std::move(captured->table.indexes);
      sort_by_name(snapshot.views[i].indexes);
    }
  for (auto& [oid, captured] : tables.all())
    if (!captured.is_view) in_order.push_back(&captured);
  std::sort(in_order.begin(), in_order.end(),
            [](const auto* a, const auto* b) { return a->table.name < b->table.name; });
  snapshot.tables.reserve(in_order.size());
  for (auto* captured : in_order) {
    auto& table = captured->table;
    sort_by_name(table.unique_constraints);
    sort_by_name(table.check_constraints);
    sort_by_name(table.foreign_keys);
    sort_by_name(table.indexes);
    snapshot.tables.push_back(std::move(table));
  }
  for (auto& [name, e] : enums) snapshot.enums.push_back(std::move(e));
  for (auto& [name, d] : domains) snapshot.domains.push_back(std::move(d));
  apply_snapshot_cap(snapshot, cap, static_cast<std::size_t>(tables_left_out));
  return snapshot;
}

}  // namespace marovent::db::schema_diff
