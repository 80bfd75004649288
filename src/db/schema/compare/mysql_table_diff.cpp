/*
 * Turns the differences between a source and a target MySQL/MariaDB table into diff items that
 * carry the SQL to bring the target to the source. Columns take two passes: those on both sides
 * are compared property by property, then a model of the target's column order is replayed to
 * place additions and moves. System versioning is split between the column and the option
 * functions, which leave certain cases to one another, so a table needs both. The history pass
 * rewrites finished SQL, so it belongs after whatever fills the items.
 */
#include "db/schema/compare/mysql_table_diff.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "db/schema/compare/mysql_column_sql.hpp"
#include "util/ascii.hpp"
#include "util/sql/split.hpp"

namespace marovent::db::schema_diff {
namespace {

constexpr Dialect kMySql = Dialect::MySql;

// A property of a column as its detail line shows it, and whether taking the source's value
// can lose what the target's rows hold.
struct ColumnProperty {
  std::string_view label;
  // A plain function or captureless lambda, so the table can be constexpr. The same text is used
  // to compare the two sides and to show them.
  std::string (*text)(const SnapshotColumn&);
  bool destructive;
};

// mysql_diff_columns makes one item per row whose two texts differ, in this order. A property
// needs a row here to be noticed; only position is compared elsewhere, in order_columns.
constexpr ColumnProperty kColumnProperties[] = {
    {"type", [](const SnapshotColumn& c) { return c.data_type; }, true},
    {"nullable", [](const SnapshotColumn& c) { return flag_text(c.nullable); }, false},
    {"default", [](const SnapshotColumn& c) { return c.default_value.value_or(""); }, false},
    {"character set", [](const SnapshotColumn& c) { return c.character_set; }, true},
    {"collation", [](const SnapshotColumn& c) { return c.collation; }, false},
    {"on update", [](const SnapshotColumn& c) { return mysql_on_update(c.extra); }, false},
    {"auto_increment",
     [](const SnapshotColumn& c) { return flag_text(mysql_extra_has(c.extra, "auto_increment")); },
     false},
    {"invisible",
     [](const SnapshotColumn& c) { return flag_text(mysql_extra_has(c.extra, "invisible")); },
     false},
    {"generated", generated_text, false},
    {"without system versioning",
     [](const SnapshotColumn& c) {
       return flag_text(mysql_extra_has(c.extra, "without system versioning"));
     },
     false},
    {"comment", [](const SnapshotColumn& c) { return c.comment; }, false},
    {"check", [](const SnapshotColumn& c) { return c.check; }, false},
};

// The leading blank lets the clause be appended straight to a column definition. An empty
// predecessor stands for the start of the table: "" gives FIRST, "id" gives AFTER `id`.
std::string position_clause(std::string_view predecessor) {
  return predecessor.empty() ? " FIRST" : " AFTER " + quote(kMySql, predecessor);
}

std::string position_text(std::string_view predecessor) {
  return predecessor.empty() ? "first" : "after " + std::string(predecessor);
}

// The column's statements. A column that becomes computed, stops being computed or changes
// between VIRTUAL and STORED cannot be modified: it is dropped and added again where it was.
std::vector<std::string> modify_sql(std::string_view qt, const SnapshotColumn& source,
                                    const SnapshotColumn& target,
                                    std::string_view target_predecessor) {
  const std::string name = quote(kMySql, source.name);
  const std::string definition = name + " " + mysql_column_sql(source);
  // The column is added back after its old neighbour in the target, not at its place in the
  // source: order_columns starts from the target's order and issues the move itself. Without a
  // position the server would put the column last and that model would no longer hold.
  if (source.generated_kind != target.generated_kind)
    return {sql(Sql::column_removed, qt, name),
            sql(Sql::column_added, qt, definition + position_clause(target_predecessor))};
  return {sql(Sql::column_modify_mysql, qt, name, mysql_column_sql(source))};
}

// Each column's predecessor among the names `keep` holds, in `order`.
std::string_view predecessor_in(const std::vector<std::string>& order, std::string_view column,
                                const std::set<std::string_view>& keep) {
  // Stays empty when no kept name comes before the column, which position_clause reads as FIRST.
  // With order a, x, b and keep {a, b}, the answer for b is a, as x is passed over.
  std::string_view last;
  for (const auto& name : order) {
    // The view returned points into a string of `order`, so it must be used before that vector
    // changes.
    if (name == column) return last;
    if (keep.contains(name)) last = name;
  }
  return last;
}

void place_after(std::vector<std::string>& order, const std::string& column,
                 std::string_view predecessor) {
  // Taking the column out first lets one routine serve both moves and additions: for a column not
  // yet in `order` nothing is erased.
  order.erase(std::remove(order.begin(), order.end(), column), order.end());
  // The predecessor must be empty or already in `order`, since an end iterator cannot be advanced.
  // order_columns keeps to this by placing a column before it becomes the next one's predecessor.
  // The search has to follow the erase, which shifts positions.
  auto at =
      predecessor.empty() ? order.begin() : std::find(order.begin(), order.end(), predecessor) + 1;
  order.insert(at, column);
}

bool versioned(const SnapshotTable& table) {
  return option_value(table, "system versioning") == "yes";
}

bool period_column(const SnapshotColumn& c) {
  return c.generated_kind.starts_with("ROW ");
}

// A system-versioned table's own period columns, start then end; none for one whose server
// keeps them hidden.
std::vector<const SnapshotColumn*> period_columns(const SnapshotTable& t) {
  // The outer loop runs over the kinds, so the start column comes before the end column even where
  // the table lists them the other way round; mysql_period_clause relies on that.
  std::vector<const SnapshotColumn*> out;
  for (const auto* kind : {"ROW START", "ROW END"})
    for (const auto& c : t.columns)
      if (c.generated_kind == kind) out.push_back(&c);
  return out;
}

constexpr std::string_view kPeriodByHand =
    "The server makes period columns only with the table's versioning: change the versioning "
    "and its columns together by hand";

// Versioning by period columns of its own comes with its two columns in one statement: the
// columns cannot be without it, nor it without them.
DiffItem versioning_added(std::string_view qt, const SnapshotTable& source,
                          const std::vector<std::string_view>& predecessors) {
  // With period columns rs and re after id, the change reads ADD COLUMN `rs` … AFTER `id`, ADD
  // COLUMN `re` … AFTER `rs`, ADD PERIOD FOR SYSTEM_TIME (`rs`, `re`), ADD SYSTEM VERSIONING.
  // `predecessors` needs an entry for each period column.
  const auto period = period_columns(source);
  std::string change;
  for (std::size_t i = 0; i < period.size(); ++i)
    change += "ADD COLUMN " + quote(kMySql, period[i]->name) + " " + mysql_column_sql(*period[i]) +
              position_clause(predecessors[i]) + ", ";
  change += "ADD " + mysql_period_clause(source) + ", ADD SYSTEM VERSIONING";
  return item("table", source.name, "changed", {detail_line("system versioning", "no", "yes")},
              {sql(Sql::table_altered, qt, change)}, false);
}

// Added and moved columns in the source's order, each after the one the source puts before it,
// which is in place by then; the target's columns that go are passed over and dropped last.
void order_columns(std::vector<DiffItem>& items, std::string_view qt, const SnapshotTable& source,
                   const SnapshotTable& target) {
  // Models the target's columns as the steps so far leave them, so that one move is not answered
  // by needless others. With target a, b, c and source c, a, b only c moves: once it is first, a
  // finds c before it and b finds a.
  std::vector<std::string> order;
  for (const auto& c : target.columns) order.push_back(c.name);
  // Columns only the target has are not in this set and do not count as neighbours, so a column
  // that merely follows one of them is not reported as moved.
  std::set<std::string_view> kept;
  for (const auto& c : source.columns) kept.insert(c.name);
  std::string_view predecessor;
  std::vector<std::string_view> period_predecessors;
  for (const auto& c : source.columns) {
    const std::string item_name = sql(Sql::item_name, source.name, c.name);
    const std::string name = quote(kMySql, c.name);
    const bool missing = std::find(order.begin(), order.end(), c.name) == order.end();
    if (missing && period_column(c)) {
      // Made with the versioning once both columns' places are known; by hand where the target
      // is versioned already.
      period_predecessors.push_back(predecessor);
      if (versioned(target))
        items.push_back(item("column", item_name, "added",
                             {detail_line("generated", "", generated_text(c)),
                              detail_line("note", "", std::string(kPeriodByHand))},
                             {}, true));
      else if (period_predecessors.size() == period_columns(source).size())
        items.push_back(versioning_added(qt, source, period_predecessors));
    } else if (missing) {
      items.push_back(item("column", item_name, "added", {},
                           {sql(Sql::column_added, qt,
                                name + " " + mysql_column_sql(c) + position_clause(predecessor))},
                           false));
    } else if (const auto now = predecessor_in(order, c.name, kept); now != predecessor) {
      items.push_back(
          item("column", item_name, "changed",
               {detail_line("position", position_text(now), position_text(predecessor))},
               {sql(Sql::column_modify_mysql, qt, name,
                    mysql_column_sql(c) + position_clause(predecessor))},
               false));
    }
    // Done for unmoved columns too, so that `order` matches the source up to this column and the
    // next one finds its predecessor there.
    place_after(order, c.name, predecessor);
    predecessor = c.name;
  }
}

// "row_format=DYNAMIC" → {row_format, DYNAMIC}, by the option's name in lower case.
std::map<std::string, std::string> create_options(std::string_view text) {
  // The map yields the options in name order, which keeps the generated SQL stable; a repeated
  // name keeps its last value.
  std::map<std::string, std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    // For the last word find gives npos, which min turns into the text's length; at = end + 1 then
    // ends the loop.
    const auto end = std::min(text.find(' ', at), text.size());
    const auto word = text.substr(at, end - at);
    // Two blanks in a row give an empty word, which is skipped. A word without "=" counts as a
    // flag with value 1. Only the name is lowered; the value keeps its case.
    if (const auto eq = word.find('='); !word.empty())
      out[ascii_lower(word.substr(0, eq))] =
          eq == std::string_view::npos ? "1" : std::string(word.substr(eq + 1));
    at = end + 1;
  }
  return out;
}

// The source's create options, and DEFAULT for each the target has and the source does not.
std::string create_options_sql(const SnapshotTable& source, const SnapshotTable& target) {
  // With row_format=DYNAMIC in the source and row_format=COMPRESSED key_block_size=8 in the
  // target, the result is row_format=DYNAMIC key_block_size=DEFAULT.
  const auto wanted = create_options(option_value(source, "create options"));
  std::string out;
  for (const auto& [name, value] : wanted) out += (out.empty() ? "" : " ") + name + "=" + value;
  for (const auto& [name, value] : create_options(option_value(target, "create options")))
    if (!wanted.contains(name)) out += (out.empty() ? "" : " ") + name + "=DEFAULT";
  return out;
}

// The two are written together because a character set given alone would bring in its own default
// collation.
std::string charset_sql(const SnapshotTable& t) {
  return "DEFAULT CHARSET=" + option_value(t, "character set") +
         " COLLATE=" + option_value(t, "collation");
}

}  // namespace

