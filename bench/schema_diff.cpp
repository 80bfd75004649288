// Schema captures of generated tables (keys, unique, check, foreign key and an index each) and
// 200 views, beside each engine's own schema dump of the same schema in the same run: pg_dump
// --schema-only of 10,000 tables, mariadb-dump --no-data and sqlite3's .dump of 5,000. The
// comparison of two PostgreSQL snapshots that differ in 1,000 tables is measured beside the
// capture; the whole compare_schemas of the two schemas beside pg_dump of one of them and of
// both, and its peak memory growth. Each PostgreSQL snapshot is cut to its first 5,000 tables
// after all 10,000 are read, as every snapshot is. The PostgreSQL schemas stand in a database of
// their own, made for the run.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "bench_app.hpp"
#include "db/schema/compare/capture.hpp"
#include "db/schema/compare/diff.hpp"
#include "db/schema/compare/rebase_schema.hpp"
#include "drivers/sqlite/connection.hpp"
#include "models/diff_report.hpp"
#include "ratio_report.hpp"
#include "schema_generator.hpp"
#include "util/child_process.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;
using marovent::db::schema_diff::SchemaSnapshot;

constexpr const char* kDatabase = "marovent_bench_schema_diff";
// FORCE: the command's own sessions to it may still be open.
constexpr const char* kDropDatabase =
    "DROP DATABASE IF EXISTS marovent_bench_schema_diff WITH (FORCE)";

constexpr BigSchema kSource{5000, 200, -1};  // MariaDB and SQLite
constexpr BigSchema kPgSource{10000, 200, -1};
// t1000 to t1999 differ: a snapshot keeps the first 5,000 objects, tables first by name, and
// these are among them.
constexpr BigSchema kPgTarget{10000, 200, 1000, 2000};
// Tables made in one PostgreSQL transaction: each holds some seven locks until it commits, and
// the server's lock table holds about 50,000.
constexpr int kTablesPerTransaction = 1000;

void pg_run(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  std::string error = PQresultErrorMessage(r);
  PQclear(r);
  if (!ok) throw std::runtime_error(error);
}

void my_run(MYSQL* m, const std::string& sql) {
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(m));
  do {
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    if (mysql_errno(m) != 0) throw std::runtime_error(mysql_error(m));
  } while (mysql_next_result(m) == 0);
}

// A schema script (a statement a line, two lines a table) in transactions of
// kTablesPerTransaction tables each.
std::string in_transactions(const std::string& script) {
  std::string out = "BEGIN;\n";
  int lines = 0;
  for (std::size_t at = 0; at < script.size();) {
    const auto end = std::min(script.find('\n', at), script.size());
    out.append(script, at, end - at).append("\n");
    at = end + 1;
    if (++lines % (2 * kTablesPerTransaction) == 0) out += "COMMIT;\nBEGIN;\n";
  }
  return out + "COMMIT;\n";
}

void must(const ChildCommand& command) {
  auto ran = run_child(command);
  if (!ran) throw std::runtime_error(ran.error());
  if (!ran->succeeded()) throw std::runtime_error(command.argv[0] + ": " + ran->err);
}

// Peak resident memory of the process since the last reset, in KiB.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return 0;
}
long current_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

PGconn* connect_to(const PgAddress& pg) {
  PGconn* conn =
      PQconnectdb(("host=" + pg.host + " port=" + pg.port + " user=" + pg.user +
                   " password=" + pg.password + " dbname=" + pg.database + " sslmode=disable")
                      .c_str());
  if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
  return conn;
}

// The benchmark's database goes with everything in it, from a session to the server's own one.
void drop_database(const PgAddress& server) {
  PGconn* conn = connect_to(server);
  pg_run(conn, kDropDatabase);
  PQfinish(conn);
}

struct World {
  BenchApp app;
  PgAddress pg;
  std::string my_host = env("MYSQL_HOST"), my_port = env("MYSQL_PORT"), my_user = env("MYSQL_USER"),
              my_password = env("MYSQL_PASSWORD");
  std::string sqlite_file = (app.scratch() / "big.db").string();
  PGconn* pg_conn = nullptr;
  MYSQL* my = nullptr;
  std::optional<db::SqliteConnection> lite;
  SchemaSnapshot source, target;

