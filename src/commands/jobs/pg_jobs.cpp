/*
 * Runs PostgreSQL backups, restores and copies by driving pg_dump, pg_restore and psql as child
 * processes. Saved connections become PgSide values through pg_side, which needs AppState; the run
 * functions work from those values alone. A run builds the TLS settings and tool environment of
 * its sides, reads the source's catalog if it copies or dumps chosen tables, and only then starts
 * the tool that writes. Descriptors, piped texts and environments are locals of the run function,
 * because the tools use them until they end.
 */
#include "commands/jobs/pg_jobs.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "commands/jobs/dump_input.hpp"
#include "commands/jobs/job_frame.hpp"
#include "commands/jobs/job_sides.hpp"
#include "db/jobs/tools/inherited_fds.hpp"
#include "db/jobs/tools/pg_partitions.hpp"
#include "db/jobs/tools/pg_tool_args.hpp"
#include "db/jobs/tools/psql_script.hpp"
#include "db/jobs/tools/resolve_tool.hpp"
#include "db/jobs/tools/tool_outcome.hpp"
#include "db/jobs/tools/tool_output.hpp"
#include "drivers/common/error_text.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/tls/tls.hpp"
#include "util/os_error.hpp"
#include "util/replaced_file.hpp"
#include "util/uuid.hpp"

