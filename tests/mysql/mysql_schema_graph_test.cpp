/*
 * Checks that the schema graph command turns down a MariaDB connection with one fixed text,
 * whatever valid schema is asked for.
 */
#include <gtest/gtest.h>

#include "../db_unit/started_app.hpp"
#include "commands/schema_graph/schema_graph.hpp"
#include "mysql_server.hpp"

namespace marovent::commands {
namespace {

using test_support::config_of;
using test_support::StartedApp;
using testing_env::MySqlServer;

TEST(MySqlSchemaGraph, RefusedAfterTheNameIsCheckedAndTheConnectionFound) {
  StartedApp app;
  MySqlServer my;
  Json config{{"db_type", "mariadb"}, {"host", my.host},         {"port", my.port},
              {"username", my.user},  {"password", my.password}, {"database", my.database}};
  ASSERT_EQ(db_connect(app.state(), "m", config_of(config)), Json());
  for (const char* schema : {"public", "marovent_test", "mysql"})
    EXPECT_EQ(get_schema_graph(app.state(), "m", schema).error(),
              "Schema visualizer not supported for MySQL");
  // The quote makes the name invalid, and the answer is the name error even on a MariaDB
  // connection, so the name is checked ahead of the refusal.
  EXPECT_EQ(get_schema_graph(app.state(), "m", "x'y").error(), "Invalid schema name: x'y");
}

}  // namespace
}  // namespace marovent::commands