  World() {
    // A database of its own, dropped whole before and after: dropping 20,000 tables one schema
    // at a time takes a lock on each in one transaction, more than the server's lock table holds.
    drop_database(pg);
    pg_conn = connect_pg();
    pg_run(pg_conn, fmt::format("CREATE DATABASE {}", kDatabase));
    PQfinish(pg_conn);
    pg.database = kDatabase;
    pg_conn = connect_pg();
    for (auto [schema, shape] : {std::pair{"big", kPgSource}, std::pair{"big2", kPgTarget}})
      pg_run(pg_conn,
             fmt::format("CREATE SCHEMA {0}; SET search_path = {0}; {1} RESET search_path", schema,
                         in_transactions(big_schema_script(BigSchemaDialect::postgresql, shape))));
    // The catalogs' statistics as autovacuum leaves them a minute later: planned on the figures
    // of an empty database, catalog queries over 20,000 new tables take minutes.
    pg_run(pg_conn, "ANALYZE");
    // Captured on a session of its own, as the program's live connection is: the session that
    // created 20,000 tables holds their catalog entries and slows every catalog query after.
    PQfinish(pg_conn);
    pg_conn = connect_pg();

    my = mysql_init(nullptr);
    // "localhost" would mean the server's socket; the test server listens on TCP only.
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(my, MYSQL_OPT_PROTOCOL, &tcp);
    if (!mysql_real_connect(my, my_host.c_str(), my_user.c_str(), my_password.c_str(), nullptr,
                            static_cast<unsigned>(std::stoi(my_port)), nullptr,
                            CLIENT_MULTI_STATEMENTS))
      throw std::runtime_error(mysql_error(my));
    my_run(my, "DROP DATABASE IF EXISTS big; CREATE DATABASE big; USE big; " +
                   big_schema_script(BigSchemaDialect::mariadb, kSource));

    auto opened = db::SqliteConnection::open(sqlite_file, db::sqlite_read_write_create_flags());
    if (!opened) throw std::runtime_error(opened.error());
    lite.emplace(std::move(*opened));
    auto made = lite->execute("BEGIN; " + big_schema_script(BigSchemaDialect::sqlite, kSource) +
                              " COMMIT;");
    if (!made) throw std::runtime_error(made.error());

    source = capture_pg("big");
    target = capture_pg("big2");
  }

  PGconn* connect_pg() const { return connect_to(pg); }

  SchemaSnapshot capture_pg(const char* schema) {
    auto s = db::schema_diff::capture_pg(pg_conn, "postgresql", schema);
    if (!s) throw std::runtime_error(s.error());
    return std::move(*s);
  }
};

bool world_built = false;
long peak_growth_kib = 0;  // the most a comparison grew the process by
bool compared_made = false;
World& world() {
  static World w;
  world_built = true;
  return w;
}

// The schemas are built before the first clock starts: building them takes minutes, and would
// otherwise count as the first iteration of whichever benchmark runs first.
template <class F>
void timed(benchmark::State& state, F&& f) {
  world();
  for (auto _ : state) state.SetIterationTime(seconds_of(f));
}

void PgCapture(benchmark::State& state) {
  timed(state, [] { benchmark::DoNotOptimize(world().capture_pg("big")); });
}
void PgDump(benchmark::State& state) {
  auto& w = world();
  timed(state, [&] {
    must({{"pg_dump", "--schema-only", "--schema=big", "-h", w.pg.host, "-p", w.pg.port, "-U",
           w.pg.user, "-d", w.pg.database, "-f", "/dev/null"},
          {{"PGPASSWORD", w.pg.password}}});
  });
}
// The dump of both schemas a comparison reads, 20,000 tables.
void PgDumpBoth(benchmark::State& state) {
  auto& w = world();
  timed(state, [&] {
    must({{"pg_dump", "--schema-only", "--schema=big", "--schema=big2", "-h", w.pg.host, "-p",
           w.pg.port, "-U", w.pg.user, "-d", w.pg.database, "-f", "/dev/null"},
          {{"PGPASSWORD", w.pg.password}}});
  });
}
void MariaDbCapture(benchmark::State& state) {
  auto& w = world();
  timed(state, [&] {
    auto s = db::schema_diff::capture_mysql(w.my, "mariadb", "big");
    if (!s) throw std::runtime_error(s.error());
  });
}
void MariaDbDump(benchmark::State& state) {
  auto& w = world();
  timed(state, [&] {
    must({{"mariadb-dump", "--no-data", "--protocol=TCP", "-h", w.my_host, "-P", w.my_port, "-u",
           w.my_user, "--result-file=/dev/null", "big"},
          {{"MYSQL_PWD", w.my_password}}});
  });
}
void SqliteCapture(benchmark::State& state) {
  auto& w = world();
  timed(state, [&] {
    auto s = db::schema_diff::capture_sqlite(*w.lite);
    if (!s) throw std::runtime_error(s.error());
  });
}
void SqliteDump(benchmark::State& state) {
  auto& w = world();
  timed(state, [&] { must({{"sqlite3", w.sqlite_file, ".output /dev/null", ".dump"}, {}}); });
}
void Diff(benchmark::State& state) {
  auto& w = world();
  timed(state,
        [&] { benchmark::DoNotOptimize(db::schema_diff::diff_snapshots(w.source, w.target)); });
}

