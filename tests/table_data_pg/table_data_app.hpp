/*
 * Prepares the session and requests of the table-data tests: SetUp connects under the id "pg",
 * args builds a request for that id, and page sends it to get_table_data and returns the reply.
 * The entries built by filter and sort go into the filters and sorts arrays of extra.
 */
#pragma once

#include "../pg/fixture_db.hpp"
#include "../support/live_app.hpp"

// A live PostgreSQL connection "pg" to the table-data fixture database.
class PgTableDataTest : public LiveAppTest {
 protected:
  static marovent::Json pg_config() {
    marovent::testing_env::PgServer pg;
    return {{"db_type", "postgresql"}, {"host", pg.host},         {"port", pg.port},
            {"username", pg.user},     {"password", pg.password}, {"database", fixture_db()}};
  }
  static std::string fixture_db() {
    // The static local makes the database on the first call only; later calls in the same process
    // reuse its name.
    static std::string name =
        marovent::testing_env::fixture_database("marovent_table_data", {"pg/table_data.sql"});
    return name;
  }
  void SetUp() override { connect("pg", pg_config()); }

  marovent::Json args(const std::string& table, marovent::Json extra = marovent::Json::object(),
                      const std::string& schema = "public") {
    marovent::Json a = {{"connectionId", "pg"}, {"schema", schema}, {"table", table}};
    // Members of extra replace the defaults, so a test can send another connectionId.
    a.update(extra);
    return a;
  }
  marovent::Json page(const std::string& table, marovent::Json extra = marovent::Json::object(),
                      const std::string& schema = "public") {
    return ok("get_table_data", args(table, std::move(extra), schema));
  }
  static marovent::Json filter(const std::string& column, const std::string& op,
                               const std::string& value) {
    return {{"id", "f"}, {"column", column}, {"operator", op}, {"value", value}};
  }
  static marovent::Json sort(const std::string& column, const std::string& order) {
    return {{"id", "s"}, {"column", column}, {"order", order}};
  }
};
