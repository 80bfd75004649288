#include "db/schema/compare/sqlite_table_diff.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "db/schema/compare/sqlite_table_text.hpp"
#include "util/ascii.hpp"

namespace marovent::db::schema_diff {
namespace {

constexpr Dialect kSqlite = Dialect::Sqlite;

// Whether the text holds the word or name as one of its tokens.
bool mentions(std::string_view text, std::string_view word) {
  return (" " + sqlite_same_text(text) + " ")
             .find(" " + sqlite_same_text(quote(kSqlite, word)) + " ") != std::string::npos;
}

// A default ADD COLUMN takes: a literal (a string, a blob, a number, NULL, TRUE or FALSE), as
// the catalog gives it without its parentheses; an expression or a time it refuses.
bool constant_default(std::string_view value) {
  const std::string upper = ascii_upper(value);
  if (upper == "NULL" || upper == "TRUE" || upper == "FALSE") return true;
  if (upper.starts_with("'") || upper.starts_with("X'")) return upper.ends_with("'");
  std::string_view number = upper;
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) number.remove_prefix(1);
  return !number.empty() && number.find_first_not_of("0123456789.E+-") == std::string_view::npos &&
         (std::isdigit(static_cast<unsigned char>(number.front())) || number.front() == '.');
}

// ADD COLUMN refuses a key, a stored computed column, NOT NULL without a default, a default
// that is no literal, and a reference with a default.
bool addable(const SnapshotColumn& c) {
  const auto clauses = sqlite_same_text(c.definition);
  if (mentions(clauses, "PRIMARY") || mentions(clauses, "UNIQUE")) return false;
  if (c.generated_kind == "STORED") return false;
  if (!c.nullable && !c.default_value) return false;
  if (c.default_value && !constant_default(*c.default_value)) return false;
  return !(mentions(clauses, "REFERENCES") && c.default_value &&
           ascii_upper(*c.default_value) != "NULL");
}

// DROP COLUMN refuses a column that a key, a UNIQUE, a reference, a CHECK or another computed
// column names.
bool droppable(const SnapshotTable& t, const SnapshotColumn& c, const SqliteTableText& text) {
  if (std::find(t.primary_key.begin(), t.primary_key.end(), c.name) != t.primary_key.end())
    return false;
  const auto clauses = sqlite_same_text(c.definition);
  if (mentions(clauses, "UNIQUE") || mentions(clauses, "REFERENCES") || mentions(clauses, "CHECK"))
    return false;
  for (const auto& constraint : text.constraints)
    if (mentions(constraint, c.name)) return false;
  for (const auto& other : t.columns)
    if (other.name != c.name && mentions(other.definition, c.name)) return false;
  return true;
}

// What the column order needs: the source's columns that the target has stand in the same
// order, and the added ones come after them, where ADD COLUMN puts them.
bool order_reachable(const SnapshotTable& source, const SnapshotTable& target) {
  std::set<std::string_view> in_target;
  for (const auto& c : target.columns) in_target.insert(c.name);
  std::set<std::string_view> in_source;
  for (const auto& c : source.columns) in_source.insert(c.name);
  std::vector<std::string_view> kept_target;
  for (const auto& c : target.columns)
    if (in_source.contains(c.name)) kept_target.push_back(c.name);
  std::vector<std::string_view> kept_source;
  bool added_seen = false;
  for (const auto& c : source.columns) {
    if (!in_target.contains(c.name)) {
      added_seen = true;
      continue;
    }
    if (added_seen) return false;
    kept_source.push_back(c.name);
  }
  return kept_source == kept_target;
}

std::vector<std::string> names_of(const SnapshotTable& t) {
  std::vector<std::string> out;
  for (const auto& c : t.columns) out.push_back(c.name);
  return out;
}

bool same_sqlite_index(const SnapshotIndex& a, const SnapshotIndex& b) {
  return a.columns == b.columns && a.unique == b.unique &&
         sqlite_same_text(a.definition) == sqlite_same_text(b.definition);
}

// The items of one table's differences, each with what the rebuild note says.
class Differences {
 public:
  explicit Differences(std::string_view table) : table_(table) {}

