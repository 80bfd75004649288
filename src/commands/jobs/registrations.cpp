/*
 * Binds the names of the backup, restore and copy commands, and of two tool probes, to their
 * handlers and the arguments each takes. Job handlers are registered with both state and app
 * handle, since they look up saved connections and start tasks; the probes get the handle alone.
 */
#include "commands/registrations.hpp"
#include "commands/jobs/mysql_jobs.hpp"
#include "commands/jobs/pg_jobs.hpp"
#include "commands/jobs/sqlite_jobs.hpp"
#include "commands/jobs/tool_probes.hpp"
#include "lib/command_builder.hpp"

namespace marovent::commands {

void register_jobs_commands(Registry& registry) {
  // Each job command replies a job id at once; the job ends with one "backup-progress" event.
  const auto id = arg<std::string>("connectionId");
  // Shared by the three copy commands: both connections are named inside the options, so no
  // separate connection id is passed.
  const auto sync = arg<SyncOptions>("options");
  registry.add(
      make_command<Inject::StateHandle>("sqlite_sync", Mode::Async, sqlite_sync_job, sync));
  // The argument descriptors follow the order of the handler's parameters after state and app: the
  // id first, then the options.
  registry.add(make_command<Inject::StateHandle>("sqlite_restore", Mode::Async, sqlite_restore_job,
                                                 id, arg<SqliteRestoreOptions>("options")));
  registry.add(make_command<Inject::StateHandle>("sqlite_dump", Mode::Async, sqlite_dump_job, id,
                                                 arg<SqliteBackupOptions>("options")));
  registry.add(make_command<Inject::StateHandle>("mysql_sync", Mode::Async, mysql_sync_job, sync));
  registry.add(make_command<Inject::StateHandle>("mysql_restore", Mode::Async, mysql_restore_job,
                                                 id, arg<MySqlRestoreOptions>("options")));
  registry.add(make_command<Inject::StateHandle>("mysql_dump", Mode::Async, mysql_dump_job, id,
                                                 arg<MySqlBackupOptions>("options")));
  // Despite its general name this is the PostgreSQL copy, and the unprefixed RestoreOptions and
  // BackupOptions below belong to PostgreSQL too.
  registry.add(make_command<Inject::StateHandle>("db_sync", Mode::Async, db_sync_job, sync));
  registry.add(make_command<Inject::StateHandle>("pg_restore", Mode::Async, pg_restore_job, id,
                                                 arg<RestoreOptions>("options")));
  registry.add(make_command<Inject::StateHandle>("pg_dump", Mode::Async, pg_dump_job, id,
                                                 arg<BackupOptions>("options")));
  // The probes start child processes: on the executor, so that a tool that hangs on
  // "--version" never stops the window from painting.
  registry.add(make_command<Inject::Handle>("detect_pg_tools", Mode::Async, detect_pg_tools));
  registry.add(make_command<Inject::Handle>("detect_mysql_tools", Mode::Async, detect_mysql_tools));
}

}  // namespace marovent::commands
