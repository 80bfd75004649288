#pragma once

#include <string>

#include "util/result.hpp"

namespace marovent::db {

// The whole file at `path` in one buffer (sized from the file, without a second copy), checked
// to be well-formed UTF-8. Fails with the system's text ("No such file or directory (os error
// 2)") or with kNotUtf8.
Result<std::string> read_dump_text(const std::string& path);

inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

}  // namespace marovent::db
