#pragma once

#include <string>
#include <vector>

#include "util/json.hpp"

namespace marovent {

// One property that differs: its value in the target (current) and in the source (desired)
// schema, "" where a side has none.
struct DiffDetailLine {
  std::string label;
  std::string old;
  std::string new_;  // "new" in JSON
};

// One difference, with the statements that bring the target in line. Destructive items lose
// data or objects when run, or cannot be brought over by a statement at all.
struct DiffItem {
  std::string object_type;  // enum, sequence, table, column, constraint, index, view
  std::string name;         // a table's objects as "table.object"
  std::string kind;         // added, removed, changed
  std::vector<DiffDetailLine> detail;
  std::vector<std::string> sync_sql;
  bool destructive = false;
};

struct DiffReport {
  std::vector<DiffItem> items;
  std::string source_label;
  std::string target_label;
  bool truncated = false;
  // What the comparison looked at and what it left out, for the engine compared: "identical"
  // is never read as more than that.
  std::string scope = {};
};

DiffDetailLine detail_line(std::string label, std::string old, std::string new_);
DiffItem item(std::string object_type, std::string name, std::string kind,
              std::vector<DiffDetailLine> detail, std::vector<std::string> sync_sql,
              bool destructive);

// The report's JSON text, written without building a tree: a report of thousands of items is a
// large reply. to_json reads that text back, for callers that want the tree.
std::string diff_report_json_text(const DiffReport& report);
Json to_json(const DiffReport& report);

}  // namespace marovent
