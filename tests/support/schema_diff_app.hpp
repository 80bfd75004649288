#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_app.hpp"
#include "util/sql/split.hpp"

// The application with live connections, comparing schemas through compare_schemas and running
// a report's statements on the target through execute_change, as the pending-changes queue
// runs them: one statement a change.
class SchemaDiffAppTest : public LiveAppTest {
 protected:
  using Strings = std::vector<std::string>;

  marovent::Result<marovent::Json> compare_schemas(const std::string& source,
                                                   const std::string& source_schema,
                                                   const std::string& target,
                                                   const std::string& target_schema) {
    return call("compare_schemas", {{"sourceConnectionId", source},
                                    {"sourceSchema", source_schema},
                                    {"targetConnectionId", target},
                                    {"targetSchema", target_schema}});
  }

  // Every statement of every item in report order, destructive ones too; a text that holds a
  // drop and its re-creation runs as its two statements.
  void run_every_statement(const std::string& target, const marovent::Json& report,
                           marovent::sql::Dialect dialect) {
    int n = 0;
    for (const auto& item : report["items"])
      for (const auto& text : item["sync_sql"])
        for (const auto& statement :
             marovent::sql::split_statements(text.get<std::string>(), dialect)) {
          auto ran = call(
              "execute_change",
              {{"connectionId", target},
               {"change", {{"type", "ddl"}, {"id", std::to_string(++n)}, {"sql", statement}}}});
          ASSERT_TRUE(ran) << item["name"] << ": " << statement << ": " << ran.error();
        }
  }

  // Whether an item of the report is the table or one of its members.
  static bool reports_table(const marovent::Json& report, const std::string& table) {
    for (const auto& item : report["items"]) {
      const auto name = item["name"].get<std::string>();
      if (name == table || name.starts_with(table + ".")) return true;
    }
    return false;
  }

  // "object_type name kind" of each item.
  static Strings item_names(const marovent::Json& report) {
    Strings out;
    for (const auto& item : report["items"])
      out.push_back(item["object_type"].get<std::string>() + " " + item["name"].get<std::string>() +
                    " " + item["kind"].get<std::string>());
    return out;
  }
};
