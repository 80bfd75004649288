#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/schema/compare/snapshot.hpp"
#include "db/schema/compare/sync_sql.hpp"
#include "models/diff_report.hpp"

namespace marovent::db::schema_diff {

// The items of one comparison as they are made. Some wait in lists of their own and follow
// every other table item, in this order, so that each statement finds what it needs: foreign
// keys after the tables they reference, whatever their names; a sequence's owner after the
// column is made; the views the report adds or changes, which read what the table items made,
// and then the views it removes, each after the type changes that drop and make it again and
// before what it reads goes; a column's removal after every key, constraint, index and view
// that used it is gone, so that none goes with the column and is then dropped again; a table's
// removal after the keys of kept tables that reference it; a sequence's removal after the
// tables and columns whose defaults draw from it; a domain's removal, and then an enum type's,
// after every column and view that used it.
struct DiffItems {
  std::vector<DiffItem> items;
  // PostgreSQL, once every other table and index is made: the partitions the report adds, each
  // after its parent (the server gives each its parent's keys and indexes), and the indexes of
  // partitions that are or are to be attached to their parent table's index; then the tables
  // made partitions and the indexes attached.
  std::vector<DiffItem> partitions;
  std::vector<DiffItem> partition_attachments;
  std::vector<DiffItem> foreign_keys;
  std::vector<DiffItem> sequence_owners;
  std::vector<DiffItem> views;
  std::vector<DiffItem> view_removals;
  std::vector<DiffItem> column_removals;
  std::vector<DiffItem> table_removals;
  std::vector<DiffItem> sequence_removals;
  std::vector<DiffItem> domain_removals;
  std::vector<DiffItem> enum_removals;

  // Moves the waiting items behind the others, once every table item is made.
  void append_waiting();
};

// The difference from target (the current state) to source (the wanted state): enum types,
// domains, sequences, tables, views, each kind walked in name order; every statement is meant for
// the target. Pure: it reads the two snapshots and cannot fail.
DiffReport diff_snapshots(const SchemaSnapshot& source, const SchemaSnapshot& target);

// PostgreSQL domains: an added one made with its checks, a removed one dropped once nothing
// uses it, and each differing property of a kept one an item of its own.
void diff_domains(DiffItems& out, Dialect dialect, std::string_view schema,
                  const SchemaSnapshot& source, const SchemaSnapshot& target);

// The items of one table present on both sides: columns, primary key, unique and check
// constraints, foreign keys, indexes. The target snapshot names the schema and holds the views
// a column's type change drops and makes again.
void diff_table(DiffItems& out, Dialect dialect, const SchemaSnapshot& target_snapshot,
                const SnapshotTable& source, const SnapshotTable& target);

// The indexes of one table or materialized view (`owner`, {qt}) present on both sides. Those
// of partitions that are attached to their parent table's index wait in `partitions`,
// their attaching in partition_attachments.
void diff_indexes(DiffItems& out, Dialect dialect, std::string_view schema, std::string_view qt,
                  std::string_view owner, const std::vector<SnapshotIndex>& source,
                  const std::vector<SnapshotIndex>& target);

// PostgreSQL: how a table present on both sides is partitioned and which table it is a
// partition of.
void diff_partitioning(DiffItems& out, const SchemaSnapshot& target_snapshot,
                       const SnapshotTable& source, const SnapshotTable& target);
// A partition on both sides, of one parent that both sides have, without what comes to it from
// that parent as the parent has it on each side (columns alike, inherited keys and checks): the
// parent's statements reach its partitions, and the partition's own would be refused. None for
// any other table.
std::optional<std::pair<SnapshotTable, SnapshotTable>> partition_own_parts(
    const SnapshotTable& source, const SnapshotTable& target, const SnapshotTable* source_parent,
    const SnapshotTable* target_parent);
// The statement that makes an added partition of its parent table, or "" for a table that is
// not a partition. The server gives it the parent's columns, keys, checks and indexes.
std::string added_partition_sql(std::string_view schema, const SnapshotTable& table);

// At most one item for a unique ("UNIQUE") or check ("CHECK") constraint, either side absent.
void push_constraint_delta(std::vector<DiffItem>& items, Dialect dialect, std::string_view table,
                           std::string_view qt, std::string_view kind,
                           const SnapshotConstraint* source, const SnapshotConstraint* target);

// "true" or "false", as detail lines write a flag.
std::string flag_text(bool value);
// The value of the table's option of that name, "" when it has none.
std::string option_value(const SnapshotTable& table, std::string_view name);
// "AS (expression) VIRTUAL|STORED" for a computed column, "" for any other.
std::string generated_text(const SnapshotColumn& column);

// Shared by the two walks.
std::string column_definition(Dialect dialect, const SnapshotColumn& column);
std::string unique_columns(Dialect dialect, std::string_view definition);
std::string check_added_sql(Dialect dialect, std::string_view qt, const SnapshotConstraint& c);
std::string index_added_sql(Dialect dialect, std::string_view qt, const SnapshotIndex& index);
// Every object of one kind by name, in byte order: (source, target), either absent. On one
// side a later object of a name replaces an earlier one.
template <class T>
auto merge_by_name(const std::vector<T>& source, const std::vector<T>& target);
// The same for a snapshot's top-level objects of one kind. Past the cap's cut of one side, an
// object only the other side holds may well be there too: it is left out rather than reported
// as added or removed (the report says it was truncated).
template <class T>
auto merge_kept_by_name(const std::vector<T>& source, const std::vector<T>& target, bool source_cut,
                        bool target_cut);

}  // namespace marovent::db::schema_diff

#include <map>
#include <string>
#include <utility>

namespace marovent::db::schema_diff {

template <class T>
auto merge_by_name(const std::vector<T>& source, const std::vector<T>& target) {
  std::map<std::string_view, std::pair<const T*, const T*>> merged;
  for (const auto& s : source) merged[s.name].first = &s;
  for (const auto& t : target) merged[t.name].second = &t;
  return merged;
}

template <class T>
auto merge_kept_by_name(const std::vector<T>& source, const std::vector<T>& target, bool source_cut,
                        bool target_cut) {
  auto merged = merge_by_name(source, target);
  std::erase_if(merged, [&](const auto& entry) {
    const auto [s, t] = entry.second;
    return (s && !t && target_cut) || (!s && t && source_cut);
  });
  return merged;
}

}  // namespace marovent::db::schema_diff
