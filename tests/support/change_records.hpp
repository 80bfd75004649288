#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace marovent::test_support {

// The records the pending-changes queue sends to execute_change.
inline Json row_change_json(const std::string& type, const std::string& schema,
                            const std::string& table, const Json& key, const Json& values) {
  Json c{{"type", type}, {"id", "ch-1"}, {"schema", schema}, {"table", table}};
  if (type != "insert") c["primary_key"] = key.dump();
  if (type == "update") {
    c["old_data"] = "{}";
    c["new_data"] = values.dump();
  }
  if (type == "insert") c["data"] = values.dump();
  return c;
}

inline Json bulk_insert_json(const std::string& schema, const std::string& table, Json columns,
                             Json rows) {
  return {{"type", "bulk_insert"}, {"id", "b"},          {"schema", schema},
          {"table", table},        {"columns", columns}, {"rows", rows}};
}

// `count` rows made by `row` from their number (from 1), then the rows of `changed` put in
// place by their numbers.
inline Json numbered_rows(std::size_t count, const std::function<Json(std::size_t)>& row,
                          const std::vector<std::pair<std::size_t, Json>>& changed = {}) {
  Json out = Json::array();
  for (std::size_t n = 1; n <= count; ++n) out.push_back(row(n));
  for (const auto& [n, value] : changed) out[n - 1] = value;
  return out;
}

// 2500 rows (n, n % 90): in chunks of 1000 rows, rows 1-1000, 1001-2000 and 2001-2500.
inline Json keyed_rows(const std::vector<std::pair<std::size_t, Json>>& changed = {}) {
  return numbered_rows(
      2500,
      [](std::size_t n) {
        return Json{n, n % 90};
      },
      changed);
}

// What keyed_rows() leaves in table t: "{count} {sum of id} {sum of v}".
inline constexpr const char* kKeyedTotalsSql =
    "SELECT count(*) || ' ' || sum(id) || ' ' || sum(v) FROM t";
inline std::string keyed_totals() {
  std::size_t sum = 0;
  for (std::size_t n = 1; n <= 2500; ++n) sum += n % 90;
  return std::to_string(2500) + " " + std::to_string(2500 * 2501 / 2) + " " + std::to_string(sum);
}

// `count` rows (n, label, x) of the bulk insert benchmark's kind.
inline Json labelled_rows(std::size_t count) {
  return numbered_rows(count, [](std::size_t n) {
    return Json{n, "row " + std::to_string(n) + " of Zürich, \"quoted\"",
                static_cast<double>(n) * 0.5 + 0.25};
  });
}

// A bulk insert that must fail with `error`, leaving the table as it was.
struct BulkRefusal {
  std::string label;
  Json rows;
  std::string error;
};

// keyed_rows() with a row breaking a check v < 100 at each place of a chunked run; `check`
// gives the engine's text for the row of that id.
inline std::vector<BulkRefusal> keyed_check_refusals(
    const std::function<std::string(std::size_t id)>& check) {
  const std::pair<const char*, std::size_t> places[] = {
      {"the middle of the second chunk", 1500},
      {"the remainder", 2300},
      {"the last row of the first chunk", 1000},
      {"the first row of the second chunk", 1001}};
  std::vector<BulkRefusal> out;
  for (auto [label, n] : places)
    out.push_back(
        {label, keyed_rows({{n, {n, 500}}}), "row " + std::to_string(n) + ": " + check(n)});
  return out;
}

// Runs each refusal's rows through `apply` and checks its text, and that `count_rows()` still
// reads "0": nothing of a failed bulk insert stays.
template <class Apply, class CountRows>
void expect_refused_whole(const std::vector<BulkRefusal>& cases, Apply apply,
                          CountRows count_rows) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = apply(c.rows);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(count_rows(), "0");
  }
}

// `count` columns c0, c1, … of `type`, and rows holding n * count + k in column k of row n.
inline std::vector<std::string> numbered_columns(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < count; ++k) out.push_back("c" + std::to_string(k));
  return out;
}
inline std::string column_definitions(const std::vector<std::string>& columns,
                                      const std::string& type) {
  std::string out;
  for (const auto& column : columns) out += (out.empty() ? "" : ", ") + column + " " + type;
  return out;
}
inline Json wide_row(std::size_t n, std::size_t columns) {
  Json row = Json::array();
  for (std::size_t k = 0; k < columns; ++k) row.push_back(n * columns + k);
  return row;
}
// The text of "SELECT count(*) || ' ' || sum(c0) || ' ' || sum(c{last})" for `count` rows.
inline std::string wide_totals(std::size_t count, std::size_t columns) {
  const std::size_t first = columns * count * (count + 1) / 2;
  return std::to_string(count) + " " + std::to_string(first) + " " +
         std::to_string(first + (columns - 1) * count);
}

inline Json script_json(const std::string& type, const std::string& sql) {
  return {{"type", type}, {"id", "s"}, {"sql", sql}};
}

// One change of every type on the tables keyed, loose and parent that the change tests share;
// each would change something if it ran.
inline std::vector<Json> one_change_of_each_type(const std::string& schema) {
  return {row_change_json("update", schema, "keyed", {{"id", 1}}, {{"name", "changed"}}),
          row_change_json("insert", schema, "keyed", Json::object(), {{"id", 3}, {"name", "3"}}),
          row_change_json("delete", schema, "keyed", {{"id", 2}}, Json::object()),
          {{"type", "alter_table"},
           {"id", "a"},
           {"schema", schema},
           {"table", "loose"},
           {"sql", "ALTER TABLE loose ADD COLUMN c INTEGER"},
           {"rollback_sql", ""}},
          bulk_insert_json(schema, "parent", {"id", "v"}, {{8, 8}}),
          {{"type", "drop_table"}, {"id", "d"}, {"schema", schema}, {"table", "loose"}},
          {{"type", "empty_table"}, {"id", "e"}, {"schema", schema}, {"table", "loose"}},
          script_json("ddl", "CREATE TABLE fresh (x INTEGER)"),
          script_json("rebuild_table", "ALTER TABLE loose ADD COLUMN r INTEGER")};
}

}  // namespace marovent::test_support
