/*
 * Finds each dump and restore tool from the app's resource directory, asks it for its version and
 * folds the two probes of an engine family into one status reply. A probe that does not start is
 * reported in the reply rather than as an error.
 */
#include "commands/jobs/tool_probes.hpp"

#include "db/jobs/tools/resolve_tool.hpp"
#include "models/jobs.hpp"

namespace marovent::commands {
namespace {

ToolProbe probe(const db::ResolvedTool& tool) {
  auto run = db::probe_version(tool.path);
  // Only the version text is moved out of `run`; `source` says which place the lookup chose.
  return {run.started, std::move(run.version), tool.source};
}

}  // namespace

Result<Json> detect_pg_tools(AppHandle& app) {
  auto resources = app.resource_dir();
  ToolProbe dump = probe(db::resolve_tool(resources, "pg_dump"));
  ToolProbe restore = probe(db::resolve_tool(resources, "pg_restore"));
  return pg_tool_status_json(dump, restore);
}

Result<Json> detect_mysql_tools(AppHandle& app) {
  auto resources = app.resource_dir();
  ToolProbe dump = probe(db::resolve_mysql_tool(resources, "mariadb-dump"));
  ToolProbe client = probe(db::resolve_mysql_tool(resources, "mariadb"));
  return mysql_tool_status_json(dump, client);
}

}  // namespace marovent::commands
