#include "commands/jobs/mysql_jobs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "commands/jobs/dump_input.hpp"
#include "commands/jobs/job_frame.hpp"
#include "commands/jobs/job_sides.hpp"
#include "db/jobs/tools/mysql_option_file.hpp"
#include "db/jobs/tools/mysql_script_check.hpp"
#include "db/jobs/tools/mysql_tool_args.hpp"
#include "db/jobs/tools/resolve_tool.hpp"
#include "db/jobs/tools/tool_outcome.hpp"
#include "db/jobs/tools/tool_output.hpp"
#include "drivers/mysql/tls_probe.hpp"
#include "drivers/tls/tls.hpp"
#include "util/os_error.hpp"
#include "util/replaced_file.hpp"
#include "util/unique_fd.hpp"

namespace marovent::commands {
namespace {

constexpr std::int64_t kMySqlDefaultPort = 3306;
constexpr const char* kDefaultUser = "root";
constexpr const char* kLoopback = "127.0.0.1";
constexpr auto kCertificateCheckLimit = std::chrono::seconds(10);
// A copy holds what a backup does: routines, triggers and events beside the tables, each
// dropped first on the target (routines and events by --add-drop-table), so that it repeats.
const std::vector<std::string> kSyncDumpFlags = {"--single-transaction", "--add-drop-table",
                                                 "--routines", "--triggers", "--events"};
constexpr const char* kDumpHistory = "--dump-history";
constexpr const char* kHistoryLeftOut =
    "The history of system-versioned tables was left out: this mariadb-dump has no "
    "--dump-history";

// The endpoint (an open tunnel's port, else the saved host and port), user and TLS of a side.
Result<db::MySqlConnParams> mysql_side(AppState& state, AppHandle& app, const Connection& saved,
                                       std::string database) {
  auto tunnel = job_tunnel_port(state, saved);
  if (!tunnel) return fail(std::move(tunnel.error()));
  db::MySqlConnParams side;
  side.host = *tunnel ? kLoopback : saved.host;
  side.port = *tunnel ? **tunnel : saved.port.value_or(kMySqlDefaultPort);
  side.tunnel = tunnel->has_value();
  side.user = saved.username.value_or(kDefaultUser);
  side.database = std::move(database);
  side.password = job_password(app, saved.id);
  side.tls = db::mysql_tls(saved.ssl_mode, saved.ssl_ca_path);
  side.tls.server_name = saved.host;
  return side;
}

// The side of a job on one saved connection and `database`, as start_side_job asks for it.
auto mysql_side_of(AppState& state, AppHandle& app, const std::string& database) {
  return [&state, &app, database](const Connection& saved) {
    return mysql_side(state, app, saved, database);
  };
}

// The tools' --ssl does not insist on TLS: an endpoint that does not offer it (or, through a
// tunnel, presents a certificate for another name) is refused before they run.
Result<void> check_endpoint(const db::MySqlConnParams& side) {
  auto check = db::mysql_certificate_check(side);
  if (!check) return {};
  auto probed = db::probe_mysql_certificate(side.host, static_cast<std::uint16_t>(side.port),
                                            check->name, check->ca_file, kCertificateCheckLimit);
  if (!probed) return fail(std::move(probed.error()));
  return {};
}

// A side whose CA file the tools and the endpoint's check read as the file checked here: a pipe
// or a device in its place is refused at once instead of holding the job.
struct HeldSide {
  db::MySqlConnParams side;
  std::optional<HeldFile> ca;
};
Result<HeldSide> hold_side(const db::MySqlConnParams& side) {
  HeldSide held{side, std::nullopt};
  auto ca = db::hold_ca_file(held.side.tls);
  if (!ca) return fail(std::move(ca.error()));
  held.ca = std::move(*ca);
  if (held.ca) held.side.held_ca_fd = held.ca->fd();
  return held;
}

std::vector<std::string> dump_flags(const MySqlBackupOptions& options) {
  std::vector<std::string> flags;
  if (options.single_transaction) flags.emplace_back("--single-transaction");
  if (options.no_data) flags.emplace_back("--no-data");
  if (options.routines) flags.emplace_back("--routines");
  if (options.triggers) flags.emplace_back("--triggers");
  if (options.events) flags.emplace_back("--events");
  return flags;
}

// System-versioned tables keep their rows over time only with --dump-history; a dump tool
// without it (MySQL's, an older MariaDB's) takes the current rows alone, and the job says so.
void add_history(std::vector<std::string>& flags, const std::string& dump_tool, JobNote& note) {
  if (db::tool_offers_option(dump_tool, kDumpHistory))
    flags.emplace_back(kDumpHistory);
  else
    note = kHistoryLeftOut;
}

JobOutcome run_mysql_dump(const db::MySqlConnParams& saved_side, const MySqlBackupOptions& options,
                          const db::MySqlToolPaths& tools, JobNote& note) {
  auto held = hold_side(saved_side);
  if (!held) return fail(std::move(held.error()));
  const db::MySqlConnParams& side = held->side;
  if (auto checked = check_endpoint(side); !checked) return checked;
  auto defaults = db::MySqlOptionFile::create(side.password);
  if (!defaults) return fail(std::move(defaults.error()));
  return db::run_into_output(options.file_path, false, [&](const std::string& output) {
    auto flags = dump_flags(options);
    if (!options.no_data) add_history(flags, tools.dump, note);
    return db::mysql_dump_command(tools.dump, *defaults, side, flags, output);
  });
}

JobOutcome run_mysql_restore(const db::MySqlConnParams& saved_side,
                             const MySqlRestoreOptions& options, const db::MySqlToolPaths& tools) {
  if (path_holds_nul(options.file_path)) return fail(kDumpPathHoldsNul);
  auto held = hold_side(saved_side);
  if (!held) return fail(std::move(held.error()));
  const db::MySqlConnParams& side = held->side;
  auto input = open_dump_input(options.file_path, DumpInputShape::File);
  if (!input) return fail(dump_input_error_text(input.error(), "open dump: "));
  // The client reads the descriptor that was checked, from its start.
  if (auto checked = db::check_mysql_script_file(input->get(), side.database); !checked)
    return checked;
  if (::lseek(input->get(), 0, SEEK_SET) != 0)
    return fail(fmt::format("read dump: {}", os_error_text(errno)));
  if (auto checked = check_endpoint(side); !checked) return checked;
  auto defaults = db::MySqlOptionFile::create(side.password);
  if (!defaults) return fail(std::move(defaults.error()));
  return db::tool_outcome(run_child(db::mysql_client_command(tools.client, *defaults, side),
                                    db::job_streams(input->get())));
}

JobOutcome run_mysql_sync(const db::MySqlConnParams& saved_source,
                          const db::MySqlConnParams& saved_target, const db::MySqlToolPaths& tools,
                          JobNote& note) {
  auto held_source = hold_side(saved_source);
  if (!held_source) return fail(fmt::format("dump: {}", held_source.error()));
  auto held_target = hold_side(saved_target);
  if (!held_target) return fail(fmt::format("restore: {}", held_target.error()));
  const db::MySqlConnParams& source = held_source->side;
  const db::MySqlConnParams& target = held_target->side;
  if (auto checked = check_endpoint(source); !checked)
    return fail(fmt::format("dump: {}", checked.error()));
  if (auto checked = check_endpoint(target); !checked)
    return fail(fmt::format("restore: {}", checked.error()));
  auto source_defaults = db::MySqlOptionFile::create(source.password);
  if (!source_defaults) return fail(std::move(source_defaults.error()));
  auto target_defaults = db::MySqlOptionFile::create(target.password);
  if (!target_defaults) return fail(std::move(target_defaults.error()));
  auto flags = kSyncDumpFlags;
  add_history(flags, tools.dump, note);
  return db::pipeline_outcome(
      run_pipeline(
          db::mysql_dump_command(tools.dump, *source_defaults, source, flags, std::nullopt),
          db::mysql_client_command(tools.client, *target_defaults, target), db::job_streams()),
      {"dump: ", "dump: ", "restore: "});
}

}  // namespace

Result<Json> mysql_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                            const MySqlBackupOptions& options) {
  return start_side_job(state, app, connection_id, options,
                        mysql_side_of(state, app, options.database), db::resolve_mysql_tool_paths,
                        run_mysql_dump);
}

