#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema/compare/snapshot.hpp"
#include "db/schema/compare/sync_sql.hpp"

namespace marovent::db::schema_diff {

// The target's views that stand in the way of a change to one of its columns: every view that
// reads the column and every view that reads one of those, each to be dropped before the
// change and made again after it from its definition in the target snapshot.
struct DependentViews {
  std::vector<const SnapshotView*> in_creation_order;  // a view after the views it reads
  // Why they cannot all be made again here ("" when they can): a view of another schema, one
  // the snapshot left out, or a rule. A materialized view is made again with its indexes.
  std::string blocker;
};

// `column` of `table`, or (nullopt) any of its columns: a view made again.
DependentViews dependent_views(const SchemaSnapshot& target, std::string_view table,
                               std::optional<std::string_view> column);

// The statements of a change with the views in its way dropped before it and made again after
// it (a materialized view with its indexes).
std::vector<std::string> with_views_made_again(Dialect dialect, const SchemaSnapshot& target,
                                               const DependentViews& views,
                                               std::vector<std::string> change);

}  // namespace marovent::db::schema_diff
