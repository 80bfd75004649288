// A grid page while the query editor's statement runs on the same connection, beside the same
// page on the idle connection, and that beside the same command on a connection of a single
// session, as every connection was before it had sessions for the editor and for the rest:
// PostgreSQL (a 100,000-row table) and SQLite (a file of the same rows). Pages are turns
// (page 2, no count), as the grid asks for them.
//
// Beside each time, where a page's wall time goes besides its CPU time: waiting to run
// (queued_us, the machine's load) and waiting on something, a lock or a reply (blocked_us,
// with the blocking waits per page): a page that waits for the editor shows up in the second.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_app.hpp"
#include "drivers/pg/connect.hpp"
#include "drivers/pg/live_pool.hpp"
#include "drivers/sqlite/connection.hpp"
#include "drivers/sqlite/live.hpp"
#include "lib/live_registration.hpp"
#include "ratio_report.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr const char* kTable = "marovent_bench_busy";
const std::string kSchemaPg = "public";
const std::string kSchemaSqlite = "main";

std::string page_args(const std::string& id, const std::string& schema) {
  return Json{{"connectionId", id}, {"schema", schema}, {"table", kTable},
              {"page", 2},          {"pageSize", 50},   {"countRows", false}}
      .dump();
}

// A statement that runs until it is cancelled, and does not touch the table.
const std::string kSqliteEndless =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

const std::string kRows = fmt::format(
    "CREATE TABLE {0} (id integer PRIMARY KEY, name text, price numeric(12,2), note text);"
    "INSERT INTO {0} SELECT i, 'customer ' || i, i / 100.0, 'note ' || (i % 97) FROM "
    "generate_series(1, 100000) i",
    kTable);

// One editor run in the background until it is cancelled.
class EditorRun {
 public:
  template <class Running>
  EditorRun(BenchApp& app, const std::string& id, const std::string& sql, Running running)
      : app_(app), id_(id) {
    thread_ = std::thread([this, sql] {
      try {
        app_.call("execute_query",
                  Json{{"connectionId", id_}, {"query", sql}, {"runId", "busy"}}.dump());
      } catch (const std::exception&) {
        // Cancelled, as it is meant to end.
      }
      done_ = true;
    });
    while (!running() && !done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done_) throw std::runtime_error("the editor's statement ended at once");
  }
  ~EditorRun() {
    while (!done_) {
      try {
        app_.call("cancel_query", Json{{"connectionId", id_}, {"runId", "busy"}}.dump());
      } catch (const std::exception&) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_.join();
  }

 private:
  BenchApp& app_;
  std::string id_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct World {
  BenchApp app;
  PgAddress pg;
  std::shared_ptr<db::PgLive> alone;  // the benchmark's own session
  std::string sqlite_file = (app.scratch() / "busy.db").string();

  World() {
    auto settings =
        db::PgSettings{pg.host, std::nullopt, static_cast<std::uint16_t>(std::stoi(pg.port)),
                       pg.user, pg.password,  pg.database};
    auto opened = db::connect_pg_with(settings, nullptr);
    if (!opened) throw std::runtime_error(opened.error().message);
    alone = std::move(*opened);
    {
      auto session = alone->lock();
      run_pg(session.conn(), fmt::format("DROP TABLE IF EXISTS {}", kTable));
      run_pg(session.conn(), kRows);
      run_pg(session.conn(), fmt::format("VACUUM ANALYZE {}", kTable));
    }
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");
    // "pg-one": a connection of the editor's session alone.
    auto editor = db::connect_pg_with(settings, nullptr);
    if (!editor) throw std::runtime_error(editor.error().message);
    auto one = db::PgLivePool::start(std::move(*editor), settings, nullptr, {.max_others = 0});
    register_live(app.state(), "pg-one", one, one->cancel_data());

    auto file = db::SqliteConnection::open(sqlite_file, db::sqlite_read_write_create_flags());
    if (!file) throw std::runtime_error(file.error());
    auto made = file->execute(fmt::format(
        "CREATE TABLE {0} (id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO {0} SELECT i, 'customer ' || i, i / 100.0, 'note ' || (i % 97) FROM n",
        kTable));
    if (!made) throw std::runtime_error(made.error());
    app.call("db_connect", Json{{"connectionId", "sqlite"},
                                {"config", {{"db_type", "sqlite"}, {"host", sqlite_file}}}}
                               .dump());
    // "sqlite-one": the file's connection alone, without a second one for reads.
    auto interrupt = file->interrupt_handle();
    register_live(app.state(), "sqlite-one", std::make_shared<db::SqliteLive>(std::move(*file)),
                  std::move(interrupt));
    // Every session and cache the pages use is there before anything is measured.
    for (const char* id : {"pg", "pg-one"})
      for (int i = 0; i < 50; ++i) app.call("get_table_data", page_args(id, kSchemaPg));
    for (const char* id : {"sqlite", "sqlite-one"})
      for (int i = 0; i < 50; ++i) app.call("get_table_data", page_args(id, kSchemaSqlite));
    // The second SQLite connection opens, and fills its cache, the first time the editor is busy.
    EditorRun busy(app, "sqlite", kSqliteEndless, [&] { return sqlite_connection_held(); });
    for (int i = 0; i < 50; ++i) app.call("get_table_data", page_args("sqlite", kSchemaSqlite));
  }

  static void run_pg(PGconn* conn, const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw std::runtime_error(error);
  }
  // Whether a session of the connection sleeps in pg_sleep now.
  bool pg_editor_sleeping() {
    auto session = alone->lock();
    PGresult* r = PQexec(session.conn(),
                         "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'");
    bool sleeping = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) != "0";
    PQclear(r);
    return sleeping;
  }
  // Whether a command holds the SQLite connection's own lock now.
  bool sqlite_connection_held() {
    auto handle = app.state().pools.lock()->get("sqlite");
    auto& live = *std::get<std::shared_ptr<db::SqliteLive>>(*handle);
    std::unique_lock probe(live.mutex, std::try_to_lock);
    return !probe.owns_lock();
  }
};

// What the calling thread has spent so far: on a CPU, waiting for one, and the times it blocked.
struct ThreadTimes {
  double run_ns = 0;
  double queued_ns = 0;
  long blocking_waits = 0;
  double wall_ns = 0;

