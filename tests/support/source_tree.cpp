/*
 * Builds the test folder paths from a directory fixed at compile time.
 */
#include "source_tree.hpp"

namespace marovent::test_support {

std::string source_dir() {
  return MAROVENT_SOURCE_DIR;
}

std::string fixtures_dir() {
  return source_dir() + "/tests/fixtures";
}

}  // namespace marovent::test_support
