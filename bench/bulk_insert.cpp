// Inserting 100,000 rows (integer, text, float) through execute_change, from the JSON argument
// text the page sends, beside each engine's own bulk loader reading the same rows from CSV:
// psql's \copy (the same TLS mode as the connection: none) and sqlite3's .import. MariaDB's
// time is printed alone. Each loader starts on an empty table; clearing it is not timed.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "bench_app.hpp"
#include "ratio_report.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

// Loads the same 100,000 generated rows through the application's execute_change command and
// through psql and sqlite3, and times each load. One World, built on first use, holds the headless
// application, direct PostgreSQL and SQLite handles and the rows in both text forms. The
// benchmarks share it and its tables, so each timed load has to follow a clearing of its table.
// on_empty_table keeps that order and times the load alone.
constexpr int kRows = 100'000;
constexpr const char* kTable = "marovent_bench_bulk";

// The comma and the double quotes make both formats work: JSON has to escape the quotes, CSV has
// to quote the field and double them. label(7) is: row 7 of Zürich, "quoted".
std::string label(int i) {
  return fmt::format("row {} of Zürich, \"quoted\"", i);
}
// Every value is a multiple of 0.25, which a double holds exactly, so the JSON and the CSV carry
// the same number: reading(7) is 3.75.
double reading(int i) {
  return i * 0.5 + 0.25;
}

// The rows of one bulk insert as JSON, and the same rows as CSV.
std::string rows_json() {
  Json rows = Json::array();
  // The order within a row is that of "columns" in change_args and of the tables' columns; change
  // all of them together.
  for (int i = 0; i < kRows; ++i) rows.push_back(Json::array({i, label(i), reading(i)}));
  return rows.dump();
}

// No header line is written, as both loaders are told to read into an existing table and take the
// first line as data. The stream closes on return, so the file is complete before a loader opens
// it.
std::string write_csv(const std::filesystem::path& path) {
  std::ofstream out(path);
  for (int i = 0; i < kRows; ++i) {
    std::string text = label(i);
    std::string quoted;
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    out << i << ",\"" << quoted << "\"," << fmt::format("{}", reading(i)) << "\n";
  }
  return path.string();
}

// Pastes the rows in as finished JSON rather than parsing and dumping them again. Doubled braces
// are fmt's escape for single ones. The connection and schema go in unescaped, so they must be
// plain names.
std::string change_args(const std::string& connection, const std::string& schema,
                        const std::string& rows) {
  return fmt::format(
      R"({{"connectionId":"{}","change":{{"type":"bulk_insert","id":"bench","schema":"{}",)"
      R"("table":"{}","columns":["n","label","x"],"rows":{}}}}})",
      connection, schema, kTable, rows);
}

// Members initialize in the order they are declared: app has to precede csv and sqlite_file, which
// lie in its scratch directory, and everything here is ready before the constructor body connects.
struct World {
  BenchApp app;
  PgAddress pg;
  std::string rows = rows_json();
  std::string csv = write_csv(app.scratch() / "rows.csv");
  std::string sqlite_file = (app.scratch() / "bulk.db").string();
  PGconn* admin = nullptr;
  sqlite3* lite = nullptr;
  std::string my_database = env("MYSQL_DATABASE");

  World() {
    admin = PQconnectdb(("host=" + pg.host + " port=" + pg.port + " user=" + pg.user +
                         " password=" + pg.password + " dbname=" + pg.database + " sslmode=disable")
                            .c_str());
    if (PQstatus(admin) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(admin));
    // The server outlives this process, so a table left by an earlier run is dropped first. The
    // SQLite file is new in each scratch directory and needs no drop.
    pg_run(
        fmt::format("DROP TABLE IF EXISTS {0}; CREATE TABLE {0} (n integer, label text, x "
                    "double precision)",
                    kTable));
    app.call("db_connect", R"({"connectionId":"pg","config":)" + pg.config_json() + "}");

    if (sqlite3_open(sqlite_file.c_str(), &lite) != SQLITE_OK)
      throw std::runtime_error("cannot open " + sqlite_file);
    lite_run(fmt::format("CREATE TABLE {} (n INTEGER, label TEXT, x REAL)", kTable));
    app.call("db_connect", Json{{"connectionId", "lite"},
                                {"config", {{"db_type", "sqlite"}, {"host", sqlite_file}}}}
                               .dump());

    Json my{{"db_type", "mariadb"},
            {"host", env("MYSQL_HOST")},
            {"port", std::stoi(env("MYSQL_PORT"))},
            {"username", env("MYSQL_USER")},
            {"password", env("MYSQL_PASSWORD")},
            {"database", my_database}};
    app.call("db_connect", Json{{"connectionId", "my"}, {"config", my}}.dump());
    // There is no direct MariaDB handle here, so even the setup statements go through the
    // application, one statement a call, after db_connect has made "my" known.
    my_ddl(fmt::format("DROP TABLE IF EXISTS `{0}`", kTable));
    my_ddl(fmt::format("CREATE TABLE `{}` (n INT, label TEXT, x DOUBLE)", kTable));
  }

