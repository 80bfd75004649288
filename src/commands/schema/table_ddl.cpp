/*
 * Produces the text that creates one table. get_table_ddl looks up the live handle and branches by
 * engine: SQLite and MySQL answer over the live connection, while PostgreSQL collects the
 * connection settings, runs pg_dump as a child process on the executor's blocking side and waits
 * for the outcome through a promise. The dump is made valid UTF-8 and loses its restrict lines
 * before it becomes the JSON reply.
 */
#include "commands/schema/table_ddl.hpp"

#include <exception>
#include <future>

#include <fmt/format.h>

#include "commands/live/live_frame.hpp"
#include "db/jobs/tools/pg_tool_args.hpp"
#include "db/jobs/tools/resolve_tool.hpp"
#include "db/schema/inspection/table_ddl.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/connect.hpp"
#include "lib/app_handle.hpp"
#include "lib/app_state.hpp"
#include "runtime/executor.hpp"
#include "store/connections.hpp"
#include "util/child_process.hpp"

namespace marovent::commands {
namespace {

constexpr const char* kPgDumpNotFound =
    "pg_dump not found. Install PostgreSQL client tools or use the bundled tools to copy table "
    "schema.";

Result<Json> sqlite_ddl(db::SqliteConnection& connection, const std::string& table) {
  auto ddl = db::sqlite_table_ddl(connection, table);
  if (!ddl) return fail(fmt::format("table DDL not found for {}: {}", table, ddl.error()));
  return Json(std::move(*ddl));
}

constexpr const char* kPgDumpNeedsPassword =
    "pg_dump needs a password for this connection, and the connection was opened without one";

// The dump's settings: the saved connection under the store lock, then the tunnel's port under
// the ssh lock (never both at once), and the password the live session was opened with, which
// a session opened with a password typed for it alone has as well.
Result<db::PgConnParams> pg_dump_target(AppState& state, const std::string& connection_id,
                                        std::string password) {
  Connection saved;
  {
    auto store = state.store.lock();
    if (!store) return fail(std::move(store.error()));
    auto connections = catalog::get_connections(**store);
    if (!connections) return fail(std::move(connections.error()));
    auto found = std::ranges::find(*connections, connection_id, &Connection::id);
    if (found == connections->end())
      return fail(fmt::format("connection {} not found", connection_id));
    // Moved out of the list so that the entry outlives this block, whose end releases the store
    // lock before the ssh lock is taken.
    saved = std::move(*found);
  }
  std::optional<std::uint16_t> tunnel;
  {
    auto ssh = state.ssh.lock();
    if (!ssh) return fail(std::move(ssh.error()));
    tunnel = (*ssh)->get_local_port(connection_id);
  }
  return db::pg_dump_target(saved, std::move(password), tunnel);
}

// Runs on the executor's blocking side: the probe, then the dump.
Result<std::string> run_pg_dump_of_table(const std::string& tool, const db::PgConnParams& target,
                                         const db::ToolEnvironment& env, const std::string& schema,
                                         const std::string& table) {
  // Only an error from run_child itself counts as not found. The probe's exit status is not looked
  // at, so a tool that starts but exits with a failure still goes on to the dump.
  if (!run_child({{tool, "--version"}, {}})) return fail(kPgDumpNotFound);
  // With --no-password the tool fails instead of stopping at a prompt, which would leave the
  // caller waiting for an answer nobody can type.
  auto dump = run_child(
      {{tool, "--no-password", "--host=" + target.host, fmt::format("--port={}", target.port),
        "--username=" + target.user, "--dbname=" + target.database, "--schema-only", "--no-owner",
        "--table=" + db::pg_exact_table_pattern(schema, table)},
       env});
  if (!dump) return fail(fmt::format("pg_dump spawn failed: {}", dump.error()));
  if (!dump->succeeded()) {
    // The clearer text needs both signs: no password in the target and the tool saying that none
    // was supplied. Otherwise the tool's own error output is returned.
    if (target.password.empty() && dump->err.find("no password supplied") != std::string::npos)
      return fail(kPgDumpNeedsPassword);
    return fail(db::valid_utf8(dump->err));
  }
  return without_restrict_lines(db::valid_utf8(dump->out));
}

Result<Json> pg_ddl(AppState& state, AppHandle& app, const std::string& connection_id,
                    const db::PgLive& live, const std::string& schema, const std::string& table) {
  // Kept here and copied into the task, so the TLS configuration that env was built from stays
  // alive until the dump has ended.
  auto tls = live.cancel_data().tls_config;
  auto target = pg_dump_target(state, connection_id, live.password());
  if (!target) return fail(std::move(target.error()));
  auto env = db::dump_environment(*target, tls.get());
  std::filesystem::path resources = app.resource_dir();

  // The worker waits for the blocking side without holding any lock of the connection.
  auto done = std::make_shared<std::promise<Result<std::string>>>();
  // The task shares ownership of the promise, so the promise lives until its value is set,
  // whichever thread lets go first.
  auto result = done->get_future();
  runtime::Executor::shared().spawn_blocking(
      [done, resources, target = *target, env = std::move(env), tls, schema, table] {
        // Exceptions become failed results here, so the waiting caller receives an error value and
        // result.get() has nothing to rethrow from the dump.
        try {
          auto tool = db::resolve_tool(resources, "pg_dump");
          done->set_value(run_pg_dump_of_table(tool.path, target, env, schema, table));
        } catch (const std::exception& e) {
          done->set_value(fail(fmt::format("pg_dump task failed: {}", e.what())));
        } catch (...) {
          done->set_value(fail("pg_dump task failed: unknown error"));
        }
      });
  // Blocks the calling thread until the task has set its value.
  auto ddl = result.get();
  if (!ddl) {
    // Errors from the catch clauses are told apart by this prefix and returned unchanged; the
    // others, pg_dump's error output among them, go through sanitize_error. The prefix must stay
    // the same in all three places.
    if (ddl.error().starts_with("pg_dump task failed: ")) return fail(std::move(ddl.error()));
    return fail(db::sanitize_error(ddl.error()));
  }
  return Json(std::move(*ddl));
}

}  // namespace

std::string without_restrict_lines(std::string_view dump) {
  std::string out;
  out.reserve(dump.size());
  while (!dump.empty()) {
    auto end = dump.find('\n');
    // The newline stays with its line, so kept lines are copied byte for byte. A last line without
    // a newline takes the rest: "a\nb" gives "a\n" and then "b".
    std::string_view line = dump.substr(0, end == std::string_view::npos ? dump.size() : end + 1);
    // Done before the test below, so that a skipped line is consumed too and the loop comes to an
    // end.
    dump.remove_prefix(line.size());
    // Matches only at the start of a line and with the space after the word, so the same text
    // further along a line is kept.
    if (line.starts_with("\\restrict ") || line.starts_with("\\unrestrict ")) continue;
    out += line;
  }
  return out;
}

Result<Json> get_table_ddl(AppState& state, AppHandle& app, const std::string& connection_id,
                           const std::string& schema, const std::string& table) {
  auto handle = find_live(state, connection_id);
  if (!handle) return fail(std::move(handle.error()));
  if (auto* live = std::get_if<std::shared_ptr<db::SqliteLive>>(&*handle))
    return (*live)->read(
        [&](db::SqliteConnection& connection) { return sqlite_ddl(connection, table); });
  if (auto* live = std::get_if<std::shared_ptr<db::MySqlLive>>(&*handle)) {
    auto ddl = db::mysql_table_ddl(**live, schema, table);
    if (!ddl) return fail(std::move(ddl.error()));
    return Json(std::move(*ddl));
  }
  // PostgreSQL: the live session only tells the engine, its TLS and its password; no session
  // is held while the dump tool runs on a connection of its own.
  return pg_ddl(state, app, connection_id,
                std::get<std::shared_ptr<db::PgLivePool>>(*handle)->opened_with(), schema, table);
}

}  // namespace marovent::commands