void mysql_diff_columns(DiffItems& out, std::string_view qt, const SnapshotTable& source,
                        const SnapshotTable& target) {
  for (const auto& [name, pair] : merge_by_name(source.columns, target.columns)) {
    const auto [s, t] = pair;
    const std::string item_name = sql(Sql::item_name, source.name, name);
    if (!t) continue;  // added in the source's order below
    // Where the source is not versioned, mysql_diff_options drops this column in the same
    // statement as the versioning, so an item here would drop it a second time.
    if (!s && period_column(*t)) {
      // Dropped with the versioning, by its item; by hand where the source is versioned too.
      if (versioned(source))
        out.column_removals.push_back(item("column", item_name, "removed",
                                           {detail_line("note", "", std::string(kPeriodByHand))},
                                           {}, true));
      continue;
    }
    if (!s) {
      out.column_removals.push_back(item("column", item_name, "removed", {},
                                         {sql(Sql::column_removed, qt, quote(kMySql, name))},
                                         true));
      continue;
    }
    // The neighbour is sought among all the target's columns, including those to be removed,
    // because removals are meant to run last and the column is still there.
    std::vector<std::string> order;
    for (const auto& c : target.columns) order.push_back(c.name);
    std::set<std::string_view> all(order.begin(), order.end());
    // Each item of this column carries these same statements, since one column definition sets all
    // its properties at once.
    const auto statements = modify_sql(qt, *s, *t, predecessor_in(order, name, all));
    // From a plain column to STORED, each changed property is marked destructive; from VIRTUAL to
    // STORED, only those marked so in the property table.
    const bool rebuilt = s->generated_kind != t->generated_kind;
    for (const auto& p : kColumnProperties) {
      const auto old_text = p.text(*t);
      const auto new_text = p.text(*s);
      if (old_text == new_text) continue;
      // A dropped and added column loses what it held unless its values are computed anyway.
      const bool destructive = p.destructive || (rebuilt && t->generated_kind.empty());
      out.items.push_back(item("column", item_name, "changed",
                               {detail_line(std::string(p.label), old_text, new_text)}, statements,
                               destructive));
    }
  }
  // Comes after the property items, because a rebuilt column must be back at its old place before
  // the moves are worked out from the target's order.
  order_columns(out.items, qt, source, target);
}