namespace marovent::commands {
namespace {

constexpr std::int64_t kPgDefaultPort = 5432;
// Stands in for an unset database name when the two sides of a copy are compared.
constexpr const char* kDefaultName = "postgres";
// psql reads a script named "-" from its standard input, which is empty.
constexpr const char* kPlainRestoreOfStdin =
    "A plain restore reads a script file: \"-\" (standard input) is not one";
// psql runs a script whole: a chosen schema would be silently ignored.
constexpr const char* kPlainRestoreOfSchema =
    "a plain script restores whole; a schema can be chosen for custom, tar and directory archives";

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
  // *tunnel is empty only when no SSH host is saved; a configured tunnel that is not open has
  // already ended the job above.
  side.params = db::pg_dump_target(saved, job_password(app, saved.id), *tunnel);
  side.ssl_mode = saved.ssl_mode;
  side.ssl_ca_path = saved.ssl_ca_path;
  side.ssl_cert_path = saved.ssl_cert_path;
  side.ssl_key_path = saved.ssl_key_path;
  return side;
}

// The side of a job on one saved connection, as start_side_job asks for it.
auto pg_side_of(AppState& state, AppHandle& app) {
  // Holds state and app by reference, so the returned callable must not outlive them.
  return [&state, &app](const Connection& saved) { return pg_side(state, app, saved); };
}

Result<PgSideEnvironment> side_environment(const PgSide& side) {
  auto tls = db::build_tls_config(db::pg_tls_decision(side.ssl_mode), side.ssl_ca_path,
                                  side.ssl_cert_path, side.ssl_key_path);
  if (!tls) return fail(db::sanitize_error(tls.error()));
  // The environment is made from a raw pointer to the TLS configuration, so the owning pointer
  // travels in the same struct.
  return PgSideEnvironment{*tls, db::dump_environment(side.params, tls->get())};
}

// A session of the job's own on a side, for what its catalog says about the dump's scope.
Result<std::shared_ptr<db::PgLive>> catalog_session(const PgSide& side,
                                                    const PgSideEnvironment& env) {
  auto live =
      db::connect_pg_with(db::pg_side_settings(side.params), env.tls, db::PgFailureLine::Silent);
  if (!live) return fail(db::sanitize_tool_error(live.error().message));
  return std::move(*live);
}

// What a dump of `tables` takes besides them; nothing to read when no table is chosen.
Result<db::PgTableCompanions> table_companions(
    db::PgLive& source, const std::optional<std::string>& schema,
    const std::optional<std::vector<std::string>>& tables) {
  // An empty list counts as no choice, just like an unset one, and returns before the session is
  // locked.
  if (!tables || tables->empty()) return db::PgTableCompanions{};
  auto session = source.lock();
  return db::pg_table_companions(session.conn(), schema, *tables);
}

// Catalog reading comes before run_into_output, so a side that cannot be reached fails the job
// before any output is begun. The session lives only inside the block for chosen tables and is let
// go before pg_dump starts.
JobOutcome run_pg_dump(const PgSide& side, const BackupOptions& options,
                       const db::PgToolPaths& tools) {
  auto env = side_environment(side);
  if (!env) return fail(std::move(env.error()));
  std::vector<std::string> companions;
  if (options.tables && !options.tables->empty()) {
    auto source = catalog_session(side, *env);
    if (!source) return fail(std::move(source.error()));
    auto found = table_companions(**source, options.schema, options.tables);
    if (!found) return fail(std::move(found.error()));
    companions = std::move(found->patterns);
  }
  return db::run_into_output(
      options.file_path, options.format == "directory", [&](const std::string& output) {
        // The request must name the path handed to this lambda, not options.file_path, since
        // run_into_output decides where the tool writes.
        db::PgDumpRequest request{options.format, output,           options.schema,
                                  options.tables, options.no_owner, companions};
        return db::pg_dump_command(tools.pg_dump, side.params, request, env->env);
      });
}

// A key for psql's restricted mode that no script can know: letters and digits only.
std::string restrict_key() {
  // Two UUIDs of 36 characters lose four dashes each, which leaves a key of 64 characters.
  std::string key;
  for (char c : new_uuid_v4() + new_uuid_v4())
    if (c != '-') key += c;
  return key;
}

// Refusals that need only the options come first, then the input is opened, and TLS and tools
// follow. Plain scripts go to psql, which may get a restrict line ahead of them; archives go to
// pg_restore, which gets an edited table of contents when a clean restore is asked for.
JobOutcome run_pg_restore(const PgSide& side, const RestoreOptions& options,
                          const db::PgToolPaths& tools) {
  if (path_holds_nul(options.file_path)) return fail(kDumpPathHoldsNul);
  const bool plain = options.format == "plain";
  if (plain && options.file_path == "-") return fail(kPlainRestoreOfStdin);
  if (plain && options.schema) return fail(kPlainRestoreOfSchema);
  auto shape = options.format == "directory" ? DumpInputShape::Folder : DumpInputShape::File;
  // Opened once: the tool reads this descriptor, never the path, so what was checked is what
  // runs.
  auto input = open_dump_input(options.file_path, shape);
  if (!input) return fail(dump_input_error_text(input.error(), "open dump: "));
  auto env = side_environment(side);
  if (!env) return fail(std::move(env.error()));
  // Descriptor 7 becomes "/dev/fd/7", a name that means the same file in the child only if it
  // inherits descriptor 7. For archives kept_fds sees to that; a plain script is passed as the
  // child's input stream at the end.
  db::PgRestoreRequest request{options.format, fmt::format("/dev/fd/{}", input->get()),
                               options.clean, options.schema};
  // Declared outside the branch because the request carries its path and descriptor until
  // run_child returns.
  std::optional<db::InheritedText> restriction;
  if (plain) {
    auto guard = db::psql_script_guard(input->get());
    if (!guard) return fail(std::move(guard.error()));
    // Checking the script can move the offset, which the child shares with this descriptor;
    // without the rewind psql could start partway through and skip statements.
    if (::lseek(input->get(), 0, SEEK_SET) != 0)
      return fail(fmt::format("read dump: {}", os_error_text(errno)));
    if (*guard == db::PsqlGuard::Added) {
      auto piped = db::InheritedText::create("\\restrict " + restrict_key() + "\n");
      if (!piped) return fail(std::move(piped.error()));
      restriction = std::move(*piped);
      request.restrict_file = restriction->path();
      request.kept_fds.push_back(restriction->fd());
    }
  } else {
    request.kept_fds.push_back(input->get());
  }
  std::optional<db::InheritedText> clean_list;
  // A clean restore of an archive takes two runs: the first only lists the contents, and the
  // second restores by the list that pg_clean_restore_list makes of them. A failed listing ends
  // the job before the database is touched.
  if (!plain && options.clean) {
    auto streams = db::job_streams();
    // pg_restore leaves out entries that its list does not name, so a listing cut short would
    // silently drop objects from the restore.
    streams.out_cap = kKeepAll;
    auto listed = run_child(
        db::pg_restore_list_command(tools.pg_restore, request.input, env->env, request.kept_fds),
        streams);
    if (auto outcome = db::tool_outcome(listed); !outcome) return outcome;
    auto list = db::InheritedText::create(db::pg_clean_restore_list(listed->out));
    if (!list) return fail(std::move(list.error()));
    clean_list = std::move(*list);
    request.use_list = clean_list->path();
    request.kept_fds.push_back(clean_list->fd());
  }
  return db::tool_outcome(run_child(
      db::pg_restore_command(tools.psql, tools.pg_restore, side.params, request, env->env),
      db::job_streams(plain ? input->get() : -1)));
}

// Copies by piping pg_dump into psql. Everything that can be learnt or refused beforehand is
// settled first, because once the pipeline runs the target is being changed.
JobOutcome run_db_sync(const PgSide& source, const PgSide& target,
                       const std::optional<std::string>& schema,
                       const std::optional<std::vector<std::string>>& tables,
                       const db::PgToolPaths& tools) {
  auto source_env = side_environment(source);
  if (!source_env) return fail(std::move(source_env.error()));
  auto target_env = side_environment(target);
  if (!target_env) return fail(std::move(target_env.error()));
  auto session = catalog_session(source, *source_env);
  // Failures while reading the source's catalog carry the dump's prefix, so the user sees which
  // side of the copy went wrong.
  if (!session) return fail("pg_dump failed: " + session.error());
  auto companions = table_companions(**session, schema, tables);
  if (!companions) return fail("pg_dump failed: " + companions.error());
  // The lambda confines the lock: it is released on return, before the session it belongs to is
  // reset below. table_companions has let go of its own lock by then.
  Result<std::string> drops = [&] {
    auto locked = (*session)->lock();
    std::optional<std::vector<std::string>> scope;
    // With chosen tables the scope is the relations found for them; otherwise it stays unset and
    // only the schema limits the search.
    if (tables && !tables->empty()) scope = companions->relations;
    return db::pg_partition_key_drops(locked.conn(), schema, scope);
  }();
  // The job's own session has served its purpose and is dropped here, so this function does not
  // hold it through the whole copy.
  session->reset();
  if (!drops) return fail("pg_dump failed: " + drops.error());
  auto clean_first = db::InheritedText::create(*drops);
  if (!clean_first) return fail(std::move(clean_first.error()));
  auto gate = db::ToolGate::create();
  if (!gate) return fail(std::move(gate.error()));
  // Built before the pipeline call, which moves the gate's write end away. clean_first and gate
  // must both stay alive until the pipeline has ended.
  auto restore =
      db::pg_sync_restore_command(tools.psql, target.params, target_env->env, *clean_first, *gate);
  return db::pipeline_outcome(
      run_pipeline(db::pg_sync_dump_command(tools.pg_dump, source.params, schema, tables,
                                            companions->patterns, source_env->env),
                   restore, db::job_streams(), std::move(gate->write_end)),
      {"Failed to start pg_dump: ", "pg_dump failed: ", "pg_restore failed: "});
}

}  // namespace

