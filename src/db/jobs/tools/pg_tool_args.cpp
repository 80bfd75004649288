/*
 * Turns a saved connection and a job's choices into what pg_dump, pg_restore and psql are started
 * with: an argument list, an environment and the descriptors the child keeps. A PgConnParams is
 * the shared input: pg_dump_target fills it, base_conn_args puts it in the arguments,
 * dump_environment adds the password and the dialled address, and pg_side_settings gives the same
 * side to a session of the program's own. The command builders start from base_conn_args, add
 * their options in an order the tools depend on, and end in tool_command. Nothing here starts a
 * process.
 */
#include "db/jobs/tools/pg_tool_args.hpp"

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "drivers/pg/connect.hpp"

namespace marovent::db {
namespace {

constexpr std::int64_t kDefaultPort = 5432;
constexpr const char* kDefaultName = "postgres";
constexpr const char* kLoopback = "127.0.0.1";

// pg_dump ignores --schema once a --table is given, and an unqualified table is looked for on
// the search path only: with a schema chosen, each table names it.
std::string table_pattern(const std::optional<std::string>& schema, const std::string& table) {
  return schema ? pg_exact_table_pattern(*schema, table) : pg_exact_pattern(table);
}

// The schema and table names arrive raw and are quoted here, while the companions are finished
// patterns: quoting them again would make the quotes part of the name. Each companion becomes one
// more --table beside the chosen ones.
void add_filters(std::vector<std::string>& args, const std::optional<std::string>& schema,
                 const std::optional<std::vector<std::string>>& tables,
                 const std::vector<std::string>& companions) {
  if (schema) args.push_back("--schema=" + pg_exact_pattern(*schema));
  if (tables)
    for (const auto& table : *tables) args.push_back("--table=" + table_pattern(schema, table));
  for (const auto& pattern : companions) args.push_back("--table=" + pattern);
}

// The program and --no-password go in at the front, so whatever a caller put last, such as the
// input after "--", is still last.
ChildCommand tool_command(const std::string& program, std::vector<std::string> args,
                          const ToolEnvironment& env, std::vector<int> kept_fds = {}) {
  args.insert(args.begin(), {program, "--no-password"});
  return {std::move(args), env, {}, std::move(kept_fds)};
}

}  // namespace

PgConnParams pg_dump_target(const Connection& saved, std::string password,
                            std::optional<std::uint16_t> tunnel_port) {
  PgConnParams side;
  side.host = saved.host;
  side.port = saved.port.value_or(kDefaultPort);
  side.user = saved.username.value_or(kDefaultName);
  side.database = saved.database.value_or(kDefaultName);
  side.password = std::move(password);
  if (tunnel_port) {
    side.dial = kLoopback;
    side.port = *tunnel_port;
  }
  return side;
}

PgSettings pg_side_settings(const PgConnParams& side) {
  PgSettings settings;
  settings.host = side.host;
  settings.dial = side.dial;
  // The side holds its port in 64 bits and this narrows it to 16, so it must already lie within 0
  // to 65535.
  settings.port = static_cast<std::uint16_t>(side.port);
  settings.user = side.user;
  settings.password = side.password;
  settings.database = side.database;
  return settings;
}

ToolEnvironment dump_environment(const PgConnParams& side, const TlsConfig* tls) {
  ToolEnvironment env = pg_environment_of(pg_security_options(tls));
  env.emplace_back("PGPASSWORD", side.password);
  if (side.dial) env.emplace_back("PGHOSTADDR", *side.dial);
  return env;
}

std::string pg_dbname_arg(const std::string& database) {
  std::string quoted;
  for (char c : database) {
    // The backslash goes in ahead of the character it protects: the name it's gives
    // --dbname=dbname='it\'s', and a\b gives 'a\\b'.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "--dbname=dbname='" + quoted + "'";
}

std::vector<std::string> base_conn_args(const PgConnParams& side) {
  return {"--host=" + side.host, fmt::format("--port={}", side.port), "--username=" + side.user,
          pg_dbname_arg(side.database)};
}

std::string pg_exact_pattern(const std::string& name) {
  return quote_ident(name);
}

std::string pg_exact_table_pattern(const std::string& schema, const std::string& table) {
  // The dot stands outside the quotes, so it alone separates the two names: schema a.b and table C
  // give "a.b"."C".
  return pg_exact_pattern(schema) + "." + pg_exact_pattern(table);
}

// For any other format, "plain" included, the option is left out: pg_dump then writes a plain
// script, and pg_restore works out the archive's format itself.
std::optional<std::string> pg_format_arg(const std::string& format) {
  if (format == "custom") return "--format=c";
  if (format == "tar") return "--format=t";
  if (format == "directory") return "--format=d";
  return std::nullopt;
}

ChildCommand pg_dump_command(const std::string& program, const PgConnParams& side,
                             const PgDumpRequest& request, const ToolEnvironment& env) {
  auto args = base_conn_args(side);
  if (auto format = pg_format_arg(request.format)) args.push_back(*format);
  if (request.no_owner) args.push_back("--no-owner");
  add_filters(args, request.schema, request.tables, request.companions);
  args.push_back("--file=" + request.output);
  return tool_command(program, std::move(args), env);
}

ChildCommand pg_restore_command(const std::string& psql, const std::string& pg_restore,
                                const PgConnParams& side, const PgRestoreRequest& request,
                                const ToolEnvironment& env) {
  auto args = base_conn_args(side);
  if (request.format == "plain") {
    // A script that fails half-way must neither report success nor leave half its objects.
    for (const char* arg : {"--no-psqlrc", "--set=ON_ERROR_STOP=1", "--single-transaction"})
      args.emplace_back(arg);
    // psql runs its --file arguments in the order given, so the restrict file must come before
    // "-", the script on standard input; after it, the script would already have run unrestricted.
    if (request.restrict_file) args.push_back("--file=" + *request.restrict_file);
    args.emplace_back("--file=-");
    return tool_command(psql, std::move(args), env, request.kept_fds);
  }
  if (auto format = pg_format_arg(request.format)) args.push_back(*format);
  // The two options go together: pg_restore refuses --if-exists without --clean.
  if (request.clean) {
    args.emplace_back("--clean");
    args.emplace_back("--if-exists");
  }
  // A clean restore of a broken archive must not leave the target emptied.
  args.emplace_back("--single-transaction");
  // pg_restore matches --schema by exact name, not as a pattern.
  if (request.schema) args.push_back("--schema=" + *request.schema);
  if (request.use_list) args.push_back("--use-list=" + *request.use_list);
  // Ends the options, so an input whose name starts with a dash is still read as a file name.
  args.emplace_back("--");
  args.push_back(request.input);
  return tool_command(pg_restore, std::move(args), env, request.kept_fds);
}

// When the input is a /dev/fd name, its descriptor must be in kept_fds, or the name means nothing
// in the child.
ChildCommand pg_restore_list_command(const std::string& pg_restore, const std::string& input,
                                     const ToolEnvironment& env, std::vector<int> kept_fds) {
  return tool_command(pg_restore, {"--list", "--", input}, env, std::move(kept_fds));
}

ChildCommand pg_sync_dump_command(const std::string& program, const PgConnParams& source,
                                  const std::optional<std::string>& schema,
                                  const std::optional<std::vector<std::string>>& tables,
                                  const std::vector<std::string>& companions,
                                  const ToolEnvironment& env) {
  // With neither --format nor --file, pg_dump writes a plain script to its standard output, the
  // form psql reads at the other end.
  auto args = base_conn_args(source);
  for (const char* arg : {"--no-owner", "--clean", "--if-exists"}) args.emplace_back(arg);
  add_filters(args, schema, tables, companions);
  return tool_command(program, std::move(args), env);
}

ChildCommand pg_sync_restore_command(const std::string& psql, const PgConnParams& target,
                                     const ToolEnvironment& env, const InheritedText& clean_first,
                                     const ToolGate& gate) {
  auto args = base_conn_args(target);
  for (const char* arg :
       {"--no-psqlrc", "--quiet", "--set=ON_ERROR_STOP=1", "--single-transaction"})
    args.emplace_back(arg);
  // The order of the three files carries the guarantee: the early drops, then the script from
  // standard input, then the gate. With --single-transaction psql commits after the last file, so
  // the gate has to stay last to hold the commit back.
  args.push_back("--file=" + clean_first.path());
  args.emplace_back("--file=-");
  args.push_back("--file=" + gate.path());
  auto command = tool_command(psql, std::move(args), env);
  // The command holds only descriptor numbers and paths, so clean_first and gate must stay open
  // until the child has been started.
  command.kept_fds = {clean_first.fd(), gate.read_end.get()};
  return command;
}

}  // namespace marovent::db
