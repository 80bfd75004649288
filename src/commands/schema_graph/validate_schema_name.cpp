/*
 * Checks a schema name for emptiness and for a fixed set of refused sequences.
 */
#include <fmt/format.h>

#include "commands/schema_graph/schema_graph.hpp"

namespace marovent::commands {

Result<void> validate_schema_name(std::string_view name) {
  if (name.empty()) return fail("Schema name cannot be empty");
  // One hit anywhere refuses the whole name: "a;b" fails, "a_b" passes.
  for (std::string_view refused : {";", "--", "/*", "'", "\"", "\\"})
    if (name.find(refused) != std::string_view::npos)
      return fail(fmt::format("Invalid schema name: {}", name));
  return {};
}

}  // namespace marovent::commands
