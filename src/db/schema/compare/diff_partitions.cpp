#include <utility>

#include "db/schema/compare/diff.hpp"

namespace marovent::db::schema_diff {
namespace {

constexpr Dialect kPg = Dialect::Postgres;
constexpr std::string_view kPartitioningNote =
    "PostgreSQL cannot change how a table is partitioned: create the table anew as the source "
    "has it, move its rows into it, and drop this one";

// "payments FOR VALUES FROM (…) TO (…)", or "" for a table that is not a partition.
std::string membership(const SnapshotTable& t) {
  return t.partition_of.empty() ? "" : t.partition_of + " " + t.partition_bound;
}

constexpr std::string_view kParentNote =
    "The target's parent table is not partitioned as the source's is: partition it first, then "
    "compare again";

// Whether the target's table `parent` is partitioned, so that a table can be attached to it.
bool parent_partitioned(const SchemaSnapshot& target, std::string_view parent) {
  for (const auto& t : target.tables)
    if (t.name == parent) return !t.partition_key.empty();
  return false;
}

}  // namespace

std::string added_partition_sql(std::string_view schema, const SnapshotTable& t) {
  if (t.partition_of.empty()) return "";
  return sql(Sql::partition_added, qualified(kPg, schema, t.name),
             qualified(kPg, schema, t.partition_of), t.partition_bound,
             t.partition_key.empty() ? "" : " PARTITION BY " + t.partition_key);
}

void diff_partitioning(DiffItems& out, const SchemaSnapshot& target, const SnapshotTable& s,
                       const SnapshotTable& t) {
  const std::string_view schema = target.schema;
  if (s.partition_key != t.partition_key)
    out.items.push_back(item("table", s.name, "changed",
                             {detail_line("partitioned by", t.partition_key, s.partition_key),
                              detail_line("note", "", std::string(kPartitioningNote))},
                             {}, true));
  const std::string now = membership(t);
  const std::string wanted = membership(s);
  if (now == wanted) return;
  const std::string qt = qualified(kPg, schema, s.name);
  if (!s.partition_of.empty() && !parent_partitioned(target, s.partition_of)) {
    out.items.push_back(item("table", s.name, "changed",
                             {detail_line("partition of", now, wanted),
                              detail_line("note", "", std::string(kParentNote))},
                             {}, true));
    return;
  }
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
