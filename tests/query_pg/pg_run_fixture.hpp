#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "../pg/fixture_db.hpp"
#include "../support/query_run_app.hpp"

// Each test works in a schema of its own, so test processes running at once do not meet.
class PgRunTest : public QueryRunTest {
 protected:
  void SetUp() override {
    reconnect();
    schema = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ranges::transform(schema, schema.begin(), [](unsigned char c) { return std::tolower(c); });
    multi("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema +
          "; SET search_path = " + schema);
  }
  void TearDown() override { multi("ROLLBACK; DROP SCHEMA IF EXISTS " + schema + " CASCADE"); }
  // A value read by a session of its own, which sees only committed work.
  std::string other_client(const std::string& sql) {
    marovent::testing_env::PgServer pg;
    auto conn = marovent::testing_env::pg_open(pg, pg.database);
    return marovent::testing_env::pg_scalar(conn.get(),
                                            ("SET search_path = " + schema + "; " + sql).c_str());
  }
  // Whether the session with that backend pid runs a statement now.
  bool backend_active(const std::string& pid) {
    return other_client("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid +
                        " AND state = 'active'") == "1";
  }
  std::string backend_pid() {
    return multi("SELECT pg_backend_pid()")["result_sets"][0]["rows"][0][0].dump();
  }
  void reconnect() {
    marovent::testing_env::PgServer pg;
    connect("db", {{"db_type", "postgresql"},
                   {"host", pg.host},
                   {"port", pg.port},
                   {"username", pg.user},
                   {"password", pg.password},
                   {"database", pg.database}});
  }
  std::string schema;
};
