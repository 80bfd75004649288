#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "../pg/pg_server.hpp"
#include "util/child_process.hpp"

namespace marovent::test_support {

// What psql prints for `options` (its -c commands, -v settings, output flags) in `database`
// (the server's own when empty), without reading any psqlrc; the password goes in the
// environment.
inline ChildOutput psql_client(const std::vector<std::string>& options,
                               const std::string& database = "") {
  testing_env::PgServer pg;
  const std::string port = std::to_string(pg.port);
  const std::string& name = database.empty() ? pg.database : database;
  std::vector<std::string> argv{"psql", "-X", "-h", pg.host, "-p", port, "-U", pg.user, "-d", name};
  argv.insert(argv.end(), options.begin(), options.end());
  auto run = run_child({argv, {{"PGPASSWORD", pg.password}}});
  if (!run) throw std::runtime_error("psql failed to start: " + run.error());
  return std::move(*run);
}

}  // namespace marovent::test_support
