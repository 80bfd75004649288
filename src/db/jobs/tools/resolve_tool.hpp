#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marovent::db {

// Which executable runs for a vendor's client tool, and where it came from.
struct ResolvedTool {
  std::string path;                   // the bare name (found on PATH when started) or a copy
  std::optional<std::string> source;  // "system", "bundled", or none
};

// How long a "--version" probe may run before it is killed.
inline constexpr std::chrono::seconds kToolProbeLimit{5};

// "system" when the bare name could be started; else the shipped copy, "bundled"; else the
// bare name without a source, so that the caller's own start reports what is missing.
ResolvedTool pick_tool(bool system_started, const std::optional<std::string>& shipped,
                       std::string_view name);

// Tries "{name} --version" from the search path, and looks for `resource_dir`/pg_tools/{name}
// (mysql_tools for the MySQL one); an empty `resource_dir` has no shipped copies. Never fails.
ResolvedTool resolve_tool(const std::filesystem::path& resource_dir, std::string_view name);
ResolvedTool resolve_mysql_tool(const std::filesystem::path& resource_dir, std::string_view name);

struct PgToolPaths {
  std::string pg_dump;
  std::string pg_restore;
  std::string psql;
};
struct MySqlToolPaths {
  std::string dump;    // mariadb-dump
  std::string client;  // mariadb
};
// The paths of resolve_tool for each; the system's tool is probed only where a shipped copy
// could take its place.
PgToolPaths resolve_tool_paths(const std::filesystem::path& resource_dir);
MySqlToolPaths resolve_mysql_tool_paths(const std::filesystem::path& resource_dir);

// How much of a probe's standard output is kept: a version is a line or two, and a tool that
// floods its output must not grow this process. The rest is read and dropped.
inline constexpr std::size_t kVersionTextCap = 4096;

// The version text of what a probe printed, of which at most kVersionTextCap + 1 bytes were
// kept: the whole text when it fits the cap, else its whole lines within the cap; trimmed, and
// none when it is not valid UTF-8 or no whole line fits.
std::optional<std::string> version_text(std::string_view out);

// One "{path} --version" run: whether it started, and its version text (the empty text when it
// printed nothing). Exit status and standard error do not count; a run killed at the limit has
// started and has no version.
struct VersionProbe {
  bool started = false;
  std::optional<std::string> version;
};
VersionProbe probe_version(const std::string& path);

// Whether the "{path} --help" text lists `option` ("--dump-history"), which a tool of another
// release or vendor may lack. A tool that does not start, or answers nothing within
// kToolProbeLimit, does not.
bool tool_offers_option(const std::string& path, std::string_view option);
std::optional<std::string> get_version(const std::string& path);

}  // namespace marovent::db
