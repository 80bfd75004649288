#include "db/tools/resolve_tool.hpp"

#include <system_error>

#include "util/child_process.hpp"

namespace marovent::db {

ResolvedTool resolve_tool(const std::filesystem::path& resource_dir, std::string_view name) {
  std::string bare(name);
  // Only whether the tool could be started counts: one that starts and exits with an error is
  // still taken from the search path.
  if (run_child({{bare, "--version"}, {}})) return {bare, "path"};
  std::filesystem::path bundled = resource_dir / "pg_tools" / bare;
  std::error_code ec;
  if (!resource_dir.empty() && std::filesystem::exists(bundled, ec))
    return {bundled.string(), "bundled"};
  return {bare, "fallback"};
}

}  // namespace marovent::db
