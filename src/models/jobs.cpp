/*
 * Turns the results of two tool probes into one flat JSON reply, for the PostgreSQL pair and for
 * the MySQL pair. Both share a helper that writes null for a missing version or source, so the
 * reply has the same keys whether or not a tool was found.
 */
#include "models/jobs.hpp"

namespace marovent {
namespace {

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

// Both parameters have the same type, so swapped arguments would compile and report each tool
// under the other's keys.
Json pg_tool_status_json(const ToolProbe& pg_dump, const ToolProbe& pg_restore) {
  Json out = Json::object();
  out["pg_dump_found"] = pg_dump.found;
  out["pg_restore_found"] = pg_restore.found;
  out["pg_dump_version"] = optional_text(pg_dump.version);
  out["pg_restore_version"] = optional_text(pg_restore.version);
  out["pg_dump_source"] = optional_text(pg_dump.source);
  out["pg_restore_source"] = optional_text(pg_restore.source);
  return out;
}

Json mysql_tool_status_json(const ToolProbe& dump, const ToolProbe& client) {
  Json out = Json::object();
  out["mysqldumpFound"] = dump.found;
  out["mysqlFound"] = client.found;
  out["mysqldumpVersion"] = optional_text(dump.version);
  out["mysqlVersion"] = optional_text(client.version);
  out["mysqldumpSource"] = optional_text(dump.source);
  out["mysqlSource"] = optional_text(client.source);
  return out;
}

}  // namespace marovent
