/*
 * Gives tests a running application with a MariaDB connection and a known set of databases, tables
 * and a view. Before each test, SetUp creates the objects over a separate session and only then
 * connects the application, so they exist before any command looks for them.
 */
#pragma once

#include <mutex>

#include "../support/live_app.hpp"
#include "mysql_server.hpp"

// A live MariaDB connection "my" over the schema-browser tables, which every test process
// makes if missing (so processes running at once agree).
class MySqlSchemaTest : public LiveAppTest {
 protected:
  static constexpr const char* kSchema = "marovent_schema";

  static marovent::Json my_config() {
    marovent::testing_env::MySqlServer my;
    return {{"db_type", "mariadb"}, {"host", my.host},         {"port", my.port},
            {"username", my.user},  {"password", my.password}, {"database", my.database}};
  }
  // Runs statements on a session of its own; "" or the first error.
  static std::string run(const std::vector<std::string>& statements) {
    marovent::testing_env::MySqlServer my;
    auto session = marovent::db::open_mysql_session(my.options(), std::chrono::seconds(10));
    if (!session) return session.error();
    // Stops at the first failure, since later statements build on earlier ones: refs needs items
    // and counters for its foreign keys.
    for (const auto& sql : statements)
      if (mysql_query(session->get(), sql.c_str()) != 0)
        return sql + ": " + mysql_error(session->get());
    return "";
  }
  void SetUp() override {
    // The names are odd on purpose: Sys differs from the system database sys by case alone, and
    // others hold a quote and a backslash. IF NOT EXISTS leaves an existing table as it is, so a
    // changed definition takes effect only once the old table is dropped from the server.
    ASSERT_EQ(run({
                  "CREATE DATABASE IF NOT EXISTS `Sys`",
                  "CREATE DATABASE IF NOT EXISTS `q'b\\s`",
                  "CREATE TABLE IF NOT EXISTS `q'b\\s`.`it's\\x` (id INT)",
                  "CREATE DATABASE IF NOT EXISTS marovent_schema",
                  "CREATE TABLE IF NOT EXISTS marovent_schema.items (id INT PRIMARY KEY, code "
                  "VARCHAR(10) NOT NULL DEFAULT '', note TEXT DEFAULT NULL, "
                  "twice INT GENERATED ALWAYS AS (id * 2) VIRTUAL, kept INT AS (id + 1) STORED)",
                  "CREATE TABLE IF NOT EXISTS marovent_schema.counters (id INT PRIMARY KEY, n "
                  "INT AUTO_INCREMENT UNIQUE KEY)",
                  "CREATE TABLE IF NOT EXISTS marovent_schema.refs (id INT PRIMARY KEY, r INT, "
                  "CONSTRAINT fk_a FOREIGN KEY (r) REFERENCES marovent_schema.items (id), "
                  "CONSTRAINT fk_b FOREIGN KEY (r) REFERENCES marovent_schema.counters (n))",
                  "CREATE OR REPLACE VIEW marovent_schema.item_codes AS SELECT code FROM "
                  "marovent_schema.items",
              }),
              "");
    connect("my", my_config());
  }
};
