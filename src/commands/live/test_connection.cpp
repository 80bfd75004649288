#include "commands/live/test_connection.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/live/test_connection_probes.hpp"
#include "db/error_text.hpp"
#include "lib/app_state.hpp"

namespace marovent {

namespace {

constexpr std::array<std::string_view, 5> kEngines = {"postgresql", "mysql", "mariadb", "sqlite",
                                                      "redis"};

std::string lower_ascii(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

Json TestConnectionResult::to_json() const {
  Json out = Json::object();
  out["ok"] = ok;
  if (error) out["error"] = *error;
  if (server_version) out["server_version"] = *server_version;
  if (latency_ms) out["latency_ms"] = *latency_ms;
  return out;
}

std::optional<std::string> validate_test_input(const DbConfig& config) {
  std::string engine = lower_ascii(config.db_type);
  if (std::ranges::find(kEngines, engine) == kEngines.end())
    return fmt::format("unsupported database type: {}. Supported types: {}", config.db_type,
                       fmt::join(kEngines, ", "));
  if (config.host.empty()) return "host must not be empty";
  if (engine == "sqlite") return std::nullopt;
  if (!config.port || *config.port < 1 || *config.port > 65535)
    return "port must be an integer between 1 and 65535 for this db_type";
  return std::nullopt;
}

TestConnectionResult test_connection(AppState& state, const DbConfig& config) {
  if (auto invalid = validate_test_input(config)) return TestConnectionResult::failure(*invalid);
  std::string engine = lower_ascii(config.db_type);
  TestConnectionResult result;
  if (engine == "postgresql")
    result = test_pg_connection(state.ssh, config);
  else if (engine == "mysql" || engine == "mariadb")
    result = test_mysql_connection(state.ssh, config);
  else if (engine == "sqlite")
    result = test_sqlite_connection(config);
  else
    result = test_redis_connection(state.ssh, config);
  if (result.error) result.error = db::sanitize_tool_error(db::valid_utf8(*result.error));
  return result;
}

}  // namespace marovent
