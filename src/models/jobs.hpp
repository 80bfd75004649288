#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"
#include "util/record_reader.hpp"
#include "util/result.hpp"

namespace marovent {

// The options of the background jobs, as the tools view sends them (camelCase keys, or the
// values as an array in this order).

// A dump with pg_dump. "custom", "tar" and "directory" pick its archive formats; any other
// value its plain script.
struct BackupOptions {
  std::string format;
  std::string file_path;
  std::optional<std::string> schema;
  std::optional<std::vector<std::string>> tables;
  bool no_owner = false;

  static auto fields() {
    using O = BackupOptions;
    return record("BackupOptions", field("format", &O::format), field("filePath", &O::file_path),
                  field("schema", &O::schema), field("tables", &O::tables),
                  field("noOwner", &O::no_owner));
  }
  static Result<BackupOptions> read(const Json& v) { return read_json<BackupOptions>(v); }
};

// A restore: "plain" runs the script with psql, anything else goes to pg_restore.
struct RestoreOptions {
  std::string format;
  std::string file_path;
  bool clean = false;
  std::optional<std::string> schema;

  static auto fields() {
    using O = RestoreOptions;
    return record("RestoreOptions", field("format", &O::format), field("filePath", &O::file_path),
                  field("clean", &O::clean), field("schema", &O::schema));
  }
  static Result<RestoreOptions> read(const Json& v) { return read_json<RestoreOptions>(v); }
};

// A copy of one saved connection's database into another's, for every engine.
struct SyncOptions {
  std::string source_connection_id;
  std::string target_connection_id;
  std::optional<std::string> schema;
  std::optional<std::vector<std::string>> tables;
  std::string db_type = "postgresql";  // the engine the page named; only a label here

  static auto fields() {
    using O = SyncOptions;
    return record("SyncOptions", field("sourceConnectionId", &O::source_connection_id),
                  field("targetConnectionId", &O::target_connection_id),
                  field("schema", &O::schema), field("tables", &O::tables),
                  field("dbType", &O::db_type).may_be_absent());
  }
  static Result<SyncOptions> read(const Json& v) { return read_json<SyncOptions>(v); }
};

// A dump with mariadb-dump; each flag passes the tool's option of the same name.
struct MySqlBackupOptions {
  std::string database;
  std::string file_path;
  bool single_transaction = false;
  bool no_data = false;
  bool routines = false;
  bool triggers = false;
  bool events = false;

  static auto fields() {
    using O = MySqlBackupOptions;
    return record("MySqlBackupOptions", field("database", &O::database),
                  field("filePath", &O::file_path),
                  field("singleTransaction", &O::single_transaction), field("noData", &O::no_data),
                  field("routines", &O::routines), field("triggers", &O::triggers),
                  field("events", &O::events));
  }
  static Result<MySqlBackupOptions> read(const Json& v) { return read_json<MySqlBackupOptions>(v); }
};

// A SQL file fed to the mariadb client. `clean` is read and changes nothing: the script's own
// DROP statements decide what is replaced.
struct MySqlRestoreOptions {
  std::string database;
  std::string file_path;
  bool clean = false;

  static auto fields() {
    using O = MySqlRestoreOptions;
    return record("MySqlRestoreOptions", field("database", &O::database),
                  field("filePath", &O::file_path), field("clean", &O::clean));
  }
  static Result<MySqlRestoreOptions> read(const Json& v) {
    return read_json<MySqlRestoreOptions>(v);
  }
};

// A SQLite dump: the saved connection's file written as a SQL text to `filePath`.
struct SqliteBackupOptions {
  std::string file_path;

  static auto fields() {
    using O = SqliteBackupOptions;
    return record("SqliteBackupOptions", field("filePath", &O::file_path));
  }
  static Result<SqliteBackupOptions> read(const Json& v) {
    return read_json<SqliteBackupOptions>(v);
  }
};

// A SQL text run against a saved SQLite connection's file; `clean` drops its user objects
// first, in the same unit of work.
struct SqliteRestoreOptions {
  std::string file_path;
  bool clean = false;

  static auto fields() {
    using O = SqliteRestoreOptions;
    return record("SqliteRestoreOptions", field("filePath", &O::file_path),
                  field("clean", &O::clean));
  }
  static Result<SqliteRestoreOptions> read(const Json& v) {
    return read_json<SqliteRestoreOptions>(v);
  }
};

// The replies of the tool probes: the PostgreSQL one with snake_case keys, the MySQL one with
// camelCase keys, as the tools view reads them.
struct ToolProbe {
  bool found = false;
  std::optional<std::string> version;
  std::optional<std::string> source;  // "system", "bundled" or none
};
Json pg_tool_status_json(const ToolProbe& pg_dump, const ToolProbe& pg_restore);
Json mysql_tool_status_json(const ToolProbe& dump, const ToolProbe& client);

}  // namespace marovent
