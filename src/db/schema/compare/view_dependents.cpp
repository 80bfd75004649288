/*
 * Finds the views that block a change to a table or column and wraps the change in statements that
 * drop and recreate them. dependent_views follows the snapshot's view uses outward from the table,
 * then sorts the views found so that each follows those it reads. with_views_made_again drops them
 * in reverse and creates them in order. Callers must look at `blocker` first: a blocked result has
 * an empty list, just like a change with no views in its way. The result points into the target
 * snapshot, which must outlive it.
 */
#include "db/schema/compare/view_dependents.hpp"

#include "db/schema/compare/diff.hpp"

#include <fmt/format.h>

#include <map>
#include <set>
#include <utility>

namespace marovent::db::schema_diff {
namespace {

using ViewKey = std::pair<std::string_view, std::string_view>;  // schema, name

// A view after every view of the set that it reads.
void place(const ViewKey& view, const std::map<ViewKey, std::set<ViewKey>>& reads,
           std::set<ViewKey>& placed, std::vector<ViewKey>& order) {
  // Marked before the recursion, so a view reached by two paths is placed once and a circle of
  // reads would still end.
  if (!placed.insert(view).second) return;
  if (auto found = reads.find(view); found != reads.end())
    for (const auto& read : found->second) place(read, reads, placed, order);
  // Pushed after the views it reads: if c reads b and b reads a, starting at c gives a, b, c.
  order.push_back(view);
}

}  // namespace

DependentViews dependent_views(const SchemaSnapshot& target, std::string_view table,
                               std::optional<std::string_view> column) {
  std::set<ViewKey> found;
  std::map<ViewKey, std::set<ViewKey>> reads;  // a view of the set: the views of the set it reads
  std::vector<ViewKey> pending;
  std::string rule;  // a rule in the way, which the comparison cannot make again
  auto reach = [&](const ViewUse& use) {
    if (!use.rule.empty()) {
      rule = fmt::format("Used by rule {} on {}.{}", use.rule, use.view_schema, use.view_name);
      return;
    }
    const ViewKey key{use.view_schema, use.view_name};
    // A view is queued only when first found, so the walk ends even if it is used through several
    // columns.
    if (found.insert(key).second) pending.push_back(key);
  };
  for (const auto& use : target.view_uses)
    if (use.relation == table && (!column || use.column == *column)) reach(use);
  // Views read one another only within the captured schema as far as the snapshot knows.
  while (!pending.empty()) {
    const ViewKey view = pending.back();
    pending.pop_back();
    // A use names its relation without a schema, so another schema's view could be confused with a
    // relation of the same name here.
    if (view.first != target.schema) continue;
    for (const auto& use : target.view_uses)
      if (use.relation == view.second) {
        reach(use);
        // Keyed by the reader, as place() needs it. Any column counts here, since the whole view
        // will be dropped.
        reads[{use.view_schema, use.view_name}].insert(view);
      }
  }

  DependentViews out;
  if (!rule.empty()) return {{}, std::move(rule)};
  std::map<std::string_view, const SnapshotView*> views;
  for (const auto& v : target.views) views[v.name] = &v;
  std::set<ViewKey> placed;
  std::vector<ViewKey> order;
  for (const auto& view : found) place(view, reads, placed, order);
  for (const auto& [schema, name] : order) {
    auto snapshot_view = views.find(name);
    if (schema != target.schema)
      out.blocker = fmt::format("Used by view {}.{} of another schema", schema, name);
    else if (snapshot_view == views.end())
      out.blocker = fmt::format("Used by view {}, which the snapshot left out", name);
    // Returns an empty list rather than the views gathered so far, so no caller gets half of them.
    if (!out.blocker.empty()) return {{}, std::move(out.blocker)};
    out.in_creation_order.push_back(snapshot_view->second);
  }
  return out;
}

std::vector<std::string> with_views_made_again(Dialect dialect, const SchemaSnapshot& target,
                                               const DependentViews& views,
                                               std::vector<std::string> change) {
  std::vector<std::string> around;
  auto kind = [](const SnapshotView* v) { return v->materialized ? "MATERIALIZED " : ""; };
  // Readers go before what they read: for a, then b reading a, the result is drop b, drop a, the
  // change, create a, create b.
  for (auto v = views.in_creation_order.rbegin(); v != views.in_creation_order.rend(); ++v)
    around.push_back(
        sql(Sql::view_removed, kind(*v), qualified(dialect, target.schema, (*v)->name)));
  around.insert(around.end(), change.begin(), change.end());
  for (const auto* v : views.in_creation_order) {
    const std::string qv = qualified(dialect, target.schema, v->name);
    around.push_back(sql(Sql::view_added, kind(v), qv, without_trailing_semicolons(v->definition)));
    for (const auto& index : v->indexes) around.push_back(index_added_sql(dialect, qv, index));
  }
  return around;
}

}  // namespace marovent::db::schema_diff
