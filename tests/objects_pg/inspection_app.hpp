#pragma once

#include <fmt/format.h>

#include <string>

#include "../pg/fixture_db.hpp"
#include "../support/live_app.hpp"

// A live PostgreSQL connection "pg" to the object-inspection fixture database, and a session of
// the test's own ("admin") on the same database to set things up and look.
class PgInspectionTest : public LiveAppTest {
 protected:
  static std::string inspection_db() {
    static std::string name = marovent::testing_env::fixture_database("marovent_object_inspection",
                                                                      {"pg/object_inspection.sql"});
    return name;
  }
  static marovent::Json pg_config(const std::string& database, std::uint16_t port = 0) {
    marovent::testing_env::PgServer pg;
    return {{"db_type", "postgresql"}, {"host", pg.host},         {"port", port ? port : pg.port},
            {"username", pg.user},     {"password", pg.password}, {"database", database}};
  }
  void SetUp() override {
    connect("pg", pg_config(inspection_db()));
    admin = marovent::testing_env::pg_open(server, inspection_db());
  }
  // Runs statements on the test's own session; "" or the error.
  std::string run(const std::string& sql) {
    return marovent::testing_env::pg_run_script(admin.get(), sql);
  }
  std::string scalar(const std::string& sql) {
    return marovent::testing_env::pg_scalar(admin.get(), sql.c_str());
  }
  // A name no other test process of the run uses.
  static std::string unique(const std::string& stem) {
    static int counter = 0;
    return fmt::format("{}_{}_{}", stem, ::getpid(), ++counter);
  }

  // The error of a reply that must fail; a success reads "replied" and its JSON.
  static std::string failure(const marovent::Result<marovent::Json>& r) {
    return r ? "replied " + r->dump() : r.error();
  }

  marovent::Json args(marovent::Json extra) {
    extra["connectionId"] = "pg";
    return extra;
  }

  // Runs a statement on "pg" as the query editor does, on the editor's session; the object
  // commands read on sessions of their own, which do not see what it sets.
  marovent::Json editor(const std::string& sql) {
    auto r = call("execute_query", args({{"query", sql}}));
    EXPECT_TRUE(r) << sql << ": " << r.error();
    return r ? *r : marovent::Json();
  }

  marovent::testing_env::PgServer server;
  marovent::db::PgConnPtr admin;
};