void mysql_diff_options(std::vector<DiffItem>& items, std::string_view qt,
                        const SnapshotTable& source, const SnapshotTable& target) {
  // Names come from both sides, so an option that only one table has is still compared.
  std::set<std::string_view> names;  // in name order
  for (const auto* side : {&source, &target})
    for (const auto& o : side->options) names.insert(o.name);
  for (const auto name : names) {
    const auto old_value = option_value(target, name);
    const auto new_value = option_value(source, name);
    if (old_value == new_value) continue;
    std::string change;
    bool destructive = false;
    std::vector<DiffDetailLine> detail{detail_line(std::string(name), old_value, new_value)};
    if (name == "engine") {
      // The table is copied into the other engine, which may not keep all it had.
      change = "ENGINE=" + new_value;
      destructive = true;
    } else if (name == "character set" || name == "collation") {
      // When character set and collation both differ, each gets its own item with this same
      // statement, which sets the pair.
      change = charset_sql(source);
    } else if (name == "comment") {
      change = "COMMENT=" + mysql_string_literal(new_value);
    } else if (name == "system versioning") {
      // Versioning by period columns of the source's own comes with them (mysql_diff_columns).
      if (versioned(source) && !period_columns(source).empty()) continue;
      change = versioned(source) ? "ADD SYSTEM VERSIONING" : "DROP SYSTEM VERSIONING";
      // The target's period columns go in the same ALTER TABLE, as in DROP SYSTEM VERSIONING, DROP
      // COLUMN `rs`, DROP COLUMN `re`; mysql_diff_columns makes no removal item for them in this
      // case.
      for (const auto* c : period_columns(target))
        if (!versioned(source)) change += ", DROP COLUMN " + quote(kMySql, c->name);
      destructive = !versioned(source);
      if (destructive)
        detail.push_back(detail_line("note", "", "The table's history rows are removed with it"));
    } else {
      change = create_options_sql(source, target);
    }
    items.push_back(item("table", source.name, "changed", std::move(detail),
                         {sql(Sql::table_altered, qt, change)}, destructive));
  }
}

