/*
 * Formats a fixed greeting around the name, which may be empty.
 */
#include "lib/greet.hpp"

#include <fmt/format.h>

namespace marovent {

Result<Json> greet(const std::string& name) {
  return Json(fmt::format("Hello, {}! You've been greeted from Marovent.", name));
}

}  // namespace marovent
