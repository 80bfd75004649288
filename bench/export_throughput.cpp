// The streaming export of a query to a CSV file, beside the vendors' own CSV writers in the same
// run, on the same server and transport (loopback, TLS off): PostgreSQL against
// `psql -c "\copy (...) to file csv"`, SQLite against `sqlite3 -csv`. Each run is a process of
// its own, so that its wall time and peak RSS are its alone; ours is this program started again
// with --export, a headless application calling export_query_to_file by name.
//
// usage: bench_export_throughput            (PG_HOST, PG_PORT, PG_USER, PG_PASSWORD,
//                                             PG_DATABASE from scripts/test-services)
#include <fcntl.h>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/support/headless_app.hpp"
#include "../tests/support/no_tunnels.hpp"
#include "app/command_table.hpp"
#include "lib/app_state.hpp"
#include "lib/dispatch.hpp"
#include "process_measure.hpp"
#include "store/store.hpp"

namespace {

namespace fs = std::filesystem;
using marovent::Json;

// Plays two roles in one program. Run plainly, it prepares a table of the same rows in PostgreSQL
// and in an SQLite file, then for each row count measures a child copy of itself and the vendor's
// client on the same query, and prints a line per engine. Run with --export, it is that child: it
// builds a fresh headless application, connects and exports once. The prepared tables stay for
// later runs, while the CSV files are removed after each comparison.
constexpr long kMostRows = 10'000'000;
// kMostRows is also the size of the prepared tables, so the last LIMIT takes the whole table and
// no count here may exceed it.
const long kRowCounts[] = {1'000'000, kMostRows};

// An empty variable counts as unset, so a blank setting stops the run here rather than in a later
// connection.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) throw std::runtime_error(fmt::format("{} is not set", name));
  return value;
}

// The child: one export through the command table, as the page sends it.
int export_once(const std::string& config, const std::string& sql, const std::string& path) {
  // For an output of work/ours.csv the data directory is work/app-data, so it goes when compare
  // removes its work directory.
  fs::path data = fs::path(path).parent_path() / "app-data";
  fs::create_directories(data);
  marovent::HeadlessApp app(data);
  auto store = marovent::Store::open((data / "marovent.db").string());
  if (!store) throw std::runtime_error(store.error());
  auto state = std::make_shared<marovent::AppState>(
      std::move(*store), std::make_shared<marovent::test_support::NoTunnels>());
  app.register_state(state);
  auto table = marovent::build_command_table();
  auto run = [&](const char* name, const Json& args) {
    // The result of find is dereferenced directly, so name has to be a command that the table
    // registers.
    auto reply = marovent::run_command(*table.find(name), {state.get(), &app}, args);
    if (!reply) throw std::runtime_error(fmt::format("{}: {}", name, reply.error()));
  };
  // The export finds its connection by this id, so the connect has to come first and use the same
  // one. An error in either throws up to main, which makes the child exit with 1.
  run("db_connect", {{"connectionId", "bench"}, {"config", Json::parse(config)}});
  run("export_query_to_file",
      {{"connectionId", "bench"}, {"sql", sql}, {"format", "csv"}, {"path", path}});
  return 0;
}

using marovent::bench::measure;
using marovent::bench::Measured;

void report(const char* engine, long rows, const char* reference, const Measured& ours,
            const Measured& theirs, const fs::path& our_file, const fs::path& their_file) {
  // The ratio is their time over ours, so above 1 the export is faster: 4 s against 6 s gives
  // 1.50x. The file sizes are a check that both wrote about the same data, and are read before the
  // files are removed below.
  fmt::print(
      "{} {:>8} rows: export_query_to_file {:6.2f} s, {} {:6.2f} s, throughput ratio {:.2f}x; "
      "peak RSS {:5.1f} MB vs {:5.1f} MB; file {:.0f} MB vs {:.0f} MB\n",
      engine, rows, ours.seconds, reference, theirs.seconds, theirs.seconds / ours.seconds,
      ours.peak_rss_kb / 1024.0, theirs.peak_rss_kb / 1024.0, fs::file_size(our_file) / 1e6,
      fs::file_size(their_file) / 1e6);
  // Shows each line when its comparison ends; a piped stdout would otherwise hold it back in the
  // buffer.
  std::fflush(stdout);
  fs::remove(our_file);
  fs::remove(their_file);
}

// Leaves out the password: prepare_pg appends it itself, and psql takes it from PGPASSWORD, which
// compare sets.
std::string pg_conninfo() {
  return fmt::format("host={} port={} user={} dbname={} sslmode=disable", env("PG_HOST"),
                     env("PG_PORT"), env("PG_USER"), env("PG_DATABASE"));
}