// The report a comparison of big against big2 on connection `id` must give: the benchmark's own
// snapshots compared, after checking that they differ in exactly the tables made to differ.
Json expected_report(const World& w, const std::string& id) {
  std::set<std::string> changed;
  SchemaSnapshot source = w.source;
  db::schema_diff::rebase_snapshot(source, w.target);
  auto report = db::schema_diff::diff_snapshots(source, w.target);
  for (const auto& item : report.items)
    if (item.object_type != "view") changed.insert(item.name.substr(0, item.name.find('.')));
  const auto differing = static_cast<std::size_t>(kPgTarget.changed_to - kPgTarget.changed_from);
  if (changed.size() != differing || *changed.begin() != fmt::format("t{}", kPgTarget.changed_from))
    throw std::runtime_error(
        fmt::format("the snapshots differ in {} tables, not {}", changed.size(), differing));
  report.source_label = fmt::format("{} · {}", report.source_label, id);
  report.target_label = fmt::format("{} · {}", report.target_label, id);
  return to_json(report);
}

// The benchmark's connection to the server, made once, with the report a comparison of big
// against big2 on it must give.
struct Compared {
  std::string id;
  Json expected;
};
const Compared& compared() {
  static const Compared once = [] {
    auto& w = world();
    Json input = Json::parse(w.pg.config_json());
    input.erase("password");
    input["name"] = "bench";
    input["tag_ids"] = Json::array();
    std::string id =
        Json::parse(w.app.call("create_connection", Json{{"input", input}}.dump()))["id"];
    w.app.call("db_connect",
               R"({"connectionId":")" + id + R"(","config":)" + w.pg.config_json() + "}");
    return Compared{id, expected_report(w, id)};
  }();
  compared_made = true;
  return once;
}

// One whole comparison through the command table, big against big2 on one connection; a reply
// other than the expected report fails the benchmark.
void CompareMemory(benchmark::State& state) {
  auto& w = world();
  const auto& [id, expected] = compared();
  std::string reply;
  long growth = 0;
  timed(state, [&] {
    const long before = current_kib();
    reset_peak();
    reply = w.app.call("compare_schemas", Json{{"sourceConnectionId", id},
                                               {"sourceSchema", "big"},
                                               {"targetConnectionId", id},
                                               {"targetSchema", "big2"}}
                                              .dump());
    growth = std::max(growth, peak_kib() - before);
  });
  if (Json::parse(reply) != expected)
    throw std::runtime_error("compare_schemas did not give the expected report: " +
                             reply.substr(0, 300));
  peak_growth_kib = std::max(peak_growth_kib, growth);
}

// Each figure beside its reference is the median of several repetitions, taking turns with the
// others (see main), so that one slowed by a burst of load elsewhere does not decide it.
constexpr int kRepetitions = 7;
void timed_once_a_repetition(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Iterations(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
}
BENCHMARK(PgCapture)->Apply(timed_once_a_repetition);
BENCHMARK(PgDump)->Apply(timed_once_a_repetition);
BENCHMARK(PgDumpBoth)->Apply(timed_once_a_repetition);
BENCHMARK(MariaDbCapture)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MariaDbDump)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCapture)->Apply(timed_once_a_repetition);
BENCHMARK(SqliteDump)->Apply(timed_once_a_repetition);
BENCHMARK(Diff)->Apply(timed_once_a_repetition);
BENCHMARK(CompareMemory)->Apply(timed_once_a_repetition);

}  // namespace

int main(int argc, char** argv) {
  const int status =
      run_interleaved_with_ratios(argc, argv,
                                  {{"PgCapture", "PgDump", 0.8},
                                   {"MariaDbCapture", "MariaDbDump", 0.25},
                                   {"SqliteCapture", "SqliteDump", 2.0},
                                   {"Diff", "PgCapture", 0.1},
                                   // The whole command, both captures and the comparison, beside
                                   // the dump of the same two schemas, and beside the dump of one.
                                   {"CompareMemory", "PgDumpBoth", 0},
                                   {"CompareMemory", "PgDump", 0.15}});
  if (peak_growth_kib > 0)
    fmt::print("compare_schemas peak RSS growth: {:.1f} MiB (limit 1536 MiB)\n",
               peak_growth_kib / 1024.0);
  // The connection is closed first: a session the drop ends would report its end.
  if (compared_made)
    world().app.call("db_disconnect", Json{{"connectionId", compared().id}}.dump());
  if (world_built) drop_database(PgAddress{});
  return status;
}
