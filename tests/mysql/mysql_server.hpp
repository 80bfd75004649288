#pragma once

#include <string>

#include "../pg/service_env.hpp"
#include "drivers/mysql/conn.hpp"
#include "util/json.hpp"

namespace marovent::testing_env {

// The loopback MariaDB that scripts/services/mariadb.sh started.
struct MySqlServer {
  std::string host = require_env("MYSQL_HOST");
  std::uint16_t port = require_port("MYSQL_PORT");
  std::string user = require_env("MYSQL_USER");
  std::string password = require_env("MYSQL_PASSWORD");
  std::string database = require_env("MYSQL_DATABASE");
  std::string other_name_host = require_env("MYSQL_OTHER_NAME_HOST");
  std::string ca_file = require_env("MYSQL_CA_FILE");

  db::MySqlConnectOptions options() const { return {host, port, user, password, database, {}}; }
  // The db_connect config of a MariaDB connection to `name` (the test database when empty).
  Json config(const std::string& name = "") const {
    return {{"db_type", "mariadb"}, {"host", host},
            {"port", port},         {"username", user},
            {"password", password}, {"database", name.empty() ? database : name}};
  }
};

// The first column of the first row of `sql`, as text.
inline std::string mysql_scalar(MYSQL* m, const std::string& sql) {
  if (mysql_query(m, sql.c_str()) != 0) return "error: " + std::string(mysql_error(m));
  MYSQL_RES* res = mysql_store_result(m);
  if (!res) return "error: no result";
  MYSQL_ROW row = mysql_fetch_row(res);
  std::string out = row && row[0] ? row[0] : "NULL";
  mysql_free_result(res);
  return out;
}

}  // namespace marovent::testing_env
