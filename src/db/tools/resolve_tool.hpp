#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace marovent::db {

// Where a client tool of a database vendor was found.
struct ResolvedTool {
  std::string command;  // what to start
  std::string source;   // "path", "bundled" or "fallback"
};

// The bare name when "{name} --version" can be started from the search path; else the copy
// under `resource_dir`/pg_tools when that file exists; else the bare name again, so that the
// caller's own start reports what is missing. Never fails.
ResolvedTool resolve_tool(const std::filesystem::path& resource_dir, std::string_view name);

}  // namespace marovent::db
