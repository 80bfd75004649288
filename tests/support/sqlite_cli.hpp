#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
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

// What the sqlite3 shell prints for `command`, its error output after the rest, whether or not
// the command succeeds.
inline std::string sqlite3_printed(const std::filesystem::path& db, const std::string& command) {
  auto run = run_child({{"sqlite3", db.string(), command}, {}});
  if (!run) throw std::runtime_error("sqlite3 failed: " + run.error());
  return run->out + run->err;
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

// The objects of `.schema`, each statement as the shell prints it, as a set.
inline std::set<std::string> schema_objects(const std::filesystem::path& db) {
  std::set<std::string> out;
  std::string current;
  const std::string text = sqlite3_shell(db, ".schema");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.starts_with("CREATE ") && !current.empty()) {
      out.insert(current);
      current.clear();
    }
    current += line + "\n";
    start = end + 1;
  }
  if (!current.empty()) out.insert(current);
  return out;
}

}  // namespace marovent::test_support
