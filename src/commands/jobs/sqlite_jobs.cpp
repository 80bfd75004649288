#include "commands/jobs/sqlite_jobs.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "commands/jobs/dump_input.hpp"
#include "commands/jobs/dump_sinks.hpp"
#include "commands/jobs/job_sides.hpp"
#include "db/jobs/sqlite_dump/dump_writer.hpp"
#include "db/jobs/sqlite_dump/restore.hpp"
#include "db/jobs/tools/tool_output.hpp"
#include "drivers/sqlite/connection.hpp"
#include "export/export_file.hpp"
#include "util/replaced_file.hpp"

namespace marovent::commands {
namespace {

// A source is never created or changed: a path that names no file fails rather than giving
// an empty backup (or, for a copy, an emptied target).
Result<db::SqliteConnection> open_source(const std::string& path) {
  auto db = db::SqliteConnection::open(path, db::sqlite_read_only_flags());
  if (!db) return fail(fmt::format("open source: {}", db.error()));
  return db;
}

Result<db::SqliteConnection> open_target(const std::string& path) {
  auto db = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
  if (!db) return fail(fmt::format("open target: {}", db.error()));
  return db;
}

// Refused and finished in the words of the other jobs' outputs.
Result<exports::ExportFile> create_dump_file(const std::string& path) {
  auto file = ReplacedFile::create(path);
  if (!file) return fail(db::output_refusal_text(path, file.error()));
  return exports::ExportFile(std::move(*file));
}

// A file as the system knows it, whatever the spelling of its path or the links on the way.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> file_id(const char* path) {
  struct stat info {};
  if (!path || !*path || ::stat(path, &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

std::optional<FileId> descriptor_file(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

// The file SQLite opened for `db`; none for a database in memory.
std::optional<FileId> database_file(const db::SqliteConnection& db) {
  return file_id(sqlite3_db_filename(db.raw(), "main"));
}

// Whether `path` is the file of `db`: a dump written there, or a restore read from there, would
// take the database's place or read it as a script while it is being changed.
bool is_database_file(const db::SqliteConnection& db, const std::string& path) {
  auto database = database_file(db);
  return database && database == file_id(path.c_str());
}

// Whether the target of a copy (a path or a URI, as SQLite opens it) is the source's file. A
// target that cannot be opened as it is does not exist yet, so it is not.
bool is_same_database(const db::SqliteConnection& source, const std::string& target_path) {
  auto source_file = database_file(source);
  if (!source_file) return false;
  auto target = db::SqliteConnection::open(target_path, db::sqlite_read_only_flags());
  return target && database_file(*target) == source_file;
}

Result<Connection> find_sqlite_connection(AppState& state, const std::string& connection_id) {
  auto saved = find_job_connection(state, connection_id);
  if (!saved) return saved;
  // Opened as a file, another engine's host would name some file in the working folder.
  if (saved->db_type != "sqlite")
    return fail(fmt::format("{} is not a SQLite connection", saved->name));
  return saved;
}

}  // namespace

JobOutcome run_sqlite_dump(const std::string& database_path, const std::string& file_path) {
  auto db = open_source(database_path);
  if (!db) return fail(std::move(db.error()));
  if (is_database_file(*db, file_path))
    return fail(fmt::format("create dump file: \"{}\" is the database being dumped", file_path));
  auto file = create_dump_file(file_path);
  if (!file) return fail(std::move(file.error()));
  ExportFileSink file_sink(*file);
  StoppableSink sink(file_sink);
  if (auto dumped = db::dump_sqlite_to(*db, sink); !dumped) return dumped;
  if (auto committed = file->commit(); !committed)
    return fail(db::output_write_failure_text(file_path, committed.error()));
  return {};
}

JobOutcome run_sqlite_restore(const std::string& database_path, const std::string& file_path,
                              bool clean) {
  if (path_holds_nul(file_path)) return fail(fmt::format("read dump: {}", kDumpPathHoldsNul));
  auto input = open_dump_input(file_path, DumpInputShape::File);
  if (!input) return fail(dump_input_error_text(input.error(), "read dump: "));
  auto db = open_target(database_path);
  if (!db) return fail(std::move(db.error()));
  if (database_file(*db) == descriptor_file(input->get()))
    return fail(fmt::format("read dump: \"{}\" is the database being restored into", file_path));
  auto restored = db::restore_sqlite_input(*db, input->get(), clean, job_stop_requested);
  // The restore is the job: its failure says what went wrong, the job's event that it was the
  // restore ("Restore failed: …"). A copy keeps the step's name.
  if (!restored && restored.error().starts_with(db::kRestoreFailed))
    restored.error().erase(0, db::kRestoreFailed.size());
  return restored;
}

JobOutcome run_sqlite_sync(const std::string& source_path, const std::string& target_path) {
  db::BufferSink buffer;
  {
    // Read whole and closed before the target opens.
    auto source = open_source(source_path);
    if (!source) return fail(std::move(source.error()));
    // A file copied into itself would be rebuilt from its own dump, which does not carry all a
    // database file holds (its settings, for one): refused, as the other engines' copies are.
    if (is_same_database(*source, target_path)) return fail(kSameSidesText);
    StoppableSink sink(buffer);
    if (auto dumped = db::dump_sqlite_to(*source, sink); !dumped) return dumped;
  }
  auto target = open_target(target_path);
  if (!target) return fail(std::move(target.error()));
  // Run in pieces where it lies, each checked just before it runs, as a dump file is.
  return db::restore_sqlite(*target, buffer.writable_bytes(), true, job_stop_requested);
}

Result<Json> sqlite_dump_job(AppState& state, AppHandle& app, const std::string& connection_id,
                             const SqliteBackupOptions& options) {
  auto saved = find_sqlite_connection(state, connection_id);
  if (!saved) return fail(std::move(saved.error()));
  return start_job(
      app, [path = saved->host, file = options.file_path] { return run_sqlite_dump(path, file); });
}

Result<Json> sqlite_restore_job(AppState& state, AppHandle& app, const std::string& connection_id,
                                const SqliteRestoreOptions& options) {
  auto saved = find_sqlite_connection(state, connection_id);
  if (!saved) return fail(std::move(saved.error()));
  return start_job(app, [path = saved->host, options] {
    return run_sqlite_restore(path, options.file_path, options.clean);
  });
}

Result<Json> sqlite_sync_job(AppState& state, AppHandle& app, const SyncOptions& options) {
  // Only the two files matter: the whole database is copied, whatever schema, tables or dbType
  // the options name.
  auto sides = find_sync_connections(state, options);
  if (!sides) return fail(std::move(sides.error()));
  for (const Connection* side : {&sides->source, &sides->target})
    if (side->db_type != "sqlite")
      return fail(fmt::format("{} is not a SQLite connection", side->name));
  return start_job(app, [source = sides->source.host, target = sides->target.host] {
    return run_sqlite_sync(source, target);
  });
}

}  // namespace marovent::commands
