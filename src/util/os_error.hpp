#pragma once

#include <string>
#include <system_error>

#include <fmt/format.h>

namespace marovent {

// A system error as the jobs report it: "No such file or directory (os error 2)".
inline std::string os_error_text(int code) {
  return fmt::format("{} (os error {})", std::generic_category().message(code), code);
}

}  // namespace marovent