  // Accepts only a command without result rows; a SELECT would throw. The error text is copied
  // before PQclear frees the result that owns it.
  void pg_run(const std::string& sql) {
    PGresult* r = PQexec(admin, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw std::runtime_error(error);
  }
  // Runs outside an explicit transaction, so each statement commits by itself and gives up its
  // lock before the application or the sqlite3 process writes to the same file.
  void lite_run(const std::string& sql) {
    if (sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(lite));
  }
  void my_ddl(const std::string& sql) {
    app.call("execute_change", Json{{"connectionId", "my"},
                                    {"change",
                                     {{"type", "alter_table"},
                                      {"id", "bench"},
                                      {"schema", my_database},
                                      {"table", kTable},
                                      {"sql", sql},
                                      {"rollback_sql", ""}}}}
                                   .dump());
  }
};

// Built inside the first benchmark that runs, before its timing loop, so registering the
// benchmarks needs no servers and the setup is in no figure.
World& world() {
  static World w;
  return w;
}

// Each iteration times `run` on a table that `clear` emptied first, untimed.
template <class Clear, class Run>
void on_empty_table(benchmark::State& state, Clear clear, Run run) {
  for (auto _ : state) {
    clear();
    // This time counts only because the registrations below ask for UseManualTime; without it the
    // library's own clock would include clear().
    state.SetIterationTime(seconds_of(run));
  }
}

void PgExecuteChange(benchmark::State& state) {
  auto& w = world();
  // Built once outside the loop. BenchApp::call parses this text on each call, so the measured
  // time covers reading the JSON as well as inserting.
  const std::string args = change_args("pg", "public", w.rows);
  on_empty_table(
      state, [&] { w.pg_run(fmt::format("TRUNCATE {}", kTable)); },
      [&] { w.app.call("execute_change", args); });
}

void PgCopyFromCsv(benchmark::State& state) {
  auto& w = world();
  // Two layers of quoting: the inner one is for psql, which reads the file name, the outer one for
  // the shell. \copy reads the file on the client's side, so the server needs no access to it. The
  // time includes starting psql and connecting.
  const std::string command = w.pg.psql(
      "-c " + shell_quoted(fmt::format("\\copy {} FROM {} CSV", kTable, shell_quoted(w.csv))));
  on_empty_table(
      state, [&] { w.pg_run(fmt::format("TRUNCATE {}", kTable)); }, [&] { shell(command); });
}

void SqliteExecuteChange(benchmark::State& state) {
  auto& w = world();
  const std::string args = change_args("lite", "main", w.rows);
  on_empty_table(
      state, [&] { w.lite_run(fmt::format("DELETE FROM {}", kTable)); },
      [&] { w.app.call("execute_change", args); });
}

void SqliteImportCsv(benchmark::State& state) {
  auto& w = world();
  // The table exists already, so .import takes the first line as a row, not as column names. The
  // CSV path is bare within the dot command and must hold no spaces.
  const std::string command = "sqlite3 " + shell_quoted(w.sqlite_file) + " " +
                              shell_quoted(fmt::format(".import --csv {} {}", w.csv, kTable));
  on_empty_table(
      state, [&] { w.lite_run(fmt::format("DELETE FROM {}", kTable)); }, [&] { shell(command); });
}

void MariaDbExecuteChange(benchmark::State& state) {
  auto& w = world();
  const std::string args = change_args("my", w.my_database, w.rows);
  on_empty_table(
      state, [&] { w.my_ddl(fmt::format("TRUNCATE TABLE `{}`", kTable)); },
      [&] { w.app.call("execute_change", args); });
}

// Each loader just before its command, so both run under much the same load.
BENCHMARK(PgCopyFromCsv)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PgExecuteChange)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteImportCsv)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteExecuteChange)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(MariaDbExecuteChange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks are named by strings, which the compiler does not tie to the functions:
  // renaming a function means changing its entry here too.
  return marovent::bench::run_with_ratios(argc, argv,
                                          {{"PgExecuteChange", "PgCopyFromCsv", 2.0},
                                           {"SqliteExecuteChange", "SqliteImportCsv", 1.5},
                                           {"MariaDbExecuteChange", "", 0}});
}
