// search_objects on a schema of 5,000 tables with their indexes and constraints, beside psql
// running the same statement, prepared once, in one session:
// - the empty text, which matches every object, so all are sorted for the first 100;
// - a text that matches a handful of objects.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>

#include <fstream>
#include <string>

#include "bench_app.hpp"
#include "big_schema.hpp"
#include "db/schema/objects/inspection_sql.hpp"
#include "ratio_report.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr const char* kSchema = "marovent_bench_search";
constexpr int kTables = 5000;
constexpr int kPsqlRepeats = 20;  // executions per psql session, so its start-up is shared

struct World {
  BenchApp app;
  PgAddress pg;

  World() {
    PGconn* conn =
        PQconnectdb(("host=" + pg.host + " port=" + pg.port + " user=" + pg.user +
                     " password=" + pg.password + " dbname=" + pg.database + " sslmode=disable")
                        .c_str());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    load_big_schema(conn, kSchema, kTables);
    PQfinish(conn);
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");
  }

  static std::string args(const std::string& query) {
    return Json{{"connectionId", "pg"}, {"schema", kSchema}, {"query", query}}.dump();
  }
  // A psql script that prepares the command's statement, parameter types left to the server
  // as the command leaves them, and runs it kPsqlRepeats times.
  std::string psql_script(const std::string& name, const std::string& query) {
    auto path = (app.scratch() / (name + ".sql")).string();
    std::ofstream out(path);
    out << "PREPARE search AS " << db::pg_search_query() << ";\n";
    for (int i = 0; i < kPsqlRepeats; ++i)
      out << fmt::format("EXECUTE search('{}', '{}');\n", query, kSchema);
    return pg.psql("-At -o /dev/null -f " + shell_quoted(path));
  }
};

World& world() {
  static World w;
  return w;
}

void Command(benchmark::State& state, const std::string& query) {
  auto& w = world();
  const std::string args = World::args(query);
  for (auto _ : state) benchmark::DoNotOptimize(w.app.call("search_objects", args));
}

void Psql(benchmark::State& state, const std::string& name, const std::string& query) {
  auto& w = world();
  const std::string command = w.psql_script(name, query);
  for (auto _ : state) state.SetIterationTime(seconds_of([&] { shell(command); }) / kPsqlRepeats);
}

void SearchEveryObject(benchmark::State& state) {
  Command(state, "");
}
void PsqlEveryObject(benchmark::State& state) {
  Psql(state, "every", "");
}
void SearchFewObjects(benchmark::State& state) {
  Command(state, "t_4999_");
}
void PsqlFewObjects(benchmark::State& state) {
  Psql(state, "few", "t_4999_");
}

BENCHMARK(PsqlEveryObject)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchEveryObject)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(PsqlFewObjects)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchFewObjects)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return marovent::bench::run_with_ratios(
      argc, argv,
      {{"SearchEveryObject", "PsqlEveryObject", 1.2}, {"SearchFewObjects", "PsqlFewObjects", 1.2}});
}
