#include <gtest/gtest.h>

#include "schema_app.hpp"

namespace marovent {
namespace {

using ObjectDdlMySql = MySqlSchemaTest;

// Object management speaks PostgreSQL only: every kind is refused before its request is read,
// an unknown kind and unreadable params included.
TEST_F(ObjectDdlMySql, EveryKindIsRefused) {
  const Json valid_table = {{"schema", kSchema}, {"name", "t"}, {"action", {{"op", "drop"}}}};
  for (const std::string kind :
       {"table", "view", "index", "constraint", "sequence", "function", "procedure", "trigger",
        "enum", "extension", "role", "Table", "", "nonsense"}) {
    for (const Json& params : {valid_table, Json(), Json("x")}) {
      EXPECT_EQ(
          error("build_object_ddl", {{"connectionId", "my"}, {"kind", kind}, {"params", params}}),
          "Object management is PostgreSQL-only")
          << kind << " " << params.dump();
    }
  }
}

TEST_F(ObjectDdlMySql, AnUnknownConnectionComesFirst) {
  EXPECT_EQ(
      error("build_object_ddl", {{"connectionId", "gone"}, {"kind", "nonsense"}, {"params", 1}}),
      "Connection not found");
}

// Rebuilds are refused before their columns are read; a missing connection comes first.
TEST_F(ObjectDdlMySql, RebuildsAreRefused) {
  for (const Json& columns : {Json::array(), Json("x")}) {
    EXPECT_EQ(
        error(
            "build_rebuild_script",
            {{"connectionId", "my"}, {"schema", kSchema}, {"table", "t"}, {"newColumns", columns}}),
        "Rebuild is PostgreSQL-only");
  }
  EXPECT_EQ(error("get_table_rebuild_readiness",
                  {{"connectionId", "my"}, {"schema", kSchema}, {"table", "t"}}),
            "Rebuild is PostgreSQL-only");
  EXPECT_EQ(
      error("build_rebuild_script",
            {{"connectionId", "gone"}, {"schema", kSchema}, {"table", "t"}, {"newColumns", "x"}}),
      "Connection not found");
}

}  // namespace
}  // namespace marovent
