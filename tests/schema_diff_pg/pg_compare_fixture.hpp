/*
 * Gives comparison tests databases of their own on the test server and short ways to run SQL in
 * them. Dropping and creating go through a session on the PgServer's own database, since Postgres
 * won't drop the database a session is connected to. The class saves connections in the app and
 * sends comparisons and changes through it by connection id, while `scalar` reads over a direct
 * session, so a result can be checked without the app's help.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "../pg/fixture_db.hpp"
#include "../support/schema_diff_app.hpp"

namespace marovent::testing_env {

// A database of this test process's own: the round trips change it.
inline std::string compare_database(const std::string& suffix) {
  return fmt::format("marovent_sd_{}_{}", suffix, getpid());
}

inline void pg_admin(const std::string& sql) {
  PgServer pg;
  auto conn = pg_open(pg, pg.database);
  ASSERT_EQ(pg_run_script(conn.get(), sql), "") << sql;
}

// A suite's database made anew, whatever a run that was killed left of it.
inline void make_fresh_database(const std::string& db) {
  // FORCE ends sessions still connected to the database, which would otherwise make the drop fail.
  // Postgres refuses both statements inside a transaction block, so each is sent as a script of
  // its own.
  pg_admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", db));
  pg_admin(fmt::format("CREATE DATABASE {}", db));
}

inline void drop_database(const std::string& db) {
  pg_admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", db));
}

inline void pg_load(const std::string& db, const std::string& sql) {
  PgServer pg;
  auto conn = pg_open(pg, db);
  ASSERT_EQ(pg_run_script(conn.get(), sql), "") << sql;
}

}  // namespace marovent::testing_env

// Comparisons between saved PostgreSQL connections of the test server.
class PgCompareApp : public SchemaDiffAppTest {
 protected:
  // A saved PostgreSQL connection to `db`, opened.
  std::string open(const std::string& name, const std::string& db) {
    marovent::testing_env::PgServer pg;
    marovent::Json config{{"db_type", "postgresql"}, {"host", pg.host},         {"port", pg.port},
                          {"username", pg.user},     {"password", pg.password}, {"database", db}};
    return save_and_connect(name, config);
  }
  marovent::Result<marovent::Json> compare(const std::string& source,
                                           const std::string& source_schema,
                                           const std::string& target,
                                           const std::string& target_schema) {
    return compare_schemas(source, source_schema, target, target_schema);
  }
  void ddl(const std::string& id, const std::string& sql) {
    auto ran = call("execute_change", {{"connectionId", id},
                                       {"change", {{"type", "ddl"}, {"id", "d"}, {"sql", sql}}}});
    ASSERT_TRUE(ran) << sql << ": " << ran.error();
  }
  std::string scalar(const std::string& db, const std::string& sql) {
    marovent::testing_env::PgServer pg;
    auto conn = marovent::testing_env::pg_open(pg, db);
    return marovent::testing_env::pg_scalar(conn.get(), sql.c_str());
  }
};
