// Table pages of PostgreSQL beside psql running the same statements in one session:
// - a 1,000-row page of a 100,000-row table of eight typical columns: the page statement with
//   its rows written as JSON text, per statement, beside psql running that SELECT N times (the
//   whole get_table_data command is printed too);
// - the first page of a 10,000,000-row table through get_table_data beside psql's count and page
//   statements, and the growth of the process's peak resident memory while it ran;
// - a page turn of that table (page 2, no count, as the grid turns pages) beside psql running
//   the page statement alone N times;
// - twenty 1,000-row page turns of a 40,000-row table of six columns (no count, as the grid turns
//   pages) beside psql running the same twenty SELECTs in one session, in the key's order as the
//   grid pages a keyed table;
// - a page of the 10,000,000-row table sorted by a column no index serves, cancelled once it
//   runs: the time from the cancel to the page's refusal, beside psql's time for that page.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bench_app.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/live/cells/pg_cells.hpp"
#include "drivers/pg/query.hpp"
#include "ratio_report.hpp"
#include "util/json_writer.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr const char* kPageTable = "marovent_bench_page";
constexpr const char* kBigTable = "marovent_bench_big";
constexpr const char* kTurnsTable = "marovent_bench_turns";
constexpr int kTurns = 20;
constexpr int kPageRows = 1000;
constexpr int kPsqlRepeats = 100;  // statements per psql session, so its start-up is shared

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct World {
  BenchApp app;
  PgAddress pg;
  PGconn* conn = nullptr;  // the page statement's own session
  std::string page_sql;    // what get_table_data runs for the 1,000-row page
  std::string page_file = (app.scratch() / "page.sql").string();
  std::string big_file = (app.scratch() / "big.sql").string();
  std::string turn_file = (app.scratch() / "turn.sql").string();
  std::string turns_file = (app.scratch() / "turns.sql").string();

  World() {
    conn = PQconnectdb(("host=" + pg.host + " port=" + pg.port + " user=" + pg.user +
                        " password=" + pg.password + " dbname=" + pg.database + " sslmode=disable")
                           .c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    // Both tables come from one text, run as one transaction: the second one's presence says
    // both are loaded, by an earlier run on the same servers.
    if (!exists(kBigTable)) load();
    if (!exists(kTurnsTable)) load_turns();
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");

    // The page statement as the command builds it, from the column types it reports.
    Json reply = Json::parse(app.call("get_table_data", page_args(kPageTable, 1)));
    std::vector<std::string> items;
    for (const auto& c : reply["columns"])
      items.push_back(
          db::pg_select_item(c["name"].get<std::string>(), c["data_type"].get<std::string>()));
    page_sql = db::build_pg_select_from_items("public", kPageTable, items, db::PgRowLocator::None) +
               db::page_tail("", "", kPageRows, 0);
    std::ofstream(page_file) << repeated(page_sql + ";\n", kPsqlRepeats);

    // The count and the first page, as the command sends them (no key: the row locator).
    Json big = Json::parse(app.call("get_table_data", page_args(kBigTable, 50)));
    items.clear();
    for (const auto& c : big["columns"])
      items.push_back(
          db::pg_select_item(c["name"].get<std::string>(), c["data_type"].get<std::string>()));
    std::ofstream(big_file) << fmt::format("SELECT COUNT(*) FROM \"public\".\"{}\" WHERE 1=1;\n",
                                           kBigTable)
                            << db::build_pg_select_from_items("public", kBigTable, items,
                                                              db::PgRowLocator::Position)
                            << db::page_tail("", "", 50, 0) << ";\n";
    std::ofstream(turn_file) << repeated(
        db::build_pg_select_from_items("public", kBigTable, items, db::PgRowLocator::Position) +
            db::page_tail("", "", 50, 50) + ";\n",
        kPsqlRepeats);
    std::string turns;
    for (int page = 0; page < kTurns; ++page)
      turns += fmt::format(
          "SELECT id, name, qty, price, at, active FROM public.{} ORDER BY id LIMIT {} OFFSET "
          "{};\n",
          kTurnsTable, kPageRows, page * kPageRows);
    std::ofstream(turns_file) << turns;
  }

  void load_turns() {
    run(fmt::format(
        "DROP TABLE IF EXISTS {0}; CREATE TABLE {0} (id int4 PRIMARY KEY, name text, qty int4, "
        "price numeric(10,2), at timestamptz, active bool);"
        "INSERT INTO {0} SELECT i, 'item ' || i || ' of Zürich', i % 1000, i / 100.0,"
        " timestamptz '2024-01-01 00:00:00+00' + i * interval '1 minute', i % 2 = 0"
        " FROM generate_series(1, {1}) i",
        kTurnsTable, kTurns * 2 * kPageRows));
    run(fmt::format("VACUUM ANALYZE {}", kTurnsTable));
  }

  void load() {
    run(fmt::format(
        "DROP TABLE IF EXISTS {0}; CREATE TABLE {0} (id int4 PRIMARY KEY, big int8, name text, "
        "price numeric(12,2), at timestamptz, active bool, doc jsonb, key uuid);"
        "INSERT INTO {0} SELECT i, i * 1000003::int8, 'customer ' || i || ' of Zürich', i / 100.0,"
        " timestamptz '2024-01-01 00:00:00+00' + i * interval '1 minute', i % 2 = 0,"
        " jsonb_build_object('tags', jsonb_build_array('a', 'b'), 'qty', i, 'note', null),"
        " md5(i::text)::uuid FROM generate_series(1, 100000) i;"
        "DROP TABLE IF EXISTS {1}; CREATE TABLE {1} (id int8, label text, n int4);"
        "INSERT INTO {1} SELECT i, 'row ' || i, i % 1000 FROM generate_series(1, 10000000) i",
        kPageTable, kBigTable));
    // Apart: VACUUM cannot run in the implicit transaction of a multi-statement text.
    run(fmt::format("VACUUM ANALYZE {}", kPageTable));
    run(fmt::format("VACUUM ANALYZE {}", kBigTable));
  }
  bool exists(const char* table) {
    PGresult* r =
        PQexec(conn, fmt::format("SELECT to_regclass('public.{}') IS NOT NULL", table).c_str());
    bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
    return found;
  }

  static std::string repeated(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
  }
  static std::string page_args(const std::string& table, int page_size) {
    return Json{{"connectionId", "pg"},
                {"schema", "public"},
                {"table", table},
                {"page", 1},
                {"pageSize", page_size}}
        .dump();
  }
  // The grid's next page: the total is known, so nothing is counted.
  static std::string turn_args(const std::string& table) {
    return Json{{"connectionId", "pg"}, {"schema", "public"}, {"table", table}, {"page", 2},
                {"pageSize", 50},       {"countRows", false}}
        .dump();
  }
  void run(const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw std::runtime_error(error);
  }
};

World& world() {
  static World w;
  return w;
}

// First, so the peak resident memory has not been raised by the other benchmarks.
void BigFirstPageCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::page_args(kBigTable, 50);
  long before = peak_rss_kib();
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
  long growth = peak_rss_kib() - before;
  notes().push_back(
      fmt::format("BigFirstPageCommand: peak resident memory grew by {:.1f} MiB "
                  "(target < 16 MiB: {})",
                  growth / 1024.0, growth < 16 * 1024 ? "met" : "MISSED"));
}