  void add(std::string object_type, std::string_view member, std::string kind, std::string label,
           std::string old_text, std::string new_text, bool needs_rebuild) {
    const std::string name =
        member.empty() ? std::string(table_) : sql(Sql::item_name, table_, member);
    items_.push_back(item(std::move(object_type), name, std::move(kind),
                          {detail_line(std::move(label), std::move(old_text), std::move(new_text)),
                           detail_line("note", "", note())},
                          {}, true));
    rebuild_ = rebuild_ || needs_rebuild;
  }
  bool rebuild() const { return rebuild_; }
  std::vector<DiffItem>& items() { return items_; }

 private:
  std::string note() const {
    return "Made by the rebuild of table " + std::string(table_) +
           " (its \"table changed\" item), as SQLite's ALTER TABLE cannot make all of the "
           "table's differences";
  }
  std::string_view table_;
  std::vector<DiffItem> items_;
  bool rebuild_ = false;
};

// The rebuild: the rows wait in a table of their own while the table is made again exactly as
// the source stored it, then come back by column name (a computed column takes its value
// anew). Foreign keys are off meanwhile, so that dropping the table touches no other table's
// rows, and on again after, as the program's other rebuilds leave them.
std::vector<std::string> rebuild_sql(const SnapshotTable& source, const SnapshotTable& target) {
  const std::string qt = quote(kSqlite, source.name);
  const std::string aside = quote(kSqlite, "_marovent_old_" + source.name);
  std::vector<std::string> kept;
  for (const auto& s : source.columns)
    if (s.generated_kind.empty() &&
        std::any_of(target.columns.begin(), target.columns.end(),
                    [&](const SnapshotColumn& t) { return t.name == s.name; }))
      kept.push_back(s.name);
  std::vector<std::string> out{
      "PRAGMA foreign_keys = OFF;", "CREATE TABLE " + aside + " AS SELECT * FROM " + qt + ";",
      sql(Sql::table_removed, qt),
      sql(Sql::table_added_as_stored, without_trailing_semicolons(source.sql))};
  // An AUTOINCREMENT key's counter goes with the dropped table; it is kept aside too, so that
  // no key the table ever gave out is given again.
  const bool counter =
      sqlite_table_text(source.sql).autoincrement && sqlite_table_text(target.sql).autoincrement;
  const std::string counter_aside = quote(kSqlite, "_marovent_seq_" + source.name);
  const std::string name = string_literal(source.name);
  const std::string kept_seq = "(SELECT max(seq) FROM " + counter_aside + ")";
  if (counter)
    out.insert(out.begin() + 2, "CREATE TABLE " + counter_aside +
                                    " AS SELECT seq FROM sqlite_sequence WHERE name = " + name +
                                    ";");
  if (!kept.empty())
    out.push_back("INSERT INTO " + qt + " (" + quoted_list(kSqlite, kept) + ") SELECT " +
                  quoted_list(kSqlite, kept) + " FROM " + aside + ";");
  if (counter) {
    out.push_back("UPDATE sqlite_sequence SET seq = " + kept_seq + " WHERE name = " + name +
                  " AND seq < " + kept_seq + ";");
    out.push_back("INSERT INTO sqlite_sequence (name, seq) SELECT " + name + ", max(seq) FROM " +
                  counter_aside +
                  " HAVING max(seq) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                  "sqlite_sequence WHERE name = " +
                  name + ");");
    out.push_back(sql(Sql::table_removed, counter_aside));
  }
  out.push_back(sql(Sql::table_removed, aside));
  for (const auto& index : source.indexes) out.push_back(index_added_sql(kSqlite, qt, index));
  for (const auto& trigger : target.triggers)
    out.push_back(std::string(without_trailing_semicolons(trigger)) + ";");
  out.push_back("PRAGMA foreign_keys = ON;");
  return out;
}

}  // namespace

