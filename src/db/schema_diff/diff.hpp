#pragma once

#include <string_view>
#include <vector>

#include "db/schema_diff/snapshot.hpp"
#include "db/schema_diff/sync_sql.hpp"
#include "models/diff_report.hpp"

namespace marovent::db::schema_diff {

// The items of one comparison as they are made. Items that add foreign keys wait in a list of
// their own and follow every other table item, so that each key is added after the tables it
// references, whatever their names.
struct DiffItems {
  std::vector<DiffItem> items;
  std::vector<DiffItem> foreign_keys;
};

// The difference from target (the current state) to source (the wanted state): enum types,
// sequences, tables, views, each kind walked in name order; every statement is meant for the
// target. Pure: it reads the two snapshots and cannot fail.
DiffReport diff_snapshots(const SchemaSnapshot& source, const SchemaSnapshot& target);

// The items of one table present on both sides: columns, primary key, unique and check
// constraints, foreign keys, indexes.
void diff_table(DiffItems& out, Dialect dialect, std::string_view target_schema,
                const SnapshotTable& source, const SnapshotTable& target);

// At most one item for a unique ("UNIQUE") or check ("CHECK") constraint, either side absent.
void push_constraint_delta(std::vector<DiffItem>& items, Dialect dialect, std::string_view table,
                           std::string_view qt, std::string_view kind,
                           const SnapshotConstraint* source, const SnapshotConstraint* target);

// Shared by the two walks.
std::string column_definition(Dialect dialect, const SnapshotColumn& column);
std::string unique_columns(Dialect dialect, std::string_view definition);
std::string check_added_sql(Dialect dialect, std::string_view qt, const SnapshotConstraint& c);
std::string index_added_sql(Dialect dialect, std::string_view qt, const SnapshotIndex& index);
// Every object of one kind by name, in byte order: (source, target), either absent. On one
// side a later object of a name replaces an earlier one.
template <class T>
auto merge_by_name(const std::vector<T>& source, const std::vector<T>& target);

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

}  // namespace marovent::db::schema_diff
