/*
 * Opens, drops and checks live connections. db_connect picks a helper by engine, and each helper
 * validates its settings, opens a session and calls register_live as its last step, so a failure
 * returns before anything is registered. For the networked engines a tunnel step sits between the
 * settings and the login, and its result is handed to the registry together with the session.
 * refresh_connection later reaches the registered session by its id through with_live.
 */
#include "commands/live/connection.hpp"

#include <fmt/format.h>

#include "commands/live/live_frame.hpp"
#include "commands/live/tunnel_step.hpp"
#include "db/live/connect/connect_settings.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/mysql/live.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/pg/live_pool.hpp"
#include "drivers/sqlite/connection.hpp"
#include "drivers/sqlite/live.hpp"
#include "drivers/tls/tls.hpp"
#include "lib/app_state.hpp"
#include "lib/live_registration.hpp"

namespace marovent::commands {
namespace {

std::string connection_failed(const std::string& text) {
  return fmt::format("Connection failed: {}", text);
}

Result<Json> connect_sqlite(AppState& state, const std::string& id, const DbConfig& config) {
  // The same flags go to the open and to SqliteLive, along with the path. They include create, so
  // connecting to a path with no file makes a new database there.
  const int flags = db::sqlite_read_write_create_flags();
  auto connection = db::SqliteConnection::open(config.host, flags);
  if (!connection) return fail(connection_failed(connection.error()));
  // Taken in a statement of its own, before the connection is moved: the order in which a call's
  // arguments are evaluated is unspecified, so inside register_live it could read a moved-from
  // connection.
  auto interrupt = connection->interrupt_handle();
  register_live(state, id,
                std::make_shared<db::SqliteLive>(std::move(*connection), config.host, flags),
                std::move(interrupt));
  return Json();
}

Result<Json> connect_postgres(AppState& state, const std::string& id, const DbConfig& config) {
  // The ports are checked before anything is dialled.
  auto port = config.port_or(db::family_port(EngineFamily::Postgres));
  if (!port) return fail(port.error());
  auto ssh = config.ssh_config();
  if (!ssh) return fail(ssh.error());
  auto decision = db::pg_tls_decision(config.ssl_mode);
  auto tls =
      db::build_tls_config(decision, config.ssl_ca_path, config.ssl_cert_path, config.ssl_key_path);
  // The certificate files are dealt with before the tunnel step, so a bad path fails without
  // opening a tunnel.
  if (!tls) return fail(db::sanitize_error(tls.error()));

  // A failed login drops its tunnel; a working connection under the same id keeps its own.
  auto tunnel = open_tunnel(state, id, *ssh, config.host, *port);
  if (!tunnel) return fail(tunnel.error());
  // Built after the tunnel because the address to dial comes from it.
  auto settings = db::pg_settings(config, tunnel->dial());
  if (!settings) return fail(settings.error());
  auto live = db::connect_pg_with(*settings, *tls);
  if (!live) return fail(connection_failed(db::pg_error_message(live.error())));
  // The session just opened is the editor's; the others open with the same settings.
  auto pool = db::PgLivePool::start(std::move(*live), std::move(*settings), *tls);
  // Read while `pool` still owns the object; the next call moves it away.
  auto cancel = pool->cancel_data();
  register_live(state, id, std::move(pool), std::move(cancel), tunnel->take());
  return Json();
}

Result<Json> connect_mysql(AppState& state, const std::string& id, const DbConfig& config) {
  // An empty host and one of blanks alone both give npos and are refused. A host such as " db" has
  // a match at index 1, so it passes and is not trimmed here.
  if (config.host.find_first_not_of(" \t\n\v\f\r") == std::string::npos)
    return fail("host is required");
  auto port = config.port_or(db::family_port(EngineFamily::MySql));
  if (!port) return fail(port.error());
  auto ssh = config.ssh_config();
  if (!ssh) return fail(ssh.error());

  auto tunnel = open_tunnel(state, id, *ssh, config.host, *port);
  if (!tunnel) return fail(tunnel.error());
  auto options = db::mysql_options(config, tunnel->dial());
  if (!options) return fail(options.error());
  auto live = db::MySqlLive::open(*options);
  if (!live) return fail(connection_failed(db::sanitize_error(live.error())));
  // The cancel data holds its own copy of the options the pool was opened with, so it does not
  // depend on the local that ends with this call. take() gives up the tunnel only now, after the
  // login has worked.
  register_live(state, id, std::move(*live), db::MySqlCancelData{*options, {}}, tunnel->take());
  return Json();
}

}  // namespace

Result<Json> db_connect(AppState& state, const std::string& connection_id, const DbConfig& config) {
  auto engine = db::engine_of(config.db_type);
  if (!engine) return fail(db::unsupported_engine_text(config.db_type));
  switch (*engine) {
    case db::Engine::Sqlite:
      return connect_sqlite(state, connection_id, config);
    case db::Engine::Postgres:
      return connect_postgres(state, connection_id, config);
    case db::Engine::MySql:
      return connect_mysql(state, connection_id, config);
  }
  // The switch has no default label, so a compiler that warns about unhandled enumerators points
  // at an engine added without a case. At run time such a value would end here with an error.
  return fail(db::unsupported_engine_text(config.db_type));
}

Result<Json> db_disconnect(AppState& state, const std::string& connection_id) {
  // The tunnel goes with its connection rather than listening on loopback until exit.
  forget_live(state, connection_id);
  return Json();
}

Result<Json> refresh_connection(AppState& state, const std::string& connection_id) {
  // The editor's session: the one whose failure the connection reports.
  return with_live(
      state, connection_id, LiveUse::Editor,
      [](db::SqliteConnection& connection) -> Result<Json> {
        auto stmt = connection.prepare("SELECT 1");
        if (!stmt) return fail(stmt.error());
        auto row = stmt->step();
        if (!row) return fail(row.error());
        // step() can succeed without giving a row, so `*row` is tested first; the column is read
        // only when there is one.
        if (!*row || stmt->column_int64(0) != 1) return fail("SELECT 1 returned no row");
        return Json();
      },
      [](db::PgLive::Session& session) -> Result<Json> {
        auto done = db::pg_select_one(session.conn());
        if (!done) return fail(done.error());
        return Json();
      },
      [](db::MySqlLive& live) -> Result<Json> {
        // The lease lives until the lambda returns, so the session stays reserved while the query
        // runs and its error is read.
        auto lease = live.acquire();
        if (!lease) return fail(db::sanitize_error(lease.error()));
        auto done = db::mysql_select_one(lease->get());
        if (!done) return fail(db::sanitize_error(done.error()));
        return Json();
      });
}

}  // namespace marovent::commands
