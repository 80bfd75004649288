// Page 2 of 50 of a 10,000,000-row SELECT through execute_query_multi, per engine, on the
// cursor/streamed path and on the unwrapped one, each beside the engine's own client reading the
// same rows. On PostgreSQL a data-modifying WITH that deletes nothing (from an empty temporary
// table) makes the cursor refuse the query, which then runs unwrapped; MariaDB and SQLite have no
// wrapper, and their unwrapped cases run the same select behind a trailing comment:
// - PostgreSQL cursor: psql's count over the statement; unwrapped: psql's COPY to /dev/null;
// - MariaDB (streamed on both paths): mariadb --quick to /dev/null;
// - SQLite: sqlite3's count over the statement. The count leaves the selected columns unevaluated,
//   which a runner that steps the statement cannot, so sqlite3 printing every row to /dev/null is
//   shown beside it as well.
// The rows come from the server (generate_series, the sequence engine, a recursive CTE), so no
// table is loaded. The growth of peak resident memory of each command is printed beside that of
// a run a tenth the size: rows outside the page are only counted, so the two should match.
// MAROVENT_BENCH_QUERY_ROWS sets a smaller size for a quick check.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "bench_app.hpp"
#include "ratio_report.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr long kRssTargetKib = 64 * 1024;
// How much more the large run may grow than the small one (less is no fault). Growths of a few
// MiB differ by allocator noise alone, so a difference under kRssNoiseKib counts as none.
constexpr double kRssSpread = 0.10;
constexpr long kRssNoiseKib = 1024;
constexpr const char* kTrailingComment = " -- note";

long rows_of_run() {
  const char* v = std::getenv("MAROVENT_BENCH_QUERY_ROWS");
  return v && *v ? std::stol(v) : 10'000'000;
}

// A figure from /proc/self/status, in KiB.
long status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  throw std::runtime_error("no " + key + " in /proc/self/status");
}

// The growth of peak resident memory while `f()` runs: freed memory is handed back first and the
// peak reset to the current size, so each run is measured on its own.
template <class F>
long peak_growth_kib(F&& f) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = status_kib("VmRSS");
  f();
  return status_kib("VmHWM") - before;
}

struct Engine {
  std::string connection;
  std::string (*select)(long rows);
  std::string (*unwrapped_select)(long rows);
};

std::string pg_select(long rows) {
  return fmt::format("SELECT i, 'row ' || i AS label FROM generate_series(1, {}) i", rows);
}
// A cursor cannot hold a data-modifying WITH; deleting from an empty table changes nothing.
std::string pg_unwrapped_select(long rows) {
  return "WITH untouched AS (DELETE FROM nothing_to_delete RETURNING x) " + pg_select(rows);
}
std::string mariadb_select(long rows) {
  return fmt::format("SELECT seq AS i, CONCAT('row ', seq) AS label FROM seq_1_to_{}", rows);
}
std::string sqlite_select(long rows) {
  return fmt::format(
      "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < {}) "
      "SELECT i, 'row ' || i AS label FROM s",
      rows);
}

template <std::string (*select)(long)>
std::string behind_comment(long rows) {
  return select(rows) + kTrailingComment;
}

const Engine kPg{"pg", pg_select, pg_unwrapped_select};
const Engine kMariaDb{"my", mariadb_select, behind_comment<mariadb_select>};
const Engine kSqlite{"lite", sqlite_select, behind_comment<sqlite_select>};

struct World {
  BenchApp app;
  PgAddress pg;
  long rows = rows_of_run();
  std::string sqlite_file = (app.scratch() / "query.db").string();
  std::string mariadb_client;

  World() {
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");
    // For the unwrapped select; the connection's one session keeps it while the run lasts.
    app.call("execute_query_multi",
             Json{{"connectionId", "pg"}, {"query", "CREATE TEMP TABLE nothing_to_delete(x int)"}}
                 .dump());
    std::ofstream(sqlite_file).flush();  // an empty file is an empty database
    app.call("db_connect", Json{{"connectionId", "lite"},
                                {"config", {{"db_type", "sqlite"}, {"host", sqlite_file}}}}
                               .dump());
    Json my{{"db_type", "mariadb"},
            {"host", env("MYSQL_HOST")},
            {"port", std::stoi(env("MYSQL_PORT"))},
            {"username", env("MYSQL_USER")},
            {"password", env("MYSQL_PASSWORD")},
            {"database", env("MYSQL_DATABASE")}};
    app.call("db_connect", Json{{"connectionId", "my"}, {"config", my}}.dump());
    // Over TCP without TLS, as the connection above; the password through the environment.
    setenv("MYSQL_PWD", env("MYSQL_PASSWORD").c_str(), 1);
    mariadb_client =
        fmt::format("mariadb --no-defaults --skip-ssl --protocol=TCP -h {} -P {} -u {} {}",
                    shell_quoted(env("MYSQL_HOST")), shell_quoted(env("MYSQL_PORT")),
                    shell_quoted(env("MYSQL_USER")), shell_quoted(env("MYSQL_DATABASE")));
  }

  // Page 2 of 50; checked once per case, so the figure is of the path it names.
  Json page(const Engine& engine, long rows, bool unwrapped) {
    std::string query = unwrapped ? engine.unwrapped_select(rows) : engine.select(rows);
    return Json::parse(app.call(
        "execute_query_multi",
        Json{{"connectionId", engine.connection}, {"query", query}, {"page", 2}, {"pageSize", 50}}
            .dump()));
  }
};

