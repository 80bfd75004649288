#include "commands/jobs/pg_jobs.hpp"

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "commands/jobs/job_frame.hpp"
#include "commands/jobs/job_sides.hpp"
#include "db/drivers/pg_connect.hpp"
#include "db/error_text.hpp"
#include "db/tls.hpp"
#include "db/tools/pg_tool_args.hpp"
#include "db/tools/resolve_tool.hpp"
#include "db/tools/tool_outcome.hpp"
#include "db/tools/tool_output.hpp"

namespace marovent::commands {
namespace {

constexpr std::int64_t kDefaultPort = 5432;
constexpr const char* kDefaultName = "postgres";
constexpr const char* kLoopback = "127.0.0.1";

// One side as the task gets it: the tools' parameters and the saved TLS settings, which the
// task turns into files of its own (a job has no live session to borrow them from).
struct PgSide {
  db::PgConnParams params;
  std::optional<std::string> ssl_mode, ssl_ca_path, ssl_cert_path, ssl_key_path;
};

// The TLS files live as long as this object, so it is kept until the tools have ended.
struct PgSideEnvironment {
  std::shared_ptr<const db::TlsConfig> tls;
  db::ToolEnvironment env;
};

Result<PgSide> pg_side(AppState& state, AppHandle& app, const Connection& saved) {
  auto tunnel = job_tunnel_port(state, saved);
  if (!tunnel) return fail(std::move(tunnel.error()));
  PgSide side;
  side.params.host = saved.host;
  side.params.port = saved.port.value_or(kDefaultPort);
  side.params.user = saved.username.value_or(kDefaultName);
  side.params.database = saved.database.value_or(kDefaultName);
  side.params.password = job_password(app, saved.id);
  if (*tunnel) {
    // The saved name stays the one TLS checks; the address dialled is the tunnel's.
    side.params.dial = kLoopback;
    side.params.port = **tunnel;
  }
  side.ssl_mode = saved.ssl_mode;
  side.ssl_ca_path = saved.ssl_ca_path;
  side.ssl_cert_path = saved.ssl_cert_path;
  side.ssl_key_path = saved.ssl_key_path;
  return side;
}

Result<PgSideEnvironment> side_environment(const PgSide& side) {
  auto tls = db::build_tls_config(db::pg_tls_decision(side.ssl_mode), side.ssl_ca_path,
                                  side.ssl_cert_path, side.ssl_key_path);
  if (!tls) return fail(db::sanitize_error(tls.error()));
  auto security = db::pg_environment_of(db::pg_security_options(tls->get()));
  return PgSideEnvironment{*tls, db::pg_tool_environment(side.params, std::move(security))};
}

JobOutcome run_pg_dump(const PgSide& side, const BackupOptions& options,
                       const db::PgToolPaths& tools) {
  auto env = side_environment(side);
  if (!env) return fail(std::move(env.error()));
  auto output = db::ToolOutput::create(options.file_path, options.format == "directory");
  if (!output) return fail(std::move(output.error()));
  db::PgDumpRequest request{options.format, output->path(), options.schema, options.tables,
                            options.no_owner};
  auto run = run_child(db::pg_dump_command(tools.pg_dump, side.params, request, env->env),
                       db::job_streams());
  if (auto outcome = db::tool_outcome(run); !outcome) return outcome;
  return output->commit();
}

JobOutcome run_pg_restore(const PgSide& side, const RestoreOptions& options,
                          const db::PgToolPaths& tools) {
  auto env = side_environment(side);
  if (!env) return fail(std::move(env.error()));
  db::PgRestoreRequest request{options.format, options.file_path, options.clean, options.schema};
  return db::tool_outcome(run_child(
      db::pg_restore_command(tools.psql, tools.pg_restore, side.params, request, env->env),
      db::job_streams()));
}

JobOutcome run_db_sync(const PgSide& source, const PgSide& target,
                       const std::optional<std::string>& schema,
                       const std::optional<std::vector<std::string>>& tables,
                       const db::PgToolPaths& tools) {
  auto source_env = side_environment(source);
  if (!source_env) return fail(std::move(source_env.error()));
  auto target_env = side_environment(target);
  if (!target_env) return fail(std::move(target_env.error()));
  auto run = run_pipeline(
      db::pg_sync_dump_command(tools.pg_dump, source.params, schema, tables, source_env->env),
      db::pg_sync_restore_command(tools.pg_restore, target.params, target_env->env),
      db::job_streams());
  if (!run.first) return fail(fmt::format("Failed to start pg_dump: {}", run.first.error()));
  const ChildOutput& dump = *run.first;
  // A dump ended by SIGPIPE only lost its reader: what the restore says is the cause.
  bool dump_failed = !dump.succeeded();
  if (dump_failed && !db::ended_by_sigpipe(dump))
    return fail(fmt::format("pg_dump failed: {}", db::tool_error_text(dump)));
  const auto& restore = *run.second;
  if (!restore) return fail(fmt::format("pg_restore failed: {}", restore.error()));
  if (!restore->succeeded())
    return fail(fmt::format("pg_restore failed: {}", db::tool_error_text(*restore)));
  if (dump_failed) return fail(fmt::format("pg_dump failed: {}", db::tool_error_text(dump)));
  return {};
}

}  // namespace

Result<Json> pg_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                         const BackupOptions& options) {
  auto saved = find_job_connection(state, connection_id);
  if (!saved) return fail(std::move(saved.error()));
  auto side = pg_side(state, app, *saved);
  if (!side) return fail(std::move(side.error()));
  auto tools = db::resolve_tool_paths(app.resource_dir());
  return start_job(
      app, [side = std::move(*side), options, tools] { return run_pg_dump(side, options, tools); });
}

Result<Json> pg_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                            const RestoreOptions& options) {
  auto saved = find_job_connection(state, connection_id);
  if (!saved) return fail(std::move(saved.error()));
  auto side = pg_side(state, app, *saved);
  if (!side) return fail(std::move(side.error()));
  auto tools = db::resolve_tool_paths(app.resource_dir());
  return start_job(app, [side = std::move(*side), options, tools] {
    return run_pg_restore(side, options, tools);
  });
}

Result<Json> db_sync_job(AppState& state, AppHandle& app, const SyncOptions& options) {
  auto sides = find_sync_connections(state, options);
  if (!sides) return fail(std::move(sides.error()));
  if (same_database(sides->source, sides->target, kDefaultPort, kDefaultName))
    return fail(kSameSidesText);
  auto source = pg_side(state, app, sides->source);
  if (!source) return fail(std::move(source.error()));
  auto target = pg_side(state, app, sides->target);
  if (!target) return fail(std::move(target.error()));
  auto tools = db::resolve_tool_paths(app.resource_dir());
  return start_job(app, [source = std::move(*source), target = std::move(*target),
                         schema = options.schema, tables = options.tables,
                         tools] { return run_db_sync(source, target, schema, tables, tools); });
}

}  // namespace marovent::commands
