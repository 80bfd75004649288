#pragma once

#include <string>
#include <utility>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The reply of a command that builds DDL: its statements as a JSON array, or why they could not
// be built.
inline Result<Json> statements_reply(Result<std::vector<std::string>> statements) {
  if (!statements) return fail(std::move(statements.error()));
  return Json(std::move(*statements));
}

}  // namespace marovent::commands
