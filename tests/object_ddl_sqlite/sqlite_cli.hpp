/*
 * Runs the sqlite3 command-line client through the shell and returns its text, so a test can
 * compare a database file with what a separate client reads from it. The schema reader builds on
 * the runner, which quotes the path and the command before the shell sees them.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

// What the sqlite3 command-line client prints for `command` on file `path`.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // A single-quoted shell string cannot hold a quote, so each one closes the string, adds an
  // escaped quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string sqlite3_cli(const std::filesystem::path& path, const std::string& command) {
  std::string shell =
      "sqlite3 -batch " + shell_quoted(path.string()) + " " + shell_quoted(command) + " 2>&1";
  FILE* pipe = popen(shell.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run sqlite3");
  std::string out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The objects of `.schema`, each statement as the client prints it, as a set.
inline std::set<std::string> schema_objects(const std::filesystem::path& path) {
  std::set<std::string> out;
  std::string current;
  std::string text = sqlite3_cli(path, ".schema");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A statement may span several lines, so a line that begins with CREATE ends the one before
    // it; the last is added after the loop.
    if (line.rfind("CREATE ", 0) == 0 && !current.empty()) {
      out.insert(current);
      current.clear();
    }
    current += line + "\n";
    start = end + 1;
  }
  if (!current.empty()) out.insert(current);
  return out;
}