Result<Json> mysql_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                               const MySqlRestoreOptions& options) {
  return start_side_job(state, app, connection_id, options,
                        mysql_side_of(state, app, options.database), db::resolve_mysql_tool_paths,
                        run_mysql_restore);
}

Result<Json> mysql_sync_job(AppState& state, AppHandle& app, const SyncOptions& options) {
  auto sides = find_sync_connections(state, options);
  if (!sides) return fail(std::move(sides.error()));
  // Without a saved database the copy would read, or rewrite, the server's own "mysql".
  auto database = [](const Connection& c) { return c.database.value_or(""); };
  if (database(sides->source).empty()) return fail("Source connection has no database selected");
  if (database(sides->target).empty()) return fail("Target connection has no database selected");
  if (same_database(sides->source, sides->target, kMySqlDefaultPort, ""))
    return fail(kSameSidesText);
  auto source = mysql_side(state, app, sides->source, database(sides->source));
  if (!source) return fail(std::move(source.error()));
  auto target = mysql_side(state, app, sides->target, database(sides->target));
  if (!target) return fail(std::move(target.error()));
  auto tools = db::resolve_mysql_tool_paths(app.resource_dir());
  return start_noted_job(
      app, [source = std::move(*source), target = std::move(*target), tools](JobNote& note) {
        return run_mysql_sync(source, target, tools, note);
      });
}

}  // namespace marovent::commands
