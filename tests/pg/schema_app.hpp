#pragma once

#include "../support/live_app.hpp"
#include "fixture_db.hpp"

// Live PostgreSQL connections to the schema-browser fixture database.
class PgSchemaTest : public LiveAppTest {
 protected:
  static marovent::Json pg_config(const std::string& database, const std::string& user = "",
                                  const std::string& password = "") {
    marovent::testing_env::PgServer pg;
    return {{"db_type", "postgresql"},
            {"host", pg.host},
            {"port", pg.port},
            {"username", user.empty() ? pg.user : user},
            {"password", user.empty() ? pg.password : password},
            {"database", database}};
  }
  static std::string schema_browser_db() {
    static std::string name = marovent::testing_env::fixture_database("marovent_schema_browser",
                                                                      {"pg/schema_browser.sql"});
    return name;
  }
  // Opens "pg" on the schema-browser database.
  void SetUp() override { connect("pg", pg_config(schema_browser_db())); }
};