Result<Json> pg_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                         const BackupOptions& options) {
  return start_side_job(state, app, connection_id, options, pg_side_of(state, app),
                        db::resolve_tool_paths, run_pg_dump);
}

Result<Json> pg_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                            const RestoreOptions& options) {
  return start_side_job(state, app, connection_id, options, pg_side_of(state, app),
                        db::resolve_tool_paths, run_pg_restore);
}

Result<Json> db_sync_job(AppState& state, AppHandle& app, const SyncOptions& options) {
  auto sides = find_sync_connections(state, options);
  if (!sides) return fail(std::move(sides.error()));
  // Compared before tunnels and passwords are looked up. A side without port and database equals
  // one with 5432 and "postgres" on the same host.
  if (same_database(sides->source, sides->target, kPgDefaultPort, kDefaultName))
    return fail(kSameSidesText);
  auto source = pg_side(state, app, sides->source);
  if (!source) return fail(std::move(source.error()));
  auto target = pg_side(state, app, sides->target);
  if (!target) return fail(std::move(target.error()));
  auto tools = db::resolve_tool_paths(app.resource_dir());
  // The task captures values only, so it does not depend on the caller's options once this
  // function has returned.
  return start_job(app, [source = std::move(*source), target = std::move(*target),
                         schema = options.schema, tables = options.tables,
                         tools] { return run_db_sync(source, target, schema, tables, tools); });
}

}  // namespace marovent::commands
