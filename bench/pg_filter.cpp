// A filter on the key and a foreign-key preview on a 10,000,000-row PostgreSQL table (primary
// key id), beside psql running the same statements with the value typed into them, so that
// both use the key's index:
// - the count and the page of get_table_data for the filter id = {n}, sent in one round trip as
//   the command sends them, their rows written as JSON text, per call, beside psql running that
//   count and page N times in one session (its start-up taken off);
// - the preview's row statement beside psql running it N times;
// - the whole get_table_data and get_fk_preview commands beside the same psql figures, and the
//   catalog statement they check the table's columns with, alone (printed without a target: the
//   commands send it in the same round trip, and psql's figures have no such check).
// The page binds the value as an untyped parameter; were the column compared as text, each of
// these would read all ten million rows.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bench_app.hpp"
#include "db/grid/pages/filter_rules.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "db/grid/pages/page_sql.hpp"
#include "db/live/cells/pg_cells.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/pg/pipeline.hpp"
#include "drivers/pg/query.hpp"
#include "ratio_report.hpp"
#include "util/json_writer.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr const char* kTable = "marovent_bench_keyed";
constexpr const char* kKey = "5000000";
constexpr int kPageSize = 50;
constexpr int kPsqlRepeats = 5000;  // statements per psql session

// The statement texts as the commands send them ($1 bound to the key) and, for psql, with the
// key written into them.
struct Statements {
  std::string count, page, preview;
  std::vector<db::PgParam> params;

  std::string typed(const std::string& sql) const {
    std::string out = sql;
    out.replace(out.find("$1"), 2, kKey);
    return out;
  }
};

struct World {
  BenchApp app;
  PgAddress pg;
  PGconn* conn = nullptr;            // the statements' own session
  std::shared_ptr<db::PgLive> live;  // a session as the commands hold one
  Statements sql;
  std::string filter_file = (app.scratch() / "filter.sql").string();
  std::string preview_file = (app.scratch() / "preview.sql").string();
  std::string empty_file = (app.scratch() / "empty.sql").string();

