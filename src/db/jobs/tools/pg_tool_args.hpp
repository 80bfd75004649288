#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/jobs/tools/inherited_fds.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/tls/tls.hpp"
#include "models/connection.hpp"
#include "util/child_process.hpp"

namespace marovent::db {

// One side of a PostgreSQL job, as the tools are given it.
struct PgConnParams {
  std::string host;                 // as saved; the name TLS checks
  std::optional<std::string> dial;  // the address dialled instead (an open tunnel's)
  std::string user;
  std::string database;
  std::string password;
  std::int64_t port = 5432;
};

// What a tool is pointed at for a saved connection: its host as saved (the name TLS checks),
// user and database ("postgres" when absent) and port (5432); with a tunnel open, the address
// dialled is 127.0.0.1 and the port the tunnel's.
PgConnParams pg_dump_target(const Connection& saved, std::string password,
                            std::optional<std::uint16_t> tunnel_port);

// Environment added to every tool of one side: the TLS decision and files of `tls` and none of
// the user's own (~/.pgpass, ~/.postgresql), PGPASSWORD, and PGHOSTADDR through a tunnel.
// Secrets go in the environment, never in argv.
using ToolEnvironment = std::vector<std::pair<std::string, std::string>>;
ToolEnvironment dump_environment(const PgConnParams& side, const TlsConfig* tls);

// "--dbname=dbname='…'" with ' and \ escaped: a database name holding "=" would otherwise be
// read as a connection string.
std::string pg_dbname_arg(const std::string& database);

// "--host=", "--port=", "--username=", "--dbname=" in this order.
std::vector<std::string> base_conn_args(const PgConnParams& side);

// pg_dump reads --schema and --table as patterns: unquoted letters fold to lower case and "*",
// "?" and "." are wildcards. A name in double quotes (embedded double quotes doubled) matches
// exactly that name.
std::string pg_exact_pattern(const std::string& name);
// The one --table pattern that names exactly schema.table.
std::string pg_exact_table_pattern(const std::string& schema, const std::string& table);

// "custom" → "--format=c", "tar" → "--format=t", "directory" → "--format=d", else none.
std::optional<std::string> pg_format_arg(const std::string& format);

// The settings of a session of the program's own on the side, as its tools connect.
PgSettings pg_side_settings(const PgConnParams& side);

struct PgDumpRequest {
  std::string format;
  std::string output;  // what pg_dump writes to
  std::optional<std::string> schema;
  std::optional<std::vector<std::string>> tables;
  bool no_owner = false;
  std::vector<std::string> companions = {};  // exact --table patterns the tables bring along
};
ChildCommand pg_dump_command(const std::string& program, const PgConnParams& side,
                             const PgDumpRequest& request, const ToolEnvironment& env);

struct PgRestoreRequest {
  std::string format;
  // What the tool reads: for an archive, a name of the open input (/dev/fd/{n}); a plain script
  // is psql's standard input.
  std::string input;
  bool clean = false;
  std::optional<std::string> schema;
  // "plain": a file psql runs before the script, holding the "\restrict {key}" of the program's
  // own (PsqlGuard::Added), so that the key is in no argument list.
  std::optional<std::string> restrict_file = std::nullopt;
  // An archive: the table of contents to restore by (--use-list), in its order.
  std::optional<std::string> use_list = std::nullopt;
  std::vector<int> kept_fds = {};  // the descriptors those names stand for
};
// "plain": psql stopping at the first error inside one transaction, reading no ~/.psqlrc, in
// restricted mode from the start when a restrict file is given, the script from standard input;
// else pg_restore in one transaction, the input last after "--".
ChildCommand pg_restore_command(const std::string& psql, const std::string& pg_restore,
                                const PgConnParams& side, const PgRestoreRequest& request,
                                const ToolEnvironment& env);
// An archive's table of contents on standard output; it connects to no server.
ChildCommand pg_restore_list_command(const std::string& pg_restore, const std::string& input,
                                     const ToolEnvironment& env, std::vector<int> kept_fds);

// Every tool is started with --no-password: a side without a stored password fails at once
// with the tool's reason rather than asking a terminal for one.

// The two ends of a copy: pg_dump's clean script (each object dropped if it exists, then made)
// on standard output, and psql running it in one transaction from standard input, stopping at
// the first error. psql runs `clean_first` before it, and commits only after reading `gate` to
// its end, which comes once pg_dump has succeeded (run_pipeline): a script cut short by a
// failed dump is never committed.
ChildCommand pg_sync_dump_command(const std::string& program, const PgConnParams& source,
                                  const std::optional<std::string>& schema,
                                  const std::optional<std::vector<std::string>>& tables,
                                  const std::vector<std::string>& companions,
                                  const ToolEnvironment& env);
ChildCommand pg_sync_restore_command(const std::string& psql, const PgConnParams& target,
                                     const ToolEnvironment& env, const InheritedText& clean_first,
                                     const ToolGate& gate);

}  // namespace marovent::db
