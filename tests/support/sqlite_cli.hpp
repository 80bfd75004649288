#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "util/child_process.hpp"

namespace marovent::test_support {

// What the sqlite3 shell prints for `command` on the database file (".dump", a query).
inline std::string sqlite3_shell(const std::filesystem::path& db, const std::string& command) {
  auto run = run_child({{"sqlite3", db.string(), command}, {}});
  if (!run || !run->succeeded())
    throw std::runtime_error("sqlite3 failed: " + (run ? run->err : run.error()));
  return run->out;
}

// Runs the SQL file through the sqlite3 shell against the database file, as a user restoring a
// dump would: the shell's error output, empty when every statement ran.
inline std::string sqlite3_script(const std::filesystem::path& db,
                                  const std::filesystem::path& script) {
  int fd = ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + script.string());
  ChildStreams streams;
  streams.stdin_fd = fd;
  auto run = run_child({{"sqlite3", "-bail", db.string()}, {}}, streams);
  ::close(fd);
  if (!run) throw std::runtime_error(run.error());
  return run->err;
}

}  // namespace marovent::test_support