  World() {
    conn = PQconnectdb(conninfo().c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    if (!exists()) load();
    auto started = db::PgLive::start(db::PgConnPtr(PQconnectdb(conninfo().c_str())), nullptr);
    if (!started) throw std::runtime_error(started.error());
    live = *started;
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");

    // The statements as the commands build them, from the columns the page reports.
    Json reply = Json::parse(app.call("get_table_data", filter_args()));
    if (reply["total_rows"] != 1) throw std::runtime_error("the filter should find one row");
    std::vector<std::string> items;
    for (const auto& c : reply["columns"])
      items.push_back(
          db::pg_select_item(c["name"].get<std::string>(), c["data_type"].get<std::string>()));
    int placeholders = 0;
    auto filter = db::build_pg_filter_clause({FilterRule{"f", "id", "eq", kKey}}, placeholders);
    if (!filter) throw std::runtime_error(filter.error());
    std::string from = fmt::format("\"public\".\"{}\"", kTable);
    std::string select =
        db::build_pg_select_from_items("public", kTable, items, db::PgRowLocator::None);
    sql.count = "SELECT COUNT(*) FROM " + from + " WHERE 1=1" + filter->text;
    // A table with a key pages by it when no sort is given.
    sql.page = select + db::page_tail(filter->text,
                                      db::build_order_clause({SortRule{"", "id", "asc"}}, kTable),
                                      kPageSize, 0);
    sql.preview = select + " WHERE 1=1" + filter->text + " LIMIT 1";
    sql.params.assign(filter->values.begin(), filter->values.end());

    std::ofstream(filter_file) << repeated(
        sql.typed(sql.count) + ";\n" + sql.typed(sql.page) + ";\n", kPsqlRepeats);
    std::ofstream(preview_file) << repeated(sql.typed(sql.preview) + ";\n", kPsqlRepeats);
    std::ofstream(empty_file) << "";
  }

  std::string conninfo() const {
    return "host=" + pg.host + " port=" + pg.port + " user=" + pg.user +
           " password=" + pg.password + " dbname=" + pg.database + " sslmode=disable";
  }
  void load() {
    run(
        fmt::format("DROP TABLE IF EXISTS {0}; CREATE TABLE {0} (id int8, label text, n int4);"
                    "INSERT INTO {0} SELECT i, 'row ' || i, i % 1000 "
                    "FROM generate_series(1, 10000000) i;"
                    "ALTER TABLE {0} ADD PRIMARY KEY (id)",
                    kTable));
    // Apart: VACUUM cannot run in the implicit transaction of a multi-statement text.
    run(fmt::format("VACUUM ANALYZE {}", kTable));
  }
  bool exists() {
    PGresult* r =
        PQexec(conn, fmt::format("SELECT to_regclass('public.{}') IS NOT NULL", kTable).c_str());
    bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
    return found;
  }
  void run(const std::string& text) {
    PGresult* r = PQexec(conn, text.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw std::runtime_error(error);
  }

  static std::string repeated(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
  }
  static std::string filter_args() {
    return Json{
        {"connectionId", "pg"},
        {"schema", "public"},
        {"table", kTable},
        {"page", 1},
        {"pageSize", kPageSize},
        {"filters",
         Json::array({Json{{"id", "f"}, {"column", "id"}, {"operator", "eq"}, {"value", kKey}}})}}
        .dump();
  }
  static std::string preview_args() {
    return Json{{"connectionId", "pg"},
                {"schema", "public"},
                {"table", kTable},
                {"column", "id"},
                {"value", kKey}}
        .dump();
  }

  // The rows of a result written as the commands write them.
  static std::string rows_text(const db::PgResult& result) {
    db::PgCellDecoders decoders(result.get(), {});
    std::string text;
    text.reserve(db::pg_rows_text_bytes(result.get(), decoders));
    JsonWriter writer(text);
    db::write_pg_rows(writer, result.get(), decoders);
    return text;
  }
  // One statement with the key bound.
  std::string rows_text(const std::string& statement) {
    auto result = db::pg_exec(conn, statement, sql.params);
    if (!result) throw std::runtime_error(result.error());
    return rows_text(*result);
  }
  // The count and the page in one round trip.
  std::string filter_text() {
    const db::PgStatement statements[] = {{sql.count, sql.params}, {sql.page, sql.params}};
    auto results = db::pg_exec_pipelined(conn, statements);
    if (!results) throw std::runtime_error(results.error());
    return rows_text(results->front()) + rows_text(results->back());
  }
};

World& world() {
  static World w;
  return w;
}

void FilterStatements(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.filter_text());
}

// psql's time per repetition of `file`: its start-up and login (most of a second on a busy
// machine) are timed apart, with an empty script, and taken off.
void psql_per_repeat(benchmark::State& state, const std::string& file) {
  auto& w = world();
  const std::string command = w.pg.psql("-At -o /dev/null -f " + shell_quoted(file));
  const std::string start_only = w.pg.psql("-At -o /dev/null -f " + shell_quoted(w.empty_file));
  for (auto _ : state) {
    double whole = seconds_of([&] { shell(command); });
    double start = seconds_of([&] { shell(start_only); });
    state.SetIterationTime(std::max(whole - start, 0.0) / kPsqlRepeats);
  }
}

void FilterPsqlTyped(benchmark::State& state) {
  psql_per_repeat(state, world().filter_file);
}

void PreviewStatement(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.rows_text(w.sql.preview));
}

void PreviewPsqlTyped(benchmark::State& state) {
  psql_per_repeat(state, world().preview_file);
}

void ShapeStatement(benchmark::State& state) {
  auto& w = world();
  auto session = w.live->lock();
  for (auto _ : state) {
    auto shape = db::pg_page_shape(session, "public", kTable);
    if (!shape) throw std::runtime_error(shape.error());
    benchmark::DoNotOptimize(shape);
  }
}

void FilterCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::filter_args();
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_table_data", args));
}

void PreviewCommand(benchmark::State& state) {
  auto& w = world();
  const std::string args = World::preview_args();
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("get_fk_preview", args));
}

BENCHMARK(FilterPsqlTyped)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterStatements)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewPsqlTyped)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewStatement)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(ShapeStatement)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterCommand)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewCommand)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return marovent::bench::run_with_ratios(argc, argv,
                                          {{"FilterStatements", "FilterPsqlTyped", 1.2},
                                           {"PreviewStatement", "PreviewPsqlTyped", 1.2},
                                           {"FilterCommand", "FilterPsqlTyped", 0},
                                           {"PreviewCommand", "PreviewPsqlTyped", 0},
                                           {"ShapeStatement", "FilterPsqlTyped", 0}});
}