bool sqlite_rebuild_table(DiffItems& out, const SnapshotTable& source,
                          const SnapshotTable& target) {
  Differences found(source.name);
  const auto source_text = sqlite_table_text(source.sql);
  const auto target_text = sqlite_table_text(target.sql);
  for (const auto& [name, pair] : merge_by_name(source.columns, target.columns)) {
    const auto [s, t] = pair;
    if (s && !t) {
      found.add("column", name, "added", "definition", "", s->definition, !addable(*s));
      continue;
    }
    if (!s) {
      found.add("column", name, "removed", "definition", t->definition, "",
                !droppable(target, *t, target_text));
      continue;
    }
    const std::pair<std::string_view, std::pair<std::string, std::string>> properties[] = {
        {"type", {t->data_type, s->data_type}},
        {"nullable", {flag_text(t->nullable), flag_text(s->nullable)}},
        {"default", {t->default_value.value_or(""), s->default_value.value_or("")}},
        {"collation", {t->collation, s->collation}},
        {"generated", {generated_text(*t), generated_text(*s)}},
    };
    bool told = false;
    for (const auto& [label, values] : properties)
      if (sqlite_same_text(values.first) != sqlite_same_text(values.second)) {
        found.add("column", name, "changed", std::string(label), values.first, values.second, true);
        told = true;
      }
    // CHECK, REFERENCES, UNIQUE and the rest of the clauses.
    if (!told && sqlite_same_text(s->definition) != sqlite_same_text(t->definition))
      found.add("column", name, "changed", "definition", t->definition, s->definition, true);
  }
  if (!order_reachable(source, target))
    found.add("table", "", "changed", "column order", joined(names_of(target)),
              joined(names_of(source)), true);
  if (source.primary_key != target.primary_key)
    found.add("table", "", "changed", "primary key", joined(target.primary_key),
              joined(source.primary_key), true);
  for (const auto& c : source_text.constraints)
    if (std::find(target_text.constraints.begin(), target_text.constraints.end(), c) ==
        target_text.constraints.end())
      found.add("constraint", c, "added", "definition", "", c, true);
  for (const auto& c : target_text.constraints)
    if (std::find(source_text.constraints.begin(), source_text.constraints.end(), c) ==
        source_text.constraints.end())
      found.add("constraint", c, "removed", "definition", c, "", true);
  for (const auto* o : {"strict", "without rowid"})
    if (option_value(source, o) != option_value(target, o))
      found.add("table", "", "changed", o, option_value(target, o), option_value(source, o), true);
  if (!found.rebuild()) return false;

  // The rebuild makes the source's indexes too.
  for (const auto& [name, pair] : merge_by_name(source.indexes, target.indexes)) {
    const auto [s, t] = pair;
    if (s && t && same_sqlite_index(*s, *t)) continue;
    found.add("index", name,
              s && t ? "changed"
              : s    ? "added"
                     : "removed",
              "definition", t ? t->definition : "", s ? s->definition : "", false);
  }
  for (auto& i : found.items()) out.items.push_back(std::move(i));
  if (trim_blank(source.sql).empty()) {
    out.items.push_back(item("table", source.name, "changed",
                             {detail_line("note", "",
                                          "The source's CREATE TABLE statement is unknown: make "
                                          "the table again as the source has it")},
                             {}, true));
    return true;
  }
  out.items.push_back(item("table", source.name, "changed",
                           {detail_line("rebuild", "",
                                        "made again as the source defines it, its rows kept by "
                                        "column name; rows the new definition refuses stop it "
                                        "and stay in _marovent_old_" +
                                            source.name +
                                            "; the target's triggers of the table "
                                            "are made again")},
                           rebuild_sql(source, target), true));
  return true;
}

}  // namespace marovent::db::schema_diff
