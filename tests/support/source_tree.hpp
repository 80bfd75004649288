#pragma once

#include <string>

namespace marovent::test_support {

// Folders of the checkout that tests read from. Only source_tree.cpp is compiled with their
// place: in every suite's compile line it would keep a clone in another folder from reusing
// the objects the compiler cache holds for this one.
std::string source_dir();
std::string fixtures_dir();  // tests/fixtures

}  // namespace marovent::test_support
