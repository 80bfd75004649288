#pragma once

#include <string>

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

inline Json script_json(const std::string& type, const std::string& sql) {
  return {{"type", type}, {"id", "s"}, {"sql", sql}};
}

}  // namespace marovent::test_support
