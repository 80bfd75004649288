#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "util/json.hpp"

namespace marovent {

// What a statement of a script that returned no rows reported, or why the script stopped.
struct StatementNotice {
  std::size_t statement_index = 0;  // in the split script, from 0
  std::string kind;                 // "dml", "ddl" or "error"
  std::string text;
  std::optional<std::int64_t> affected;  // null where the engine reports none, and for errors
  // An error's fields that its text leaves out (a PostgreSQL SQLSTATE and source location).
  std::optional<std::string> details = std::nullopt;
};

// statement_index, kind, text, affected, in this order; then details, only where there are any.
Json to_json(const StatementNotice& notice);

}  // namespace marovent