std::optional<DiffItem> mysql_index_use_change(std::string_view qt, std::string item_name,
                                               const SnapshotIndex& source,
                                               const SnapshotIndex& target) {
  struct Use {
    std::string_view definition;
    std::string_view word;  // "" for an index the optimizer uses
  };
  auto use_of = [](std::string_view definition) {
    definition = trim_blank(definition);
    // The leading blank makes the match start at a word, and substr(1) drops it again: "(`a`)
    // INVISIBLE" splits into "(`a`)" and "INVISIBLE".
    for (std::string_view word : {" IGNORED", " INVISIBLE"})
      if (definition.ends_with(word))
        return Use{definition.substr(0, definition.size() - word.size()), word.substr(1)};
    return Use{definition, ""};
  };
  const auto s = use_of(source.definition);
  const auto t = use_of(target.definition);
  // With the use word cut off, the rest must be equal, because ALTER INDEX can switch only the
  // use; any other difference gives nullopt.
  if (s.word == t.word || s.definition != t.definition || source.columns != target.columns ||
      source.unique != target.unique)
    return std::nullopt;
  // The two words differ here, so at least one is set and shows which wording the server takes.
  // Target INVISIBLE and source without a word gives VISIBLE; target without one and source
  // IGNORED gives IGNORED.
  const bool ignored = s.word == "IGNORED" || t.word == "IGNORED";
  std::string change = "ALTER INDEX " + quote(kMySql, source.name);
  if (ignored)
    change += s.word.empty() ? " NOT IGNORED" : " IGNORED";
  else
    change += s.word.empty() ? " VISIBLE" : " INVISIBLE";
  return item("index", std::move(item_name), "changed",
              {detail_line(ignored ? "ignored" : "invisible", flag_text(!t.word.empty()),
                           flag_text(!s.word.empty()))},
              {sql(Sql::table_altered, qt, change)}, false);
}