void BigPsqlCountAndPage(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.big_file));
  for (auto _ : state) shell(command);
}

void BigPageTurnCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::turn_args(kBigTable);
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
}

void BigPsqlPageStatement(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.turn_file));
  for (auto _ : state) state.SetIterationTime(seconds_of([&] { shell(command); }) / kPsqlRepeats);
}

void PageStatement(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) {
    auto page = db::pg_exec(w.conn, w.page_sql);
    if (!page) throw std::runtime_error(page.error());
    db::PgCellDecoders decoders(page->get(), {});
    std::string text;
    text.reserve(db::pg_rows_text_bytes(page->get(), decoders));  // as the command reserves
    JsonWriter writer(text);
    db::write_pg_rows(writer, page->get(), decoders);
    benchmark::DoNotOptimize(text);
  }
}

void PagePsqlSameSelect(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.page_file));
  for (auto _ : state) state.SetIterationTime(seconds_of([&] { shell(command); }) / kPsqlRepeats);
}

void PageCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::page_args(kPageTable, kPageRows);
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
}

// Twenty page turns in a row, as a user paging through the table.
void TwentyPageTurnsCommand(benchmark::State& state) {
  auto& w = world();
  std::vector<std::string> turns;
  for (int page = 1; page <= kTurns; ++page)
    turns.push_back(Json{
        {"connectionId", "pg"},
        {"schema", "public"},
        {"table", kTurnsTable},
        {"page", page},
        {"pageSize", kPageRows},
        {"countRows",
         false}}.dump());
  for (auto _ : state)
    for (const auto& args : turns) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
}

