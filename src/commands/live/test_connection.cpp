/*
 * Validates unsaved connection settings, runs the probe for their engine family and turns the
 * result into JSON. Validation failures return before any probe starts, while probe failures come
 * back in the result and have their text cleaned in one place.
 */
#include "commands/live/test_connection.hpp"

#include <fmt/format.h>

#include "commands/live/test_connection_probes.hpp"
#include "drivers/common/error_text.hpp"
#include "lib/app_state.hpp"
#include "models/engines.hpp"
#include "util/ascii.hpp"

namespace marovent {

namespace {}  // namespace

Json TestConnectionResult::to_json() const {
  Json out = Json::object();
  out["ok"] = ok;
  if (error) out["error"] = *error;
  if (server_version) out["server_version"] = *server_version;
  if (latency_ms) out["latency_ms"] = *latency_ms;
  return out;
}

// A connection test takes the engine's name in any case.
const EngineInfo* tested_engine(const DbConfig& config) {
  return find_engine(ascii_lower(config.db_type));
}

std::optional<std::string> validate_test_input(const DbConfig& config) {
  const EngineInfo* engine = tested_engine(config);
  if (!engine)
    return fmt::format("unsupported database type: {}. Supported types: {}", config.db_type,
                       engine_names_text());
  if (config.host.empty()) return "host must not be empty";
  // An engine with no default port skips the port check, so whatever port the settings carry is
  // ignored here.
  if (!engine->default_port) return std::nullopt;
  // The default is not filled in for a missing port: none, 0 and 65536 are all refused, while 1
  // and 65535 pass.
  if (!config.port || *config.port < 1 || *config.port > 65535)
    return "port must be an integer between 1 and 65535 for this db_type";
  return std::nullopt;
}

TestConnectionResult test_connection(AppState& state, const DbConfig& config) {
  if (auto invalid = validate_test_input(config)) return TestConnectionResult::failure(*invalid);
  TestConnectionResult result;
  // The lookup cannot be null here, since validation has just used the same one and returned on
  // null.
  switch (tested_engine(config)->family) {
    case EngineFamily::Postgres:
      result = test_pg_connection(state.ssh, config);
      break;
    case EngineFamily::MySql:
      result = test_mysql_connection(state.ssh, config);
      break;
    case EngineFamily::Sqlite:
      result = test_sqlite_connection(config);
      break;
    case EngineFamily::Redis:
      result = test_redis_connection(state.ssh, config);
      break;
  }
  if (result.error) result.error = db::sanitize_tool_error(db::valid_utf8(*result.error));
  return result;
}

}  // namespace marovent