// bigint, text, numeric, timestamptz, boolean; made once per server.
void prepare_pg() {
  std::string conninfo = pg_conninfo() + " password=" + env("PG_PASSWORD");
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
  // Returns the first field of the first row, or an empty string for a command. A query passed
  // here must give at least one row, as count(*) does. The value is copied before PQclear frees
  // it.
  auto exec = [&](const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    std::string value = PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "";
    if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
      throw std::runtime_error(PQresultErrorMessage(r));
    PQclear(r);
    return value;
  };
  // The order matters: counting the rows of a table that does not exist is an error, and || skips
  // that when the first query finds no table. A table of any other size, say 1,000,000 rows, is
  // made again.
  if (exec("SELECT count(*) FROM pg_tables WHERE tablename = 'bench_export'") == "0" ||
      exec("SELECT count(*) FROM bench_export") != std::to_string(kMostRows)) {
    exec("DROP TABLE IF EXISTS bench_export");
    // Row 3 is 3, 'customer 3', 3.75, 2024-01-01 00:00:03+00, false. n * 1.25 never has more than
    // two decimals, so numeric(14, 2) rounds nothing.
    exec(fmt::format(
        "CREATE TABLE bench_export AS SELECT n::bigint AS id, 'customer ' || n AS name, "
        "(n * 1.25)::numeric(14, 2) AS amount, "
        "timestamptz '2024-01-01 00:00:00+00' + n * interval '1 second' AS at, "
        "n % 2 = 0 AS flag FROM generate_series(1, {}) n",
        kMostRows));
  }
  PQfinish(conn);
}

// The same rows in an SQLite file.
void prepare_sqlite(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  auto exec = [&](const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      throw std::runtime_error(message ? message : "sqlite failed");
  };
  sqlite3_stmt* count = nullptr;
  long have = 0;
  // In a new file the table is missing and the prepare fails; have then stays 0, which leads to
  // the build below.
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM bench_export", -1, &count, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW)
    have = sqlite3_column_int64(count, 0);
  // Has to come before the DROP: a SELECT that is still open on the table would keep it locked.
  // Finalizing the null statement of a failed prepare does nothing.
  sqlite3_finalize(count);
  if (have != kMostRows) {
    exec("DROP TABLE IF EXISTS bench_export");
    // SQLite has no timestamp or boolean type, so at is text written in PostgreSQL's style and
    // flag is 0 or 1: row 3 ends in 3.75, '2024-01-01 00:00:03+00', 0.
    exec(fmt::format(
        "CREATE TABLE bench_export AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
        "FROM c WHERE n < {}) SELECT n AS id, 'customer ' || n AS name, n * 1.25 AS amount, "
        "strftime('%Y-%m-%d %H:%M:%S+00', 1704067200 + n, 'unixepoch') AS at, n % 2 = 0 AS flag "
        "FROM c",
        kMostRows));
  }
  sqlite3_close(db);
}

int compare(const std::string& self) {
  // The process id keeps runs at the same time from sharing CSV files. The SQLite file's name has
  // none, so that the next run finds its rows again.
  fs::path work = fs::temp_directory_path() / fmt::format("marovent-bench-export-{}", ::getpid());
  fs::create_directories(work);
  fs::path sqlite_file = fs::temp_directory_path() / "marovent-bench-export.db";
  prepare_pg();
  prepare_sqlite(sqlite_file);
  ::setenv("PGPASSWORD", env("PG_PASSWORD").c_str(), 1);

  // ssl_mode matches the sslmode in pg_conninfo; with different modes the two times would not
  // compare the same transport.
  Json pg_config = {{"db_type", "postgresql"},
                    {"host", env("PG_HOST")},
                    {"port", std::stoi(env("PG_PORT"))},
                    {"username", env("PG_USER")},
                    {"password", env("PG_PASSWORD")},
                    {"database", env("PG_DATABASE")},
                    {"ssl_mode", "disable"}};
  Json sqlite_config = {{"db_type", "sqlite"}, {"host", sqlite_file.string()}};
  for (long rows : kRowCounts) {
    std::string sql = fmt::format("SELECT * FROM bench_export LIMIT {}", rows);
    fs::path ours = work / "ours.csv", theirs = work / "theirs.csv";

    auto our_pg = measure({self, "--export", pg_config.dump(), sql, ours.string()});
    // The arguments go as a list, without a shell, so only psql's own quoting of the file name is
    // needed.
    auto psql = measure({"psql", pg_conninfo(), "-X", "-q", "-c",
                         fmt::format("\\copy ({}) to '{}' csv", sql, theirs.string())});
    report("PostgreSQL", rows, "psql \\copy", our_pg, psql, ours, theirs);

    auto our_sqlite = measure({self, "--export", sqlite_config.dump(), sql, ours.string()});
    // sqlite3 prints its CSV to standard output, so the file is handed to measure instead of being
    // named in the command.
    auto cli = measure({"sqlite3", "-csv", sqlite_file.string(), sql}, theirs);
    report("SQLite    ", rows, "sqlite3 -csv", our_sqlite, cli, ours, theirs);
  }
  fs::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The child's arguments are the config as JSON, the query and the output path, in the order
    // compare passes them; any other command line runs the comparison.
    if (argc == 5 && std::string(argv[1]) == "--export")
      return export_once(argv[2], argv[3], argv[4]);
    // The resolved path of the running program, so the child starts whatever the working directory
    // and however argv[0] was written.
    return compare(fs::canonical("/proc/self/exe").string());
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench_export_throughput: {}\n", e.what());
    return 1;
  }
}
