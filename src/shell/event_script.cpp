#include "shell/event_script.hpp"

#include <fmt/format.h>

namespace marovent::shell {

std::string event_script(const std::string& event, const Json& payload) {
  // ASCII-only JSON is also valid JavaScript source, whatever the payload holds.
  auto literal = [](const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
  };
  return fmt::format("window.__maroventEvent && window.__maroventEvent({}, {});",
                     literal(Json(event)), literal(payload));
}

}  // namespace marovent::shell
