// Grid pages of a 1,000,000-row SQLite table of six columns beside the sqlite3 shell running
// the same statements, many times in one process so that its start-up is shared:
// - the first page as the grid opens it (counted) beside sqlite3's count and page;
// - a page turn (page 2, no count) beside sqlite3's page statement alone.
// No server: the file is made here, once per run.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <string>

#include "bench_app.hpp"
#include "ratio_report.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr long kRows = 1'000'000;
constexpr int kPageSize = 50;
constexpr int kShellRepeats = 50;  // statements per sqlite3 run

std::string repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

struct World {
  BenchApp app;
  std::string file = (app.scratch() / "pages.db").string();
  std::string counted_file = (app.scratch() / "counted.sql").string();
  std::string turn_file = (app.scratch() / "turn.sql").string();

  World() {
    const std::string make = fmt::format(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, "
        "added TEXT, active INTEGER); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < {}) INSERT INTO items SELECT i, 'item ' || i || ' of Zürich', i % 1000, "
        "i / 100.0, datetime(1700000000 + i * 60, 'unixepoch'), i % 2 FROM n;",
        kRows);
    shell("sqlite3 " + shell_quoted(file) + " " + shell_quoted(make));
    app.call(
        "db_connect",
        Json{{"connectionId", "lite"}, {"config", {{"db_type", "sqlite"}, {"host", file}}}}.dump());
    // The statements the grid's page runs: the count, and the columns by name with the key's
    // order left to the table (INTEGER PRIMARY KEY: rowid order).
    const std::string select =
        "SELECT \"id\", \"name\", \"qty\", \"price\", \"added\", \"active\" FROM "
        "\"main\".\"items\"";
    std::ofstream(counted_file) << repeated("SELECT COUNT(*) FROM \"main\".\"items\";\n" + select +
                                                fmt::format(" LIMIT {} OFFSET 0;\n", kPageSize),
                                            kShellRepeats);
    std::ofstream(turn_file) << repeated(
        select + fmt::format(" LIMIT {} OFFSET {};\n", kPageSize, kPageSize), kShellRepeats);
    // Warm: the file's pages in the cache for both.
    app.call("get_table_data", page_args(1, true));
  }

  static std::string page_args(int page, bool counted) {
    return Json{{"connectionId", "lite"}, {"schema", "main"},      {"table", "items"},
                {"page", page},           {"pageSize", kPageSize}, {"countRows", counted}}
        .dump();
  }
  std::string sqlite3(const std::string& script) const {
    return "sqlite3 " + shell_quoted(file) + " < " + shell_quoted(script) + " > /dev/null";
  }
};

World& world() {
  static World w;
  return w;
}

void CountedPageCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::page_args(1, true);
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
}

void Sqlite3CountAndPage(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.sqlite3(w.counted_file);
  for (auto _ : state) state.SetIterationTime(seconds_of([&] { shell(command); }) / kShellRepeats);
}

void PageTurnCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::page_args(2, false);
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
}

void Sqlite3PageStatement(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.sqlite3(w.turn_file);
  for (auto _ : state) state.SetIterationTime(seconds_of([&] { shell(command); }) / kShellRepeats);
}

BENCHMARK(Sqlite3CountAndPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(CountedPageCommand)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3PageStatement)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PageTurnCommand)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return marovent::bench::run_with_ratios(argc, argv,
                                          {{"CountedPageCommand", "Sqlite3CountAndPage", 1.5},
                                           {"PageTurnCommand", "Sqlite3PageStatement", 1.5}});
}
