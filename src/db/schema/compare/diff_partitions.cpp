/*
 * Handles what is particular to PostgreSQL partitions when tables are compared.
 * partition_own_parts cuts a pair of partitions down to what their parents do not account for, and
 * diff_tables hands the result to diff_table. added_partition_sql writes the statement with which
 * added_table makes a new partition. diff_partitioning reports a changed partition key or
 * membership, and its attachments wait in out.partition_attachments until new partitions have been
 * made.
 */
#include <optional>
#include <utility>

#include "db/schema/compare/diff.hpp"

namespace marovent::db::schema_diff {
namespace {

// The functions here take no dialect and quote names as PostgreSQL does; added_table checks the
// dialect before it asks for a partition's statement.
constexpr Dialect kPg = Dialect::Postgres;
constexpr std::string_view kPartitioningNote =
    "PostgreSQL cannot change how a table is partitioned: create the table anew as the source "
    "has it, move its rows into it, and drop this one";

// "payments FOR VALUES FROM (…) TO (…)", or "" for a table that is not a partition.
std::string membership(const SnapshotTable& t) {
  // The bound is part of the text, so a partition that keeps its parent but gets another bound
  // counts as changed: it is detached and attached again.
  return t.partition_of.empty() ? "" : t.partition_of + " " + t.partition_bound;
}

constexpr std::string_view kParentNote =
    "The target's parent table is not partitioned as the source's is: partition it first, then "
    "compare again";

// Whether the target's table `parent` is partitioned, so that a table can be attached to it.
bool parent_partitioned(const SchemaSnapshot& target, std::string_view parent) {
  // A parent that the target does not have counts as not partitioned.
  for (const auto& t : target.tables)
    if (t.name == parent) return !t.partition_key.empty();
  return false;
}

bool same_column(const SnapshotColumn& a, const SnapshotColumn& b) {
  return a.data_type == b.data_type && a.nullable == b.nullable &&
         a.default_value == b.default_value && a.generated_expression == b.generated_expression &&
         a.identity == b.identity && a.collation == b.collation;
}

// The pointer leads into t.columns, so it holds only while that table lives and its list is
// unchanged.
const SnapshotColumn* column_of(const SnapshotTable& t, std::string_view name) {
  for (const auto& c : t.columns)
    if (c.name == name) return &c;
  return nullptr;
}

// Whether the column is on each side of the partition as on the same side of its parent (or
// absent from both).
bool as_in_parent(std::string_view name, const SnapshotTable& s, const SnapshotTable& t,
                  const SnapshotTable& sp, const SnapshotTable& tp) {
  auto matches = [&](const SnapshotTable& part, const SnapshotTable& parent) {
    const auto* c = column_of(part, name);
    const auto* p = column_of(parent, name);
    // A column found in only one of the two tables does not match, whatever its type.
    return c && p ? same_column(*c, *p) : !c && !p;
  };
  // A column new in both the source's partition and its parent matches on both sides and is left
  // to the parent's item. One whose default differs from the parent's in the target alone fails
  // there, and so stays to be compared.
  return matches(s, sp) && matches(t, tp);
}

template <class T>
void drop_inherited(std::vector<T>& list) {
  std::erase_if(list, [](const T& x) { return x.inherited; });
}

}  // namespace

// Gives nothing unless both sides are partitions of the same parent and both snapshots' parents
// are at hand; diff_tables then compares the tables whole. The test for an empty partition_of is
// needed because two plain tables would have equal ones.
std::optional<std::pair<SnapshotTable, SnapshotTable>> partition_own_parts(
    const SnapshotTable& s, const SnapshotTable& t, const SnapshotTable* source_parent,
    const SnapshotTable* target_parent) {
  if (s.partition_of.empty() || s.partition_of != t.partition_of || !source_parent ||
      !target_parent)
    return std::nullopt;
  std::pair<SnapshotTable, SnapshotTable> own{s, t};
  for (auto* side : {&own.first, &own.second}) {
    // The test reads s and t, not the copies being trimmed, so both copies lose the same columns
    // and no column looks added or removed because of the trimming.
    std::erase_if(side->columns, [&](const SnapshotColumn& c) {
      return as_in_parent(c.name, s, t, *source_parent, *target_parent);
    });
    drop_inherited(side->unique_constraints);
    drop_inherited(side->check_constraints);
    drop_inherited(side->foreign_keys);
  }
  return own;
}

// An empty result tells added_table to write the table out with its columns. A partition that is
// itself partitioned gets its key too, as in " PARTITION BY RANGE (day)".
std::string added_partition_sql(std::string_view schema, const SnapshotTable& t) {
  if (t.partition_of.empty()) return "";
  return sql(Sql::partition_added, qualified(kPg, schema, t.name),
             qualified(kPg, schema, t.partition_of), t.partition_bound,
             t.partition_key.empty() ? "" : " PARTITION BY " + t.partition_key);
}

void diff_partitioning(DiffItems& out, const SchemaSnapshot& target, const SnapshotTable& s,
                       const SnapshotTable& t) {
  const std::string_view schema = target.schema;
  // There is no return after this item: the membership is compared as well, so one table can get
  // both.
  if (s.partition_key != t.partition_key)
    out.items.push_back(item("table", s.name, "changed",
                             {detail_line("partitioned by", t.partition_key, s.partition_key),
                              detail_line("note", "", std::string(kPartitioningNote))},
                             {}, true));
  const std::string now = membership(t);
  const std::string wanted = membership(s);
  if (now == wanted) return;
  const std::string qt = qualified(kPg, schema, s.name);
  // Attaching would fail here, so the function returns before it writes the detachment, which
  // would otherwise leave the table without any parent.
  if (!s.partition_of.empty() && !parent_partitioned(target, s.partition_of)) {
    out.items.push_back(item("table", s.name, "changed",
                             {detail_line("partition of", now, wanted),
                              detail_line("note", "", std::string(kParentNote))},
                             {}, true));
    return;
  }
  // A table can belong to only one parent, so it is detached first. Moving from a to b gives two
  // statements, joining b only the second, and leaving a only the first.
  std::vector<std::string> statements;
  if (!t.partition_of.empty())
    statements.push_back(sql(Sql::partition_detached, qualified(kPg, schema, t.partition_of), qt));
  if (!s.partition_of.empty())
    statements.push_back(sql(Sql::partition_attached, qualified(kPg, schema, s.partition_of), qt,
                             s.partition_bound));
  // Attaching adds; detaching takes the table's rows out of its parent.
  out.partition_attachments.push_back(item("table", s.name, "changed",
                                           {detail_line("partition of", now, wanted)},
                                           std::move(statements), !t.partition_of.empty()));
}

}  // namespace marovent::db::schema_diff
