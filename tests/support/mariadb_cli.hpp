#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../mysql/mysql_server.hpp"
#include "util/child_process.hpp"

namespace marovent::test_support {

// What the mariadb client prints, tab-separated without headers, for `script` read from its
// standard input in `database` (none when empty), as a user would pipe it in: its standard
// output, then its error output. The password goes in the environment.
inline std::string mariadb_client(const std::string& database, const std::string& script) {
  testing_env::MySqlServer my;
  auto path = std::filesystem::temp_directory_path() /
              ("marovent-mariadb-" + std::to_string(::getpid()) + ".sql");
  std::ofstream(path) << script;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  ChildStreams streams;
  streams.stdin_fd = fd;
  std::vector<std::string> argv{
      "mariadb",          "--batch",          "--skip-column-names",
      "--protocol=TCP",   "--host=127.0.0.1", "--port=" + std::to_string(my.port),
      "--user=" + my.user};
  if (!database.empty()) argv.push_back(database);
  auto run = run_child({argv, {{"MYSQL_PWD", my.password}}}, streams);
  ::close(fd);
  std::filesystem::remove(path);
  if (!run) throw std::runtime_error("mariadb failed to start: " + run.error());
  return run->out + run->err;
}

}  // namespace marovent::test_support
