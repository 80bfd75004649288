// Small runs of the query editor on PostgreSQL beside psql running the same statements in one
// session, per statement: each run its own text (SELECT n), so that each leaves its own history
// entry as a user's runs do. Then the growth of resident memory over 20,000 such runs (the
// history is pruned to its 500 entries, so it should stay flat), and the first page of a
// 2,000,000-row query beside psql's count and page of the same query.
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

constexpr int kPsqlStatements = 300;
constexpr int kMemoryRuns = 20'000;
constexpr long kFlatKib = 8 * 1024;
constexpr long kBigRows = 2'000'000;

long rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  throw std::runtime_error("no VmRSS in /proc/self/status");
}

std::string big_query() {
  return fmt::format(
      "SELECT i, 'row ' || i AS label, i % 7 AS bucket FROM generate_series(1, {}) i", kBigRows);
}

struct World {
  BenchApp app;
  PgAddress pg;
  std::string small_file = (app.scratch() / "small.sql").string();
  std::string big_file = (app.scratch() / "big.sql").string();
  long next = 0;

  World() {
    // Saved, so that every run is recorded in the history as the window's runs are.
    Json input = Json::parse(pg.config_json());
    input.erase("password");
    input["name"] = "bench";
    input["tag_ids"] = Json::array();
    id = Json::parse(app.call("create_connection", Json{{"input", input}}.dump()))["id"];
    app.call("db_connect",
             Json{{"connectionId", id}, {"config", Json::parse(pg.config_json())}}.dump());
    std::string small;
    for (int i = 0; i < kPsqlStatements; ++i) small += fmt::format("SELECT {};\n", i);
    std::ofstream(small_file) << small;
    std::ofstream(big_file) << "SELECT count(*) FROM (" << big_query() << ") s;\n"
                            << big_query() << " LIMIT 50;\n";
  }
  std::string run_args(const std::string& query) const {
    return Json{{"connectionId", id}, {"query", query}, {"page", 1}, {"pageSize", 50}}.dump();
  }
  void small_run() {
    benchmark::DoNotOptimize(
        app.call("execute_query_multi", run_args(fmt::format("SELECT {}", next++))));
  }

  std::string id;
};

World& world() {
  static World w;
  return w;
}

void PsqlSmallStatement(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.small_file));
  for (auto _ : state)
    state.SetIterationTime(seconds_of([&] { shell(command); }) / kPsqlStatements);
}

void SmallRunCommand(benchmark::State& state) {
  auto& w = world();
  // Checked once, so the figure is of a run that gave its row.
  Json reply = Json::parse(w.app.call("execute_query_multi", w.run_args("SELECT 41 + 1")));
  if (reply["result_sets"].size() != 1 || reply["result_sets"][0]["rows"] != Json::parse("[[42]]"))
    throw std::runtime_error("unexpected reply " + reply.dump().substr(0, 300));
  for (auto _ : state) w.small_run();
}

void SmallRunsMemory(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) {
    for (int i = 0; i < 500; ++i) w.small_run();  // the history at its size
    malloc_trim(0);
    long before = rss_kib();
    for (int i = 0; i < kMemoryRuns; ++i) w.small_run();
    malloc_trim(0);
    long growth = rss_kib() - before;
    notes().push_back(fmt::format(
        "SmallRunsMemory: resident memory grew by {:.1f} MiB over {} runs (target < {} MiB: {})",
        growth / 1024.0, kMemoryRuns, kFlatKib / 1024, growth < kFlatKib ? "met" : "MISSED"));
  }
}

void PsqlBigCountAndPage(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.big_file));
  for (auto _ : state) shell(command);
}

void BigFirstPageRun(benchmark::State& state) {
  auto& w = world();
  const std::string args = w.run_args(big_query());
  for (auto _ : state) {
    Json reply = Json::parse(w.app.call("execute_query_multi", args));
    if (reply["result_sets"].size() != 1 || reply["result_sets"][0]["total_rows"] != kBigRows)
      throw std::runtime_error("unexpected reply " + reply.dump().substr(0, 300));
  }
}

BENCHMARK(PsqlSmallStatement)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SmallRunCommand)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(SmallRunsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PsqlBigCountAndPage)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BigFirstPageRun)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return marovent::bench::run_with_ratios(argc, argv,
                                          {{"SmallRunCommand", "PsqlSmallStatement", 5},
                                           {"BigFirstPageRun", "PsqlBigCountAndPage", 1.5}});
}
