/*
 * Reads and writes whole files as raw bytes and lists a folder's direct entries by name, so tests
 * can compare disk contents exactly.
 */
#pragma once

#include "in_child.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace marovent::test_support {

// A file that cannot be opened reads as "", just like an empty one.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  // Being sorted, two listings compare equal whatever order the directory yields.
  return names;
}

}  // namespace marovent::test_support
