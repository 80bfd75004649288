#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/source_tree.hpp"
#include "pg_server.hpp"

namespace marovent::testing_env {

inline std::string read_fixture(const std::string& relative) {
  std::ifstream in(marovent::test_support::fixtures_dir() + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a script of several statements; "" on success, else the error.
inline std::string pg_run_script(PGconn* conn, const std::string& sql) {
  db::PgResultPtr r(PQexec(conn, sql.c_str()));
  auto status = PQresultStatus(r.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return "";
  return PQresultErrorMessage(r.get());
}

inline db::PgConnPtr pg_open(const PgServer& pg, const std::string& database) {
  auto s = pg.settings();
  std::string conninfo =
      fmt::format("host={} port={} user={} password={} dbname={} sslmode=disable", s.host, s.port,
                  s.user, s.password, database);
  db::PgConnPtr conn(PQconnectdb(conninfo.c_str()));
  if (PQstatus(conn.get()) != CONNECTION_OK)
    throw std::runtime_error("cannot open " + database + ": " + PQerrorMessage(conn.get()));
  PQsetNoticeProcessor(
      conn.get(), [](void*, const char*) {}, nullptr);
  return conn;
}

// A database made from fixture scripts and shared by every test process of the run: made once
// per content of the scripts (stamped in the database's comment), under an advisory lock so
// that test processes running at once wait for the first to finish. Returns its name.
inline std::string fixture_database(const std::string& name,
                                    const std::vector<std::string>& scripts) {
  PgServer pg;
  std::string text;
  for (const auto& s : scripts) text += read_fixture(s) + "\n";
  std::string stamp = fmt::format("fixture {:x}", std::hash<std::string>{}(text));
  auto admin = pg_open(pg, pg.database);
  std::string lock = fmt::format("SELECT pg_advisory_lock(hashtext('{}'))", name);
  if (auto e = pg_run_script(admin.get(), lock); !e.empty()) throw std::runtime_error(e);
  std::string current = pg_scalar(
      admin.get(),
      fmt::format("SELECT coalesce(shobj_description(oid, 'pg_database'), '') FROM pg_database "
                  "WHERE datname = '{}' UNION ALL SELECT 'none' LIMIT 1",
                  name)
          .c_str());
  if (current != stamp) {
    for (const auto& sql : {fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name),
                            fmt::format("CREATE DATABASE \"{}\"", name)})
      if (auto e = pg_run_script(admin.get(), sql); !e.empty()) throw std::runtime_error(e);
    auto conn = pg_open(pg, name);
    if (auto e = pg_run_script(conn.get(), text); !e.empty()) {
      ADD_FAILURE() << "loading " << name << ": " << e;
      throw std::runtime_error(e);
    }
    pg_run_script(admin.get(), fmt::format("COMMENT ON DATABASE \"{}\" IS '{}'", name, stamp));
  }
  pg_run_script(admin.get(), fmt::format("SELECT pg_advisory_unlock(hashtext('{}'))", name));
  return name;
}

}  // namespace marovent::testing_env