void TwentyPagesPsql(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.turns_file));
  for (auto _ : state) shell(command);
}

// The sort the page asks for: by the label, which no index serves.
Json sorted_big_page(const std::string& run_id) {
  return Json{
      {"connectionId", "pg"}, {"schema", "public"},
      {"table", kBigTable},   {"pageSize", 50},
      {"countRows", false},   {"sorts", {{{"id", "s"}, {"column", "label"}, {"order", "desc"}}}},
      {"runId", run_id}};
}

void CancelledSortedPage(benchmark::State& state) {
  auto& w = world();
  const std::string args = sorted_big_page("bench-page").dump();
  const std::string cancel = Json{{"connectionId", "pg"}, {"runId", "bench-page"}}.dump();
  for (auto _ : state) {
    auto page = std::async(std::launch::async, [&]() -> std::string {
      try {
        w.app.call("get_table_data", args);
        return "the page arrived";
      } catch (const std::exception& e) {
        return e.what();
      }
    });
    // Sent again until it reaches the page, which then runs its sort.
    for (;;) {
      try {
        w.app.call("cancel_query", cancel);
        break;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    double seconds = seconds_of([&] { page.wait(); });
    std::string outcome = page.get();
    if (outcome != "get_table_data: Query cancelled")
      throw std::runtime_error("the cancelled page: " + outcome);
    state.SetIterationTime(seconds);
  }
}

void BigPsqlSortedPage(benchmark::State& state) {
  auto& w = world();
  const std::string command = w.pg.psql(
      "-At -o /dev/null -c " +
      shell_quoted(fmt::format("SELECT id, label, n, ctid::text FROM public.{} ORDER BY label DESC "
                               "LIMIT 50 OFFSET 0",
                               kBigTable)));
  for (auto _ : state) shell(command);
}

BENCHMARK(BigFirstPageCommand)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BigPsqlCountAndPage)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BigPageTurnCommand)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BigPsqlPageStatement)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PagePsqlSameSelect)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PageStatement)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(PageCommand)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(TwentyPagesPsql)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(TwentyPageTurnsCommand)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BigPsqlSortedPage)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(CancelledSortedPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return marovent::bench::run_with_ratios(argc, argv,
                                          {{"BigFirstPageCommand", "BigPsqlCountAndPage", 1.2},
                                           {"BigPageTurnCommand", "BigPsqlPageStatement", 1.5},
                                           {"PageStatement", "PagePsqlSameSelect", 1.2},
                                           {"PageCommand", "PagePsqlSameSelect", 0},
                                           {"TwentyPageTurnsCommand", "TwentyPagesPsql", 1.5},
                                           {"CancelledSortedPage", "BigPsqlSortedPage", 0.1}});
}