std::vector<std::string> mysql_primary_key_sql(std::string_view qt, const SnapshotTable& source,
                                               const SnapshotTable& target) {
  std::string change;
  // Drop and add share one ALTER TABLE, so the table never stands without a key in between, which
  // the server would refuse for an AUTO_INCREMENT column that needs it. At least one side must
  // have a key, or there is no clause to write.
  if (!target.primary_key.empty()) change = "DROP PRIMARY KEY";
  if (!source.primary_key.empty())
    change += (change.empty() ? "ADD " : ", ADD ") +
              sql(Sql::primary_key_clause, quoted_list(kMySql, source.primary_key));
  return {sql(Sql::table_altered, qt, change)};
}

std::string mysql_period_clause(const SnapshotTable& table) {
  const auto period = period_columns(table);
  if (period.size() != 2) return "";
  return "PERIOD FOR SYSTEM_TIME (" + quote(kMySql, period[0]->name) + ", " +
         quote(kMySql, period[1]->name) + ")";
}

std::string mysql_table_options_sql(const SnapshotTable& t) {
  // Each part brings its own leading blank, so the result can follow the closing parenthesis
  // directly, and a table with no options gives "".
  std::string out;
  if (const auto engine = option_value(t, "engine"); !engine.empty()) out += " ENGINE=" + engine;
  if (!option_value(t, "collation").empty()) out += " " + charset_sql(t);
  if (const auto comment = option_value(t, "comment"); !comment.empty())
    out += " COMMENT=" + mysql_string_literal(comment);
  if (const auto options = option_value(t, "create options"); !options.empty())
    out += " " + options;
  if (versioned(t)) out += " WITH SYSTEM VERSIONING";
  return out;
}

void mysql_keep_history(std::vector<DiffItem>& items, const SchemaSnapshot& source,
                        const SchemaSnapshot& target) {
  std::set<std::string> tables;  // as the statements name them
  for (const auto* side : {&source, &target})
    for (const auto& t : side->tables)
      if (versioned(t)) tables.insert(qualified(kMySql, target.schema, t.name));
  if (tables.empty()) return;
  auto alters_one = [&](std::string_view statement) {
    // Twelve characters are enough for the longest prefix tested, "ALTER TABLE "; substr accepts a
    // shorter statement as well.
    const std::string upper = ascii_upper(statement.substr(0, 12));
    if (!upper.starts_with("ALTER TABLE ") && !upper.starts_with("CREATE ") &&
        !upper.starts_with("DROP INDEX "))
      return false;
    for (const auto& qt : tables) {
      if (statement.starts_with("ALTER TABLE " + qt + " ")) return true;
      // CREATE and DROP INDEX statements name their table after ON, not right behind the keyword,
      // so it is searched for in the whole statement.
      if (!upper.starts_with("ALTER") && statement.find(" ON " + qt) != std::string_view::npos)
        return true;
    }
    return false;
  };
  for (auto& i : items)
    for (auto& text : i.sync_sql) {
      // One text may hold several statements and each needs its own prefix, so it is split,
      // prefixed where needed and joined again.
      std::string kept;
      bool changed = false;
      for (const auto& statement : sql::split_statements(text, kMySql)) {
        const bool prefix = alters_one(statement);
        changed = changed || prefix;
        kept += (kept.empty() ? "" : " ") +
                (prefix ? sql(Sql::keep_history_mysql, statement) : statement) + ";";
      }
      // A text with no matching statement keeps its exact wording, as the rebuilt one has its
      // separators normalised.
      if (changed) text = std::move(kept);
    }
}

}  // namespace marovent::db::schema_diff