  static ThreadTimes now() {
    ThreadTimes t;
    std::ifstream("/proc/thread-self/schedstat") >> t.run_ns >> t.queued_ns;
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    t.blocking_waits = usage.ru_nvcsw;
    t.wall_ns = std::chrono::duration<double, std::nano>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
    return t;
  }
};

// Turns the page `args` asks for as often as the benchmark wants, and counts where the time went.
void turn_pages(benchmark::State& state, BenchApp& app, const std::string& args) {
  auto before = ThreadTimes::now();
  for (auto _ : state) benchmark::DoNotOptimize(app.call("get_table_data", args));
  auto after = ThreadTimes::now();
  double pages = static_cast<double>(state.iterations());
  double queued = after.queued_ns - before.queued_ns;
  double blocked = (after.wall_ns - before.wall_ns) - (after.run_ns - before.run_ns) - queued;
  state.counters["queued_us"] = queued / pages / 1e3;
  state.counters["blocked_us"] = std::max(0.0, blocked) / pages / 1e3;
  state.counters["waits"] =
      static_cast<double>(after.blocking_waits - before.blocking_waits) / pages;
}

World& world() {
  static World w;
  return w;
}

void PgPageOneSession(benchmark::State& state) {
  auto& w = world();
  const std::string args = page_args("pg-one", kSchemaPg);
  turn_pages(state, w.app, args);
}

void PgPageIdle(benchmark::State& state) {
  auto& w = world();
  const std::string args = page_args("pg", kSchemaPg);
  turn_pages(state, w.app, args);
}

void PgPageWhileEditorRuns(benchmark::State& state) {
  auto& w = world();
  const std::string args = page_args("pg", kSchemaPg);
  EditorRun editor(w.app, "pg", "SELECT pg_sleep(3600)", [&] { return w.pg_editor_sleeping(); });
  turn_pages(state, w.app, args);
}

void SqlitePageOneConnection(benchmark::State& state) {
  auto& w = world();
  const std::string args = page_args("sqlite-one", kSchemaSqlite);
  turn_pages(state, w.app, args);
}

void SqlitePageIdle(benchmark::State& state) {
  auto& w = world();
  const std::string args = page_args("sqlite", kSchemaSqlite);
  turn_pages(state, w.app, args);
}

void SqlitePageWhileEditorRuns(benchmark::State& state) {
  auto& w = world();
  const std::string args = page_args("sqlite", kSchemaSqlite);
  // A statement that runs until it is cancelled, and does not touch the table.
  EditorRun editor(w.app, "sqlite", kSqliteEndless, [&] { return w.sqlite_connection_held(); });
  turn_pages(state, w.app, args);
}

BENCHMARK(PgPageOneSession)->Iterations(100)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(PgPageIdle)->Iterations(100)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(PgPageWhileEditorRuns)->Iterations(100)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlitePageOneConnection)->Iterations(400)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlitePageIdle)->Iterations(400)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlitePageWhileEditorRuns)
    ->Iterations(400)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of every figure and its reference take turns.
  return marovent::bench::run_interleaved_with_ratios(
      argc, argv,
      {{"PgPageIdle", "PgPageOneSession", 1.1},
       {"PgPageWhileEditorRuns", "PgPageIdle", 1.2},
       {"SqlitePageIdle", "SqlitePageOneConnection", 1.1},
       {"SqlitePageWhileEditorRuns", "SqlitePageIdle", 1.2}});
}
