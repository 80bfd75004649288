/*
 * Decides which copy of a database command-line tool to run and finds out what that copy can do. A
 * tool is probed by running it under its bare name with --version; if it starts, the system's copy
 * wins over one in the resource folder, and if neither is there the bare name is returned with no
 * source. pick_tool holds that rule, and both the full resolution and the path-only one go through
 * it. The probes start real processes and wait for them, each up to kToolProbeLimit.
 */
#include "db/jobs/tools/resolve_tool.hpp"

#include <string_view>
#include <system_error>

#include "drivers/common/error_text.hpp"
#include "util/child_process.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

constexpr std::string_view kPgFolder = "pg_tools";
constexpr std::string_view kMySqlFolder = "mysql_tools";

// A successful result means only that the tool started: its exit code is not looked at here, and a
// run that hit the deadline still comes back as a result, with timed_out set.
Result<ChildOutput> run_version(const std::string& path) {
  ChildStreams streams;
  // One byte past the cap tells a text that fits from one that was cut.
  streams.out_cap = kVersionTextCap + 1;
  streams.err_cap = 0;
  streams.deadline = std::chrono::steady_clock::now() + kToolProbeLimit;
  return run_child({{path, "--version"}, {}}, streams);
}

std::optional<std::string> shipped_copy(const std::filesystem::path& resource_dir,
                                        std::string_view folder, std::string_view name) {
  // With an empty folder the candidate would become the relative path pg_tools/pg_dump, looked up
  // in whatever the working directory is.
  if (resource_dir.empty()) return std::nullopt;
  std::filesystem::path candidate = resource_dir / folder / std::string(name);
  std::error_code ec;
  // Any entry counts: one that cannot be run is reported as bundled and not found.
  if (!std::filesystem::exists(std::filesystem::status(candidate, ec))) return std::nullopt;
  return valid_utf8(candidate.native());
}

ResolvedTool resolve_in(const std::filesystem::path& resource_dir, std::string_view folder,
                        std::string_view name) {
  // The system's tool is probed even when a shipped copy exists, because the answer also decides
  // the reported source.
  bool system_started = static_cast<bool>(run_version(std::string(name)));
  return pick_tool(system_started, shipped_copy(resource_dir, folder, name), name);
}

// The path alone: without a shipped copy it is the bare name whether or not the system's tool
// starts, so the probe (a process, for some tools a script interpreter) is left out.
std::string path_in(const std::filesystem::path& resource_dir, std::string_view folder,
                    std::string_view name) {
  auto shipped = shipped_copy(resource_dir, folder, name);
  if (!shipped) return std::string(name);
  return pick_tool(static_cast<bool>(run_version(std::string(name))), shipped, name).path;
}

std::string trim_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return "";
  auto last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Starts nothing itself. With both copies present the result is the bare name and "system"; with
// only a shipped one, its path and "bundled". A missing source, not an empty path, is the sign
// that neither was found.
ResolvedTool pick_tool(bool system_started, const std::optional<std::string>& shipped,
                       std::string_view name) {
  if (system_started) return {std::string(name), "system"};
  if (shipped) return {*shipped, "bundled"};
  return {std::string(name), std::nullopt};
}

ResolvedTool resolve_tool(const std::filesystem::path& resource_dir, std::string_view name) {
  return resolve_in(resource_dir, kPgFolder, name);
}

ResolvedTool resolve_mysql_tool(const std::filesystem::path& resource_dir, std::string_view name) {
  return resolve_in(resource_dir, kMySqlFolder, name);
}

// Each tool is settled on its own, so a system pg_dump may be paired with a shipped psql. Where
// shipped copies exist this runs up to three probes one after another, so the wait can reach three
// times the limit.
PgToolPaths resolve_tool_paths(const std::filesystem::path& resource_dir) {
  PgToolPaths paths;
  paths.pg_dump = path_in(resource_dir, kPgFolder, "pg_dump");
  paths.pg_restore = path_in(resource_dir, kPgFolder, "pg_restore");
  paths.psql = path_in(resource_dir, kPgFolder, "psql");
  return paths;
}

MySqlToolPaths resolve_mysql_tool_paths(const std::filesystem::path& resource_dir) {
  MySqlToolPaths paths;
  paths.dump = path_in(resource_dir, kMySqlFolder, "mariadb-dump");
  paths.client = path_in(resource_dir, kMySqlFolder, "mariadb");
  return paths;
}

std::optional<std::string> version_text(std::string_view out) {
  // run_version asks for one byte more than the cap, so a larger size means the text was cut. Only
  // whole lines within the cap are kept, which also drops a character split by the cut before the
  // UTF-8 check; with no line end there is no version.
  if (out.size() > kVersionTextCap) {
    auto end = out.substr(0, kVersionTextCap).rfind('\n');
    if (end == std::string_view::npos) return std::nullopt;
    out = out.substr(0, end);
  }
  if (!is_valid_utf8(out)) return std::nullopt;
  // Blank output gives an empty string, which differs from the nullopt of unusable text.
  return trim_space(out);
}

VersionProbe probe_version(const std::string& path) {
  auto run = run_version(path);
  if (!run) return {};
  VersionProbe probe{true, std::nullopt};
  // A tool that ran out of time still counts as started, but its partial output is not taken for a
  // version.
  if (!run->timed_out) probe.version = version_text(run->out);
  return probe;
}

bool tool_offers_option(const std::string& path, std::string_view option) {
  ChildStreams streams;
  streams.out_cap = std::size_t{1} << 20;
  streams.err_cap = 0;
  streams.deadline = std::chrono::steady_clock::now() + kToolProbeLimit;
  auto run = run_child({{path, "--help"}, {}}, streams);
  // False means the option was not seen, which covers a tool that did not start or did not finish
  // in time as well as one that lacks it.
  if (!run || run->timed_out) return false;
  const std::string& help = run->out;
  auto is_name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  // Only a whole name counts: "--ssl" is not found in "--ssl-ca", where a dash follows, but is in
  // "--ssl=name". A partial hit moves the search on by one byte, so a later full match is still
  // found.
  for (auto at = help.find(option); at != std::string::npos; at = help.find(option, at + 1)) {
    std::size_t end = at + option.size();
    if ((at == 0 || !is_name_char(help[at - 1])) &&
        (end == help.size() || !is_name_char(help[end])))
      return true;
  }
  return false;
}

// Folds every failure into nullopt; a caller that must tell a missing tool from one with an
// unreadable version needs probe_version.
std::optional<std::string> get_version(const std::string& path) {
  return probe_version(path).version;
}

}  // namespace marovent::db
