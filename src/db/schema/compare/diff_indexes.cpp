/*
 * Compares the indexes of one owner, a table or a materialized view, and reports what has to be
 * made, dropped or rebuilt. diff_indexes pairs them by name and puts ordinary ones straight into
 * out.items. A pair with a parent index on either side goes to partition_index_delta, which fills
 * out.partitions and out.partition_attachments instead. append_waiting later places the first list
 * before the second, so an index exists by the time it is attached.
 */
#include <utility>

#include "db/schema/compare/diff.hpp"
#include "db/schema/compare/mysql_table_diff.hpp"

namespace marovent::db::schema_diff {
namespace {

constexpr std::string_view kIndexParentNote =
    "PostgreSQL cannot detach an index from its parent table's index: drop the parent's index "
    "(or detach the partition) and compare again";

// The parent index is not compared here: partition_index_delta looks at it separately, as a new
// parent alone does not call for a rebuild.
bool same_index(const SnapshotIndex& a, const SnapshotIndex& b) {
  return a.columns == b.columns && a.unique == b.unique &&
         trim_blank(a.definition) == trim_blank(b.definition);
}

DiffDetailLine columns_line(const SnapshotIndex* s, const SnapshotIndex* t) {
  return detail_line("columns", t ? joined(t->columns) : "", s ? joined(s->columns) : "");
}

// An index of a partition that is, or is to be, attached to its parent table's index. Its
// statements wait until every parent's index is made (or dropped with its attached indexes,
// hence IF EXISTS); attaching it waits until its table is a partition.
void partition_index_delta(DiffItems& out, Dialect dialect, std::string_view schema,
                           std::string_view qt, const std::string& item_name,
                           const SnapshotIndex* s, const SnapshotIndex* t) {
  // Reads s without a check, so it may be called only where the source has the index; t may be
  // null and then shows as "".
  auto attach = [&] {
    // A table attached here has its matching indexes attached with it; the statement is then
    // one more that changes nothing.
    out.partition_attachments.push_back(
        item("index", item_name, "changed",
             {detail_line("attached to", t ? t->parent_index : "", s->parent_index)},
             {sql(Sql::index_attached, qualified(dialect, schema, s->parent_index),
                  qualified(dialect, schema, s->name))},
             false));
  };
  // At least one of s and t must be set; as they were paired by name, either gives the same one.
  const std::string name = qualified(dialect, schema, s ? s->name : t->name);
  if (s && !t) {
    out.partitions.push_back(
        item("index", item_name, "added", {}, {index_added_sql(dialect, qt, *s)}, false));
    if (!s->parent_index.empty()) attach();
    return;
  }
  if (!s) {
    out.partitions.push_back(
        item("index", item_name, "removed", {}, {sql(Sql::index_removed_if_exists, name)}, true));
    return;
  }
  if (!same_index(*s, *t)) {
    std::vector<DiffDetailLine> detail{columns_line(s, t)};
    // The columns line is there in any case, so an index changed only in its definition shows the
    // same columns as old and new, with the definition line telling what differs.
    if (trim_blank(s->definition) != trim_blank(t->definition))
      detail.push_back(detail_line("definition", t->definition, s->definition));
    out.partitions.push_back(
        item("index", item_name, "changed", std::move(detail),
             {sql(Sql::index_removed_if_exists, name), index_added_sql(dialect, qt, *s)}, true));
    // The index made anew is not attached to anything, so it is attached again even where both
    // sides name the same parent.
    if (!s->parent_index.empty()) attach();
    return;
  }
  if (s->parent_index == t->parent_index) return;
  // From here the index itself is equal and only its parent differs. From "" to "a_idx" an
  // attachment is enough; from "a_idx" to "b_idx" or to "" there is no statement, only the note.
  if (t->parent_index.empty()) {
    attach();
    return;
  }
  out.partitions.push_back(item("index", item_name, "changed",
                                {detail_line("attached to", t->parent_index, s->parent_index),
                                 detail_line("note", "", std::string(kIndexParentNote))},
                                {}, true));
}

}  // namespace

// qt is the quoted name that goes into the statements, owner the plain one that goes into the item
// names; diff_views passes a materialized view's names in the same way.
void diff_indexes(DiffItems& out, Dialect dialect, std::string_view schema, std::string_view qt,
                  std::string_view owner, const std::vector<SnapshotIndex>& source,
                  const std::vector<SnapshotIndex>& target) {
  auto& items = out.items;
  for (const auto& [name, pair] : merge_by_name(source, target)) {
    const auto [s, t] = pair;
    const std::string item_name = sql(Sql::item_name, owner, name);
    // One side with a parent is enough: an index attached only in the target could otherwise pass
    // same_index and its difference would go unreported.
    if ((s && !s->parent_index.empty()) || (t && !t->parent_index.empty())) {
      partition_index_delta(out, dialect, schema, qt, item_name, s, t);
    } else if (s && t) {
      if (same_index(*s, *t)) continue;
      if (dialect == Dialect::MySql)
        if (auto in_place = mysql_index_use_change(qt, item_name, *s, *t)) {
          items.push_back(std::move(*in_place));
          continue;
        }
      std::vector<DiffDetailLine> detail{columns_line(s, t)};
      if (trim_blank(s->definition) != trim_blank(t->definition))
        detail.push_back(detail_line("definition", t->definition, s->definition));
      items.push_back(
          item("index", item_name, "changed", std::move(detail),
               {drop_index_sql(dialect, schema, qt, name) + " " + index_added_sql(dialect, qt, *s)},
               true));
    } else if (s) {
      items.push_back(
          item("index", item_name, "added", {}, {index_added_sql(dialect, qt, *s)}, false));
    } else {
      items.push_back(item("index", item_name, "removed", {},
                           {drop_index_sql(dialect, schema, qt, name)}, true));
    }
  }
}

}  // namespace marovent::db::schema_diff
