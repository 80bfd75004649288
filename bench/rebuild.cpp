// The column-reorder rebuild through execute_change beside each engine's own client running the
// same script: sqlite3 with a foreign-key check before and after it, the way it is done by hand
// (the executor reads the earlier violations only when the result has any), and `psql -1 -f`.
// The table has 1,000,000 rows, one index, one trigger (SQLite; PostgreSQL refuses to rebuild a
// table with one) and 100,000 child rows; the rows never pass through this process, so its peak
// memory may grow by less than 16 MiB. Then build_rebuild_script in a schema of 2,000 tables
// with 3 indexes each, beside psql running the same catalog queries in one session. Figure and
// reference are taken in turn, run by run.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bench_app.hpp"
#include "db/schema/inspection/pg_columns_query.hpp"
#include "db/schema/inspection/pg_rebuild_facts.hpp"
#include "process_measure.hpp"
#include "ratio_report.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

// World drops this schema and builds it again at every start, so each program run begins with id,
// a, b, c in their first order. kManySchema is only added to and outlives the run.
constexpr const char* kSchema = "marovent_bench_rebuild";
constexpr const char* kManySchema = "marovent_bench_rebuild_many";

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on file before a later shell command reads it.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The index and the trigger come after the load, so the million inserts into t write nothing to
// log. Child row i points at t row i * 10: the last, 100,000, points at 1,000,000, so every
// reference has its parent.
const char* kSqliteTable = R"(
CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
  INSERT INTO t SELECT i, 'text ' || i, i % 1000, i * 0.5 FROM n;
CREATE INDEX t_b ON t(b);
CREATE TABLE log(x);
CREATE TRIGGER t_logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.id); END;
CREATE TABLE child(id INTEGER PRIMARY KEY, t_id INTEGER REFERENCES t(id) ON DELETE CASCADE);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
  INSERT INTO child SELECT i, i * 10 FROM n;
)";

// The columns of t in reverse order. The text is pasted into a request as it stands, so it must
// remain a valid JSON array.
const char* kReordered = R"([
  {"name": "c", "type": "REAL", "nullable": true, "is_pk": false},
  {"name": "b", "type": "INTEGER", "nullable": true, "is_pk": false},
  {"name": "a", "type": "TEXT", "nullable": true, "is_pk": false},
  {"name": "id", "type": "INTEGER", "nullable": true, "is_pk": true}])";

// The script travels as a JSON string; dump() escapes its quotes and line breaks.
std::string rebuild_args(const std::string& id, const std::string& script) {
  return Json{{"connectionId", id},
              {"change", {{"type", "rebuild_table"}, {"id", "b"}, {"sql", script}}}}
      .dump();
}

// Everything the timed runs need, prepared once and outside the timings. app must stay the first
// member, because the initializers of the paths below call app.scratch() and members are
// initialized in order of declaration.
struct World {
  BenchApp app;
  PgAddress pg;
  std::filesystem::path ours = app.scratch() / "ours.db";
  std::filesystem::path theirs = app.scratch() / "theirs.db";
  std::string sqlite_args;
  std::filesystem::path sqlite_reference = app.scratch() / "sqlite_reference.sql";
  std::string pg_args;
  std::filesystem::path pg_script = app.scratch() / "pg_script.sql";
  std::string many_args;
  std::filesystem::path many_queries = app.scratch() / "many_queries.sql";
  // The largest growth seen in any figure run of the three pairs, in kilobytes; alternate() raises
  // it and main prints it.
  long growth_kb = 0;

