#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "db/schema/compare/diff.hpp"
#include "db/schema/compare/mysql_table_diff.hpp"
#include "db/schema/compare/report_scope.hpp"
#include "db/schema/compare/view_dependents.hpp"
#include "util/sql/split.hpp"

namespace marovent::db::schema_diff {
namespace {

std::string labels_literals(const std::vector<std::string>& labels) {
  std::string out;
  for (const auto& l : labels) {
    if (!out.empty()) out += ", ";
    out += string_literal(l);
  }
  return out;
}

constexpr std::string_view kEnumLabelsNote =
    "PostgreSQL cannot remove or reorder an enum type's labels: create a type with the source's "
    "labels, move the columns to it (changing the values the target's labels left out), and "
    "drop this one";

bool has_label(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Every element of `part` stands in `whole`, in the same order.
bool is_subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const auto& p : part) {
    at = std::find(at, whole.end(), p);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

// Which of a set of objects refer to each one of the set: the keys of other removed tables
// that reference a table, the removed views that read a view.
using Referrers = std::map<std::string_view, std::set<std::string_view>>;

void place_after_referrers(std::string_view name, const Referrers& referrers,
                           std::set<std::string_view>& placed,
                           std::vector<std::string_view>& order) {
  if (!placed.insert(name).second) return;
  if (auto found = referrers.find(name); found != referrers.end())
    for (const auto referrer : found->second)
      place_after_referrers(referrer, referrers, placed, order);
  order.push_back(name);
}

// The names (in name order) so that each comes after every name of the set that refers to it,
// as a drop of each then finds nothing left that needs it; round a cycle, from where the walk
// enters it.
std::vector<std::string_view> referrers_first(const std::vector<std::string_view>& names,
                                              const Referrers& referrers) {
  std::set<std::string_view> placed;
  std::vector<std::string_view> order;
  for (const auto name : names) place_after_referrers(name, referrers, placed, order);
  return order;
}

void diff_enums(DiffItems& out, Dialect dialect, std::string_view schema,
                const SchemaSnapshot& source, const SchemaSnapshot& target) {
  auto& items = out.items;
  const std::string qs = quote(dialect, schema);
  for (const auto& [name, pair] :
       merge_kept_by_name(source.enums, target.enums, source.cut.enums, target.cut.enums)) {
    const auto [s, t] = pair;
    const std::string type = quote(dialect, name);
    if (s && !t) {
      items.push_back(item("enum", std::string(name), "added", {},
                           {sql(Sql::enum_added, qs, type, labels_literals(s->labels))}, false));
      continue;
    }
    if (!s) {
      // It goes once no column or view the report removes or changes uses it.
      out.enum_removals.push_back(
          item("enum", std::string(name), "removed", {}, {sql(Sql::enum_removed, qs, type)}, true));
      continue;
    }
    if (s->labels == t->labels) continue;
    // The target's labels in the source's order with others between them: each new label goes
    // before the first kept label that follows it, or at the end.
    if (is_subsequence(t->labels, s->labels)) {
      std::vector<std::string> added;
      std::vector<std::string> statements;
      for (std::size_t i = 0; i < s->labels.size(); ++i) {
        const auto& l = s->labels[i];
        if (has_label(t->labels, l)) continue;
        added.push_back(l);
        auto next =
            std::find_if(s->labels.begin() + static_cast<std::ptrdiff_t>(i) + 1, s->labels.end(),
                         [&](const std::string& k) { return has_label(t->labels, k); });
        statements.push_back(next == s->labels.end()
                                 ? sql(Sql::enum_label_added, qs, type, doubled_quotes(l))
                                 : sql(Sql::enum_label_inserted, qs, type, doubled_quotes(l),
                                       doubled_quotes(*next)));
      }
      items.push_back(item("enum", std::string(name), "changed",
                           {detail_line("added labels", "", joined(added))}, std::move(statements),
                           false));
      continue;
    }
    // A label is removed or the order changes: no statement can do that, whichever side has
    // the label.
    items.push_back(item("enum", std::string(name), "changed",
                         {detail_line("labels", joined(t->labels), joined(s->labels)),
                          detail_line("note", "", std::string(kEnumLabelsNote))},
                         {}, true));
  }
}

// The snapshot's tables by name, to look up a column.
class TableIndex {
 public:
  explicit TableIndex(const SchemaSnapshot& snapshot) {
    for (const auto& t : snapshot.tables) tables_[t.name] = &t;
  }
  bool has_column(std::string_view table, std::string_view column) const {
    auto found = tables_.find(table);
    return found != tables_.end() &&
           std::any_of(found->second->columns.begin(), found->second->columns.end(),
                       [&](const SnapshotColumn& c) { return c.name == column; });
  }

 private:
  std::map<std::string_view, const SnapshotTable*> tables_;
};

std::string owner_text(const SnapshotSequence& s) {
  return s.owner_table.empty() ? "" : sql(Sql::item_name, s.owner_table, s.owner_column);
}

// A sequence's owner column is written where it is named: as the table it belongs to is in the
// target's schema.
std::string owner_sql(Dialect dialect, std::string_view schema, const SnapshotSequence& s) {
  if (s.owner_table.empty()) return "NONE";
  return qualified(dialect, schema, s.owner_table) + "." + quote(dialect, s.owner_column);
}

void diff_sequences(DiffItems& out, Dialect dialect, std::string_view schema,
                    const SchemaSnapshot& source, const SchemaSnapshot& target) {
  auto& items = out.items;
  const TableIndex source_tables(source);
  const TableIndex target_tables(target);
  for (const auto& [name, pair] : merge_kept_by_name(source.sequences, target.sequences,
                                                     source.cut.sequences, target.cut.sequences)) {
    const auto [s, t] = pair;
    const std::string qn = qualified(dialect, schema, name);
    // A column the target does not have yet takes its sequence once a table item made it.
    const bool owner_later = !s || (!s->owner_table.empty() &&
                                    !target_tables.has_column(s->owner_table, s->owner_column));
    if (s && owner_later && (!t || owner_text(*s) != owner_text(*t)))
      out.sequence_owners.push_back(
          item("sequence", std::string(name), "changed",
               {detail_line("owned by", t ? owner_text(*t) : "", owner_text(*s))},
               {sql(Sql::sequence_owned, qn, owner_sql(dialect, schema, *s))}, false));
    if (s && !t) {
      const std::string owned = s->owner_table.empty() || owner_later
                                    ? ""
                                    : " OWNED BY " + owner_sql(dialect, schema, *s);
      items.push_back(item(
          "sequence", std::string(name), "added", {},
          {sql(Sql::sequence_added, qn, s->data_type.empty() ? "" : " AS " + s->data_type, s->start,
               s->increment, s->minimum, s->maximum, s->cycle ? "CYCLE" : "NO CYCLE", owned)},
          false));
      continue;
    }
    if (!s) {
      // It is dropped after the tables, whose defaults may still draw from it; one whose owner
      // column this report removes goes with that column.
      if (!t->owner_table.empty() && !source_tables.has_column(t->owner_table, t->owner_column))
        out.sequence_removals.push_back(
            item("sequence", std::string(name), "removed",
                 {detail_line("note", "",
                              "Dropped with " + owner_text(*t) + ", the column that owns it")},
                 {}, true));
      else
        out.sequence_removals.push_back(item("sequence", std::string(name), "removed", {},
                                             {sql(Sql::sequence_removed, qn)}, true));
      continue;
    }
    std::vector<DiffDetailLine> detail;
    std::vector<std::string> clauses;
    // The type first: the limits that follow are checked against it.
    if (s->data_type != t->data_type) {
      detail.push_back(detail_line("type", t->data_type, s->data_type));
      clauses.push_back("AS " + s->data_type);
    }
    const std::pair<std::string_view, const std::string SnapshotSequence::*> values[] = {
        {"start", &SnapshotSequence::start},
        {"increment", &SnapshotSequence::increment},
        {"minimum", &SnapshotSequence::minimum},
        {"maximum", &SnapshotSequence::maximum}};
    const std::string_view clause_heads[] = {"START WITH", "INCREMENT BY", "MINVALUE", "MAXVALUE"};
    for (std::size_t i = 0; i < std::size(values); ++i) {
      const auto& [label, member] = values[i];
      if (s->*member == t->*member) continue;
      detail.push_back(detail_line(std::string(label), t->*member, s->*member));
      clauses.push_back(std::string(clause_heads[i]) + " " + s->*member);
    }
    if (s->cycle != t->cycle) {
      detail.push_back(
          detail_line("cycle", t->cycle ? "true" : "false", s->cycle ? "true" : "false"));
      clauses.push_back(s->cycle ? "CYCLE" : "NO CYCLE");
    }
    if (!owner_later && owner_text(*s) != owner_text(*t)) {
      detail.push_back(detail_line("owned by", owner_text(*t), owner_text(*s)));
      clauses.push_back("OWNED BY " + owner_sql(dialect, schema, *s));
    }
    if (clauses.empty()) continue;
    std::string joined_clauses;
    for (const auto& c : clauses) joined_clauses += (joined_clauses.empty() ? "" : " ") + c;
    items.push_back(item("sequence", std::string(name), "changed", std::move(detail),
                         {sql(Sql::sequence_changed, qn, joined_clauses)}, false));
  }
}

// The name the server gives the index it makes on a new partition for its parent's index where
// nothing else has the name: the table's, the columns' and "idx", joined with "_". An index with
// expressions, or a name too long, gets no guess.
std::string server_chosen_name(std::string_view table, const SnapshotIndex& index) {
  std::string name(table);
  for (const auto& c : index.columns) name += "_" + c;
  name += "_idx";
  return name.size() < 64 && index.definition.find("((") == std::string::npos ? name : "";
}

// An added table with everything declared on it. SQLite writes its stored statement, which
// keeps the keys, UNIQUE and CHECK clauses that SQLite cannot add afterwards. A PostgreSQL
// partition is made of its parent, which gives it the parent's columns and whatever the parent
// declares for its partitions: only what is its own is added after it.
void added_table(DiffItems& out, std::vector<DiffItem>& into, Dialect dialect,
                 std::string_view schema, const SnapshotTable& t) {
  const std::string qt = qualified(dialect, schema, t.name);
  auto member = [&](std::string_view name) { return sql(Sql::item_name, t.name, name); };
  const std::string partition =
      dialect == Dialect::Postgres ? added_partition_sql(schema, t) : std::string();
  if (dialect == Dialect::Sqlite && !t.sql.empty()) {
    into.push_back(item("table", t.name, "added", {},
                        {sql(Sql::table_added_as_stored, without_trailing_semicolons(t.sql))},
                        false));
  } else {
    if (!partition.empty()) {
      into.push_back(item("table", t.name, "added", {}, {partition}, false));
    } else {
      std::string elements;
      for (const auto& c : t.columns)
        elements += (elements.empty() ? "" : ", ") + column_definition(dialect, c);
      if (!t.primary_key.empty())
        elements += (elements.empty() ? "" : ", ") +
                    sql(Sql::primary_key_clause, quoted_list(dialect, t.primary_key));
      if (dialect == Dialect::MySql)
        if (const auto period = mysql_period_clause(t); !period.empty())
          elements += (elements.empty() ? "" : ", ") + period;
      std::string statement =
          dialect == Dialect::MySql
              ? sql(Sql::table_added_with_options, qt, elements, mysql_table_options_sql(t))
          : t.partition_key.empty()
              ? sql(Sql::table_added, qt, elements)
              : sql(Sql::table_added_partitioned, qt, elements, t.partition_key);
      into.push_back(item("table", t.name, "added", {}, {std::move(statement)}, false));
    }
    for (const auto& fk : t.foreign_keys)
      if (!fk.inherited)
        out.foreign_keys.push_back(item("constraint", member(fk.name), "added", {},
                                        {constraint_fk_sql(dialect, qt, fk)}, false));
    for (const auto& c : t.unique_constraints)
      if (!c.inherited)
        into.push_back(item("constraint", member(c.name), "added", {},
                            {sql(Sql::unique_added, qt, quote(dialect, c.name),
                                 unique_columns(dialect, c.definition))},
                            false));
    for (const auto& c : t.check_constraints)
      if (!c.inherited)
        into.push_back(item("constraint", member(c.name), "added", {},
                            {check_added_sql(dialect, qt, c)}, false));
  }
  for (const auto& index : t.indexes)
    if (partition.empty() || index.parent_index.empty())
      into.push_back(item("index", member(index.name), "added", {},
                          {index_added_sql(dialect, qt, index)}, false));
    else if (index.name != server_chosen_name(t.name, index))
      // The server names the index it makes for the partition as it chooses: it is renamed to
      // the source's name, found as the one attached to the parent's index.
      into.push_back(item("index", member(index.name), "added", {},
                          {sql(Sql::partition_index_named, string_literal(qt),
                               string_literal(qualified(dialect, schema, index.parent_index)),
                               string_literal(index.name))},
                          false));
}

// The partitions the report adds, each after the partition it belongs to where that is added
// too.
void added_partitions(DiffItems& out, std::string_view schema,
                      const std::vector<const SnapshotTable*>& added) {
  std::map<std::string_view, const SnapshotTable*> by_name;
  for (const auto* t : added) by_name[t->name] = t;
  Referrers children;
  std::vector<std::string_view> names;
  for (const auto& [name, t] : by_name) {
    names.push_back(name);
    if (by_name.contains(t->partition_of)) children[name].insert(t->partition_of);
  }
  // A parent comes before its children as a referenced table before what refers to it.
  for (const auto name : referrers_first(names, children))
    added_table(out, out.partitions, Dialect::Postgres, schema, *by_name[name]);
}

// The target's removed tables, each dropped after the removed tables whose keys reference it.
// Tables that reference one another round a cycle cannot all come after each other: a table's
// drop first drops the keys that tables dropped after it still hold on it (SQLite has no
// statement for that, and drops a table that an empty table references).
// A table a rule on a table the report keeps reads is not dropped: the rule, which the report
// does not compare, would have to go with it.
void removed_tables(DiffItems& out, Dialect dialect, const SchemaSnapshot& target,
                    const std::vector<const SnapshotTable*>& removed) {
  const std::string_view schema = target.schema;
  std::map<std::string_view, const SnapshotTable*> by_name;
  for (const auto* t : removed) by_name[t->name] = t;
  auto removed_reference = [&](const SnapshotTable& t, const SnapshotFk& fk) {
    return (fk.ref_schema.empty() || fk.ref_schema == schema) && fk.ref_table != t.name &&
           by_name.contains(fk.ref_table);
  };
  Referrers referrers;
  std::vector<std::string_view> names;
  for (const auto& [name, t] : by_name) {
    names.push_back(name);
    for (const auto& fk : t->foreign_keys)
      if (removed_reference(*t, fk)) referrers[fk.ref_table].insert(t->name);
    // Dropping a partitioned table drops its partitions: each goes first.
    if (by_name.contains(t->partition_of)) referrers[t->partition_of].insert(t->name);
  }
  const auto order = referrers_first(names, referrers);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::vector<std::string> statements;
    for (std::size_t later = i + 1; later < order.size() && dialect != Dialect::Sqlite; ++later) {
      const SnapshotTable& holder = *by_name[order[later]];
      for (const auto& fk : holder.foreign_keys)
        if (removed_reference(holder, fk) && fk.ref_table == order[i])
          statements.push_back(sql(Sql::constraint_removed, qualified(dialect, schema, holder.name),
                                   quote(dialect, fk.name)));
    }
    const auto rule =
        std::find_if(target.view_uses.begin(), target.view_uses.end(), [&](const ViewUse& use) {
          return !use.rule.empty() && use.relation == order[i] &&
                 !(use.view_schema == schema && by_name.contains(use.view_name));
        });
    if (rule != target.view_uses.end()) {
      out.table_removals.push_back(item(
          "table", std::string(order[i]), "removed",
          {detail_line("note", "",
                       fmt::format("Used by rule {} on {}.{} — drop it before dropping the table",
                                   rule->rule, rule->view_schema, rule->view_name))},
          {}, true));
      continue;
    }
    statements.push_back(sql(Sql::table_removed, qualified(dialect, schema, order[i])));
    out.table_removals.push_back(
        item("table", std::string(order[i]), "removed", {}, std::move(statements), true));
  }
}

// Whether the target has the table `name` and it is not partitioned.
template <class Merged>
bool kept_plain(const Merged& merged, std::string_view name) {
  const auto found = merged.find(name);
  return found != merged.end() && found->second.second &&
         found->second.second->partition_key.empty();
}

void diff_tables(DiffItems& out, Dialect dialect, std::string_view schema,
                 const SchemaSnapshot& source, const SchemaSnapshot& target) {
  std::vector<const SnapshotTable*> removed;
  std::vector<const SnapshotTable*> partitions;
  const auto merged =
      merge_kept_by_name(source.tables, target.tables, source.cut.tables, target.cut.tables);
  for (const auto& [name, pair] : merged) {
    const auto [s, t] = pair;
    const auto parent = s && t && dialect == Dialect::Postgres && !s->partition_of.empty()
                            ? merged.find(s->partition_of)
                            : merged.end();
    const auto own = parent == merged.end()
                         ? std::nullopt
                         : partition_own_parts(*s, *t, parent->second.first, parent->second.second);
    if (own)
      diff_table(out, dialect, target, own->first, own->second);
    else if (s && t)
      diff_table(out, dialect, target, *s, *t);
    else if (s && dialect == Dialect::Postgres && !s->partition_of.empty() &&
             kept_plain(merged, s->partition_of))
      out.items.push_back(
          item("table", s->name, "added",
               {detail_line("partition of", "", s->partition_of + " " + s->partition_bound),
                detail_line("note", "",
                            "The target's " + s->partition_of +
                                " is not partitioned: partition it first, then compare again")},
               {}, true));
    else if (s && dialect == Dialect::Postgres && !s->partition_of.empty())
      partitions.push_back(s);
    else if (s)
      added_table(out, out.items, dialect, schema, *s);
    else
      removed.push_back(t);
  }
  added_partitions(out, schema, partitions);
  removed_tables(out, dialect, target, removed);
}

// The target's removed views, each dropped before the removed views it reads (PostgreSQL
// refuses to drop a view another view reads; the others keep name order).
void removed_views(DiffItems& out, Dialect dialect, const SchemaSnapshot& target,
                   const std::vector<const SnapshotView*>& removed) {
  std::map<std::string_view, const SnapshotView*> by_name;
  for (const auto* v : removed) by_name[v->name] = v;
  Referrers readers;
  std::vector<std::string_view> names;
  for (const auto& [name, v] : by_name) names.push_back(name);
  for (const auto& use : target.view_uses)
    if (use.view_schema == target.schema && use.view_name != use.relation &&
        by_name.contains(use.view_name) && by_name.contains(use.relation))
      readers[use.relation].insert(use.view_name);
  for (const auto name : referrers_first(names, readers)) {
    const SnapshotView& v = *by_name[name];
    out.view_removals.push_back(item("view", v.name, "removed", {},
                                     {sql(Sql::view_removed, v.materialized ? "MATERIALIZED " : "",
                                          qualified(dialect, target.schema, v.name))},
                                     true));
  }
}

// A view's columns as one text: "name type, …".
std::string view_columns(const SnapshotView& v) {
  std::vector<std::string> columns;
  for (const auto& c : v.columns) columns.push_back(c.name + " " + c.data_type);
  return joined(columns);
}

// CREATE OR REPLACE VIEW keeps every column the view has, as it is, and may add some after them.
bool replaceable(const SnapshotView& source, const SnapshotView& target) {
  if (source.columns.size() < target.columns.size()) return false;
  for (std::size_t i = 0; i < target.columns.size(); ++i)
    if (source.columns[i].name != target.columns[i].name ||
        source.columns[i].data_type != target.columns[i].data_type)
      return false;
  return true;
}

void diff_views(DiffItems& out, Dialect dialect, std::string_view schema,
                const SchemaSnapshot& source, const SchemaSnapshot& target) {
  auto& items = out.views;
  std::vector<const SnapshotView*> removed;
  for (const auto& [name, pair] :
       merge_kept_by_name(source.views, target.views, source.cut.views, target.cut.views)) {
    const auto [s, t] = pair;
    const std::string qv = qualified(dialect, schema, name);
    if (s && !t) {
      const auto body = without_trailing_semicolons(s->definition);
      // SQLite keeps a view as its whole CREATE VIEW statement.
      std::string statement =
          dialect == Dialect::Sqlite
              ? sql(Sql::view_added_as_stored, body)
              : sql(Sql::view_added, s->materialized ? "MATERIALIZED " : "", qv, body);
      items.push_back(item("view", std::string(name), "added", {}, {std::move(statement)}, false));
      for (const auto& index : s->indexes)
        items.push_back(item("index", sql(Sql::item_name, name, index.name), "added", {},
                             {index_added_sql(dialect, qv, index)}, false));
      continue;
    }
    if (!s) {
      removed.push_back(t);
      continue;
    }
    if (trim_blank(s->definition) == trim_blank(t->definition)) {
      if (s->materialized && t->materialized)
        diff_indexes(out, dialect, schema, qv, name, s->indexes, t->indexes);
      continue;
    }
    std::vector<DiffDetailLine> detail{detail_line("definition", t->definition, s->definition)};
    const auto body = without_trailing_semicolons(s->definition);
    if (dialect == Dialect::Sqlite) {
      // SQLite has no CREATE OR REPLACE VIEW: the view is dropped and made as the source stored
      // it.
      items.push_back(item("view", std::string(name), "changed", std::move(detail),
                           {sql(Sql::view_removed, "", qv), sql(Sql::view_added_as_stored, body)},
                           true));
    } else if (s->materialized || t->materialized) {
      // Made again, with every index the source gives it.
      std::vector<std::string> statements{sql(Sql::materialized_view_rebuilt, qv, body)};
      if (!s->materialized)
        statements = {sql(Sql::view_removed, "MATERIALIZED ", qv),
                      sql(Sql::view_added, "", qv, body)};
      else if (!t->materialized)
        statements = {sql(Sql::view_removed, "", qv),
                      sql(Sql::view_added, "MATERIALIZED ", qv, body)};
      for (const auto& index : s->indexes)
        statements.push_back(index_added_sql(dialect, qv, index));
      items.push_back(item("view", std::string(name), "changed", std::move(detail),
                           std::move(statements), true));
    } else if (dialect == Dialect::Postgres && !replaceable(*s, *t)) {
      // The server refuses to replace a view whose columns change other than by new ones at
      // the end: it is dropped and made again, with the target's views that read it.
      detail.push_back(detail_line("columns", view_columns(*t), view_columns(*s)));
      const auto readers = dependent_views(target, name, std::nullopt);
      std::vector<std::string> statements;
      if (readers.blocker.empty())
        statements =
            with_views_made_again(dialect, target, readers, {sql(Sql::view_rebuilt, qv, body)});
      else
        detail.push_back(detail_line("note", "", readers.blocker + " — drop it before the view"));
      items.push_back(item("view", std::string(name), "changed", std::move(detail),
                           std::move(statements), true));
    } else {
      items.push_back(item("view", std::string(name), "changed", std::move(detail),
                           {sql(Sql::view_replaced, qv, body)}, false));
    }
  }
  removed_views(out, dialect, target, removed);
}

// A text that holds more than one statement where one was meant (a captured value that ends
// a statement early) is never run as a safe item.
void mark_split_statements(std::vector<DiffItem>& items, Dialect dialect) {
  for (auto& i : items) {
    if (i.destructive) continue;
    for (const auto& statement : i.sync_sql)
      if (sql::split_statements(statement, dialect).size() > 1) i.destructive = true;
  }
}

}  // namespace

void DiffItems::append_waiting() {
  for (auto* waiting : {&partitions, &partition_attachments, &foreign_keys, &sequence_owners,
                        &views, &view_removals, &column_removals, &table_removals,
                        &sequence_removals, &domain_removals, &enum_removals}) {
    for (auto& i : *waiting) items.push_back(std::move(i));
    waiting->clear();
  }
}

DiffReport diff_snapshots(const SchemaSnapshot& source, const SchemaSnapshot& target) {
  const Dialect dialect = dialect_of(target.db_type);
  const std::string_view schema = target.schema;
  DiffItems out;
  diff_enums(out, dialect, schema, source, target);
  diff_domains(out, dialect, schema, source, target);
  diff_sequences(out, dialect, schema, source, target);
  diff_tables(out, dialect, schema, source, target);
  diff_views(out, dialect, schema, source, target);
  out.append_waiting();
  if (dialect == Dialect::MySql) mysql_keep_history(out.items, source, target);
  mark_split_statements(out.items, dialect);

  DiffReport report;
  report.items = std::move(out.items);
  report.source_label = sql(Sql::report_label, source.schema, source.db_type);
  report.target_label = sql(Sql::report_label, target.schema, target.db_type);
  report.truncated = source.truncated || target.truncated;
  report.scope = report_scope(dialect);
  return report;
}

}  // namespace marovent::db::schema_diff
