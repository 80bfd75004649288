/*
 * Tries a login for each engine family and reports the outcome with the server version and the
 * time taken. The networked probes share one path: resolve the target, which may open a probe
 * tunnel, connect to it, close the tunnel by its key, then build the result. Every return after
 * the target is resolved has to pass through close_probe_tunnel first. SQLite opens its file
 * directly and needs none of this.
 */
#include "commands/live/test_connection_probes.hpp"

#include <chrono>

#include "commands/live/test_connection_target.hpp"
#include "db/live/connect/redis_ping.hpp"
#include "db/live/connect/server_version.hpp"
#include "drivers/mysql/live.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/sqlite/connection.hpp"
#include "drivers/tls/tls.hpp"
#include "models/engines.hpp"
#include "util/elapsed.hpp"

namespace marovent {

namespace {

using Clock = std::chrono::steady_clock;
// Bounds the PostgreSQL connect, the wait for a MySQL session and the Redis ping; the SQLite probe
// has no limit.
constexpr std::chrono::seconds kLoginLimit{10};

// The version may be empty: the test still counts as passed and to_json leaves the field out.
TestConnectionResult success(std::optional<std::string> version, std::uint64_t latency) {
  return {.ok = true, .error = {}, .server_version = std::move(version), .latency_ms = latency};
}

}  // namespace

TestConnectionResult test_pg_connection(Poisonable<SshTunnelManager>& ssh, const DbConfig& config) {
  auto target = resolve_connect_target(ssh, config);
  if (!target) return TestConnectionResult::failure(target.error());

  auto tls = db::build_tls_config(db::pg_tls_decision(config.ssl_mode), config.ssl_ca_path,
                                  config.ssl_cert_path, config.ssl_key_path);
  // The target is already resolved, so this early return has to close the tunnel itself.
  if (!tls) {
    close_probe_tunnel(ssh, target->probe_key);
    return TestConnectionResult::failure(tls.error());
  }
  db::PgSettings settings;
  // TLS checks the configured name even when the tunnel's loopback end is dialled.
  settings.host = config.host;
  // A probe key means target->host is the tunnel's local end. With host "db1" behind a tunnel, the
  // loopback end is dialled while `host` stays "db1"; without a tunnel `dial` is left unset.
  if (target->probe_key) settings.dial = target->host;
  settings.port = target->port;
  const EngineInfo& pg = family_engine(EngineFamily::Postgres);
  settings.user = config.username.value_or(std::string(pg.default_user));
  settings.password = config.password.value_or("");
  settings.database = config.database.value_or(std::string(pg.default_database));
  settings.connect_timeout_seconds = static_cast<int>(kLoginLimit.count());

  auto started = Clock::now();
  auto live = db::connect_pg_with(settings, *tls);
  // Read before the tunnel is closed and the version fetched, so it times the connect and login
  // alone.
  std::uint64_t latency = elapsed_ms(started);
  // Closed before the outcome is looked at, so that a failed login and a good one both release it.
  close_probe_tunnel(ssh, target->probe_key);
  if (!live) return TestConnectionResult::failure(live.error().message);
  auto version = db::pg_server_version((*live)->lock().conn());
  return success(std::move(version), latency);
}

TestConnectionResult test_mysql_connection(Poisonable<SshTunnelManager>& ssh,
                                           const DbConfig& config) {
  auto target = resolve_connect_target(ssh, config);
  if (!target) return TestConnectionResult::failure(target.error());

  db::MySqlConnectOptions options;
  options.host = target->host;
  options.port = target->port;
  const EngineInfo& my = family_engine(EngineFamily::MySql);
  options.user = config.username.value_or(std::string(my.default_user));
  options.password = config.password.value_or("");
  options.database = config.database.value_or(std::string(my.default_database));
  options.tls = db::mysql_tls(config.ssl_mode, config.ssl_ca_path);
  // options.host may be the tunnel's local end, so the name for TLS is set apart from it, to the
  // configured host.
  options.tls.server_name = config.host;
  db::MySqlPoolSettings pool;
  // One session is enough for a probe.
  pool.max_sessions = 1;
  pool.acquire_timeout = kLoginLimit;

  auto started = Clock::now();
  auto live = db::MySqlLive::open(options, pool);
  close_probe_tunnel(ssh, target->probe_key);
  if (!live) return TestConnectionResult::failure(live.error());
  std::optional<std::string> version;
  // If no session can be leased the version stays empty, and the test still succeeds because the
  // open did.
  if (auto lease = (*live)->acquire()) version = db::mysql_server_version(lease->get());
  return success(std::move(version), elapsed_ms(started));
}

TestConnectionResult test_sqlite_connection(const DbConfig& config) {
  // Started before the open, so the latency covers opening the file and reading the version.
  auto started = Clock::now();
  // A test must not leave a new empty database behind a mistyped path.
  auto conn = db::SqliteConnection::open(config.host, db::sqlite_read_write_flags());
  if (!conn) return TestConnectionResult::failure(conn.error());
  auto version = db::sqlite_library_version(*conn);
  return success(std::move(version), elapsed_ms(started));
}

TestConnectionResult test_redis_connection(Poisonable<SshTunnelManager>& ssh,
                                           const DbConfig& config) {
  auto target = resolve_connect_target(ssh, config);
  if (!target) return TestConnectionResult::failure(target.error());
  auto started = Clock::now();
  auto version = db::redis_ping(target->host, target->port, config.password, kLoginLimit);
  // Taken before the tunnel is closed, which keeps the closing time out of the reported latency.
  std::uint64_t latency = elapsed_ms(started);
  close_probe_tunnel(ssh, target->probe_key);
  if (!version) return TestConnectionResult::failure(version.error());
  return success(std::move(*version), latency);
}

}  // namespace marovent