  World() {
    write_file(app.scratch() / "table.sql", kSqliteTable);
    shell(fmt::format("sqlite3 {} < {}", shell_quoted(ours.string()),
                      shell_quoted((app.scratch() / "table.sql").string())));
    // Copied before the app connects to the original, so both sides start from the same content.
    // From then on execute_change works on ours and sqlite3 on theirs.
    shell(fmt::format("cp {} {}", shell_quoted(ours.string()), shell_quoted(theirs.string())));
    app.call("db_connect", Json{{"connectionId", "lite"},
                                {"config", {{"db_type", "sqlite"}, {"host", ours.string()}}}}
                               .dump());
    // Built once, from the original column order; the same text then serves the app and sqlite3 in
    // every run. The doubled braces are fmt's escape for literal ones.
    std::string script = Json::parse(app.call(
        "build_rebuild_script",
        fmt::format(R"({{"connectionId":"lite","schema":"main","table":"t","newColumns":{}}})",
                    kReordered)));
    sqlite_args = rebuild_args("lite", script);
    write_file(sqlite_reference,
               "PRAGMA foreign_keys=OFF;\nPRAGMA foreign_key_check;\nBEGIN "
               "IMMEDIATE;\n" +
                   script + ";\nPRAGMA foreign_key_check;\nCOMMIT;\n");

    shell(pg.psql(fmt::format(
        "-v ON_ERROR_STOP=1 -c {}",
        shell_quoted(fmt::format(
            "DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0}; "
            "CREATE TABLE {0}.t (id serial PRIMARY KEY, a text, b integer, c double precision); "
            "INSERT INTO {0}.t (a, b, c) SELECT 'text ' || i, i % 1000, i * 0.5 FROM "
            "generate_series(1, 1000000) i; CREATE INDEX t_b ON {0}.t (b); "
            "CREATE TABLE {0}.child (id int PRIMARY KEY, t_id int REFERENCES {0}.t(id) ON DELETE "
            "CASCADE); INSERT INTO {0}.child SELECT i, i * 10 FROM generate_series(1, 100000) i; "
            "ANALYZE {0}.t",
            kSchema)))));
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");
    Json columns = Json::array();
    for (auto name : {"c", "b", "a", "id"}) {
      // name is a const char*, so one side is made a std::string to compare the text and not the
      // pointers.
      std::string type = name == std::string("id")  ? "integer"
                         : name == std::string("a") ? "text"
                         : name == std::string("b") ? "integer"
                                                    : "double precision";
      columns.push_back({{"name", name},
                         {"type", type},
                         {"nullable", name != std::string("id")},
                         {"is_pk", name == std::string("id")}});
    }
    // Index 3 is id, the last name in the loop above; reordering that list means changing this
    // index. The serial column created the sequence t_id_seq, named here with its schema so that
    // it resolves under any search_path.
    columns[3]["default"] = fmt::format("nextval('{}.t_id_seq'::regclass)", kSchema);
    std::string pg_text = Json::parse(app.call(
        "build_rebuild_script",
        Json{{"connectionId", "pg"}, {"schema", kSchema}, {"table", "t"}, {"newColumns", columns}}
            .dump()));
    pg_args = rebuild_args("pg", pg_text);
    write_file(pg_script, pg_text + "\n");

    // 2,000 tables, each with its key and two more indexes, kept between runs: dropping them
    // all in one transaction takes more locks than a server grants by default.
    shell(pg.psql(fmt::format(
        "-v ON_ERROR_STOP=1 -c {}",
        shell_quoted(fmt::format(
            "CREATE SCHEMA IF NOT EXISTS {0}; DO $$ BEGIN FOR i IN 1..2000 LOOP EXECUTE "
            "format('CREATE TABLE IF NOT EXISTS {0}.t%s (id int PRIMARY KEY, a text, b int); "
            "CREATE INDEX IF NOT EXISTS t%s_a ON {0}.t%s (a); CREATE INDEX IF NOT EXISTS t%s_b "
            "ON {0}.t%s (b)', i, i, i, i, i); END LOOP; END $$",
            kManySchema)))));
    many_args = Json{{"connectionId", "pg"},
                     {"schema", kManySchema},
                     {"table", "t1000"},
                     {"newColumns",
                      Json::parse(R"([{"name":"b","type":"integer","nullable":true,"is_pk":false},
                        {"name":"a","type":"text","nullable":true,"is_pk":false},
                        {"name":"id","type":"integer","nullable":false,"is_pk":true}])")}}
                    .dump();
    // One file for a single psql session, where each prepared statement needs its own name, hence
    // the counter. The first query becomes PREPARE q0(text, text) AS ..., then EXECUTE q0 with the
    // schema and 't1000'; the next uses q1.
    std::string queries;
    int n = 0;
    auto add = [&](std::string_view sql) {
      queries += fmt::format("PREPARE q{}(text, text) AS {};\nEXECUTE q{}('{}', 't1000');\n", n,
                             sql, n, kManySchema);
      ++n;
    };
    add(db::pg_columns_query());
    for (auto sql : db::pg_rebuild_queries()) add(sql);
    write_file(many_queries, queries);
  }
};

World& world() {
  static World w;
  return w;
}

// A figure and its reference taken in turn, run by run, so that on a busy machine both meet
// the same load; the two benchmarks of the pair then report the times so taken.
struct Alternated {
  // Entries at the same index come from the same turn.
  std::vector<double> figure, reference;
};

// The figure is passed first but the reference runs first. PeakGrowth resets the peak when
// constructed, so it must stand between the two: earlier, it would take in the reference as well.
// Growths of 3,000, 5,000 and 4,000 kB leave 5,000 in growth_kb.
template <class Figure, class Reference>
Alternated alternate(int runs, Figure&& figure, Reference&& reference) {
  auto& w = world();
  Alternated out;
  for (int i = 0; i < runs; ++i) {
    out.reference.push_back(seconds_of(reference));
    PeakGrowth growth;
    out.figure.push_back(seconds_of(figure));
    w.growth_kb = std::max(w.growth_kb, growth.kb());
  }
  return out;
}

// Replays times already taken, one per iteration. The benchmark must be registered with
// UseManualTime, or the time of this empty loop would be reported, and with no more iterations
// than there are times, or at() throws.
void report(benchmark::State& state, const std::vector<double>& times) {
  std::size_t run = 0;
  for (auto _ : state) state.SetIterationTime(times.at(run++));
}

// Each count sets both the turns taken in alternate() and the iterations registered below, which
// keeps report() within its vector.
constexpr int kSqliteRuns = 5;
constexpr int kPgRuns = 3;
constexpr int kManyRuns = 10;

// The static runs the whole pair on the first call, whichever benchmark makes it; the other
// benchmark, and any repetition, reads the same stored times.
const Alternated& sqlite_runs() {
  static const Alternated runs = [] {
    auto& w = world();
    const std::string cli =
        fmt::format("sqlite3 {} < {} > /dev/null", shell_quoted(w.theirs.string()),
                    shell_quoted(w.sqlite_reference.string()));
    return alternate(
        kSqliteRuns, [&] { w.app.call("execute_change", w.sqlite_args); }, [&] { shell(cli); });
  }();
  return runs;
}

const Alternated& pg_runs() {
  static const Alternated runs = [] {
    auto& w = world();
    // Here both sides rebuild the same table in turn, unlike the two SQLite files. -1 puts the
    // script in one transaction, and ON_ERROR_STOP makes psql exit with an error status when a
    // statement fails.
    const std::string psql =
        w.pg.psql("-v ON_ERROR_STOP=1 -1 -f " + shell_quoted(w.pg_script.string())) +
        " > /dev/null";
    return alternate(
        kPgRuns, [&] { w.app.call("execute_change", w.pg_args); }, [&] { shell(psql); });
  }();
  return runs;
}

const Alternated& many_runs() {
  static const Alternated runs = [] {
    auto& w = world();
    // Each run is a new session, so the names q0, q1 and so on are free again. Its time includes
    // starting psql and connecting.
    const std::string psql =
        w.pg.psql("-v ON_ERROR_STOP=1 -f " + shell_quoted(w.many_queries.string())) +
        " > /dev/null";
    // Only the script is built; no execute_change follows, so the tables stay as they are for the
    // next turn.
    return alternate(
        kManyRuns, [&] { w.app.call("build_rebuild_script", w.many_args); }, [&] { shell(psql); });
  }();
  return runs;
}

void SqliteRebuildCli(benchmark::State& state) {
  report(state, sqlite_runs().reference);
}
void SqliteRebuildExecuteChange(benchmark::State& state) {
  report(state, sqlite_runs().figure);
}
void PgRebuildPsql(benchmark::State& state) {
  report(state, pg_runs().reference);
}
void PgRebuildExecuteChange(benchmark::State& state) {
  report(state, pg_runs().figure);
}
void ManyTablesPsqlQueries(benchmark::State& state) {
  report(state, many_runs().reference);
}
void ManyTablesBuildScript(benchmark::State& state) {
  report(state, many_runs().figure);
}

// Whichever benchmark of a pair runs first waits for all the turns of both, but its reported time
// holds only its own side.
BENCHMARK(SqliteRebuildCli)
    ->UseManualTime()
    ->Iterations(kSqliteRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteRebuildExecuteChange)
    ->UseManualTime()
    ->Iterations(kSqliteRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PgRebuildPsql)->UseManualTime()->Iterations(kPgRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(PgRebuildExecuteChange)
    ->UseManualTime()
    ->Iterations(kPgRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ManyTablesPsqlQueries)
    ->UseManualTime()
    ->Iterations(kManyRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ManyTablesBuildScript)
    ->UseManualTime()
    ->Iterations(kManyRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The names must match the registered functions: a figure not found is skipped, and one without
  // its reference is printed alone. The time compared is the mean over the iterations, so 2.1 s
  // beside 2.0 s gives 1.05 and meets 1.1, while 2.4 s gives 1.20 and misses.
  int rc = run_with_ratios(argc, argv,
                           {{"SqliteRebuildExecuteChange", "SqliteRebuildCli", 1.1},
                            {"PgRebuildExecuteChange", "PgRebuildPsql", 1.1},
                            {"ManyTablesBuildScript", "ManyTablesPsqlQueries", 1.5}});
  // Printed for the reader to judge: 16,384 kB shows as 16.0 MiB, and the exit code does not
  // depend on it.
  fmt::print("peak memory growth during the rebuilds: {:.1f} MiB (limit 16 MiB)\n",
             world().growth_kb / 1024.0);
  return rc;
}