World& world() {
  static World w;
  return w;
}

// The page must hold rows 51–100 of all of them; on PostgreSQL the cursor reads typed rows. The
// unwrapped case needs no such check: the server refuses its statement in a cursor, so rows
// came by the path that runs it as it is (described first, and so typed too).
void check_page(const Json& reply, long rows, const std::string& engine, bool unwrapped) {
  const auto& sets = reply["result_sets"];
  if (sets.size() != 1 || sets[0]["total_rows"] != rows || sets[0]["rows"].size() != 50 ||
      sets[0]["rows"][0][0].dump().find("51") == std::string::npos)
    throw std::runtime_error(engine + ": unexpected reply " + reply.dump().substr(0, 400));
  if (engine == "pg" && !unwrapped) {
    std::string type = sets[0]["columns"][0]["data_type"].get<std::string>();
    if (type == "text")
      throw std::runtime_error("pg: the cursor path was not taken (first column " + type + ")");
  }
}

void run_page(benchmark::State& state, const char* name, const Engine& engine, bool unwrapped) {
  auto& w = world();
  const long small_rows = w.rows / 10;
  long small = peak_growth_kib([&] {
    check_page(w.page(engine, small_rows, unwrapped), small_rows, engine.connection, unwrapped);
  });
  long large = 0;
  for (auto _ : state) {
    long growth = peak_growth_kib([&] {
      check_page(w.page(engine, w.rows, unwrapped), w.rows, engine.connection, unwrapped);
    });
    large = std::max(large, growth);
  }
  double spread = small > 0 ? static_cast<double>(large - small) / small : (large > 0 ? 1.0 : 0.0);
  notes().push_back(
      fmt::format("{}: peak resident memory grew by {:.1f} MiB at {} rows (target < 64 MiB: {}), "
                  "{:.1f} MiB at {} rows: {:+.0f}% (target within 10%: {})",
                  name, large / 1024.0, w.rows, large < kRssTargetKib ? "met" : "MISSED",
                  small / 1024.0, small_rows, spread * 100,
                  spread <= kRssSpread || large - small < kRssNoiseKib ? "met" : "MISSED"));
}

void PgCursorPage(benchmark::State& state) {
  run_page(state, "PgCursorPage", kPg, false);
}
void PgUnwrappedPage(benchmark::State& state) {
  run_page(state, "PgUnwrappedPage", kPg, true);
}
void MariaDbStreamedPage(benchmark::State& state) {
  run_page(state, "MariaDbStreamedPage", kMariaDb, false);
}
void MariaDbUnwrappedPage(benchmark::State& state) {
  run_page(state, "MariaDbUnwrappedPage", kMariaDb, true);
}
void SqlitePage(benchmark::State& state) {
  run_page(state, "SqlitePage", kSqlite, false);
}
void SqliteUnwrappedPage(benchmark::State& state) {
  run_page(state, "SqliteUnwrappedPage", kSqlite, true);
}

void PsqlCount(benchmark::State& state) {
  auto& w = world();
  const std::string command =
      w.pg.psql("-At -o /dev/null -c " +
                shell_quoted(fmt::format("SELECT count(*) FROM ({}) s", pg_select(w.rows))));
  for (auto _ : state) shell(command);
}
void PsqlCopy(benchmark::State& state) {
  auto& w = world();
  const std::string command =
      w.pg.psql("-c " + shell_quoted(fmt::format("COPY ({}) TO STDOUT", pg_select(w.rows)))) +
      " >/dev/null";
  for (auto _ : state) shell(command);
}
void MariaDbQuick(benchmark::State& state) {
  auto& w = world();
  const std::string command =
      w.mariadb_client + " --quick -e " + shell_quoted(mariadb_select(w.rows)) + " >/dev/null";
  for (auto _ : state) shell(command);
}
void Sqlite3Count(benchmark::State& state) {
  auto& w = world();
  const std::string command =
      "sqlite3 " + shell_quoted(w.sqlite_file) + " " +
      shell_quoted(fmt::format("SELECT count(*) FROM ({})", sqlite_select(w.rows))) + " >/dev/null";
  for (auto _ : state) shell(command);
}
void Sqlite3Rows(benchmark::State& state) {
  auto& w = world();
  const std::string command = "sqlite3 " + shell_quoted(w.sqlite_file) + " " +
                              shell_quoted(sqlite_select(w.rows)) + " >/dev/null";
  for (auto _ : state) shell(command);
}

// Each reference just before the commands it is compared with, so both run under much the same
// load.
BENCHMARK(PsqlCount)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PgCursorPage)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PsqlCopy)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PgUnwrappedPage)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(MariaDbQuick)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(MariaDbStreamedPage)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(MariaDbUnwrappedPage)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3Count)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3Rows)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlitePage)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteUnwrappedPage)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return marovent::bench::run_with_ratios(argc, argv,
                                          {{"PgCursorPage", "PsqlCount", 2.0},
                                           {"PgUnwrappedPage", "PsqlCopy", 2.0},
                                           {"MariaDbStreamedPage", "MariaDbQuick", 2.0},
                                           {"MariaDbUnwrappedPage", "MariaDbQuick", 2.0},
                                           {"SqlitePage", "Sqlite3Count", 2.0},
                                           {"SqliteUnwrappedPage", "Sqlite3Count", 2.0},
                                           {"SqlitePage", "Sqlite3Rows", 0},
                                           {"SqliteUnwrappedPage", "Sqlite3Rows", 0}});
}
