// The client-tool jobs beside the same tools run from the shell in the same run, with the same
// arguments: db_sync of a PostgreSQL database of about 530 MB beside `pg_dump | pg_restore`,
// mysql_sync of 1,000,000 rows beside `mariadb-dump | mariadb`, each as a ratio of wall times
// (target <= 1.05) with this process's peak memory growth during the job (target < 16 MiB: the
// data passes from one tool to the other fd to fd). Then fake tools writing 100 MiB of standard
// error on both sides of a copy: no stall, and the memory bounded by the two kept 10 MiB caps.
//
// Run with the servers of scripts/test-services (scripts/run-bench starts them). The source
// databases are kept between runs; MAROVENT_BENCH_PG_MB and MAROVENT_BENCH_MYSQL_ROWS shrink
// them for a quick look, MAROVENT_BENCH_ROUNDS sets how many alternating rounds are taken (the
// best of each side counts).
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_app.hpp"
#include "db/tools/tool_outcome.hpp"
#include "process_measure.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

constexpr const char* kSource = "marovent_bench_jobs_source";
constexpr const char* kTarget = "marovent_bench_jobs_target";
constexpr double kTimeTarget = 1.05;
constexpr long kGrowthTargetKb = 16 * 1024;

long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::stol(v) : fallback;
}

std::string shell_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("failed: " + command);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct Run {
  double seconds = 0;
  long growth_kb = 0;
};

// One job command to its event, in this process: wall time and how far the peak rose.
Run run_job(BenchApp& bench, HeadlessApp& app, const std::string& command, const Json& args) {
  std::size_t before = app.events().size();
  reset_peak();
  long start_kb = status_kb("VmRSS");
  Run run;
  run.seconds = seconds_of([&] {
    bench.call(command, args.dump());
    auto events = app.wait_for_events(before + 1, std::chrono::hours(1));
    if (events.size() <= before) throw std::runtime_error(command + ": no event");
    const Json& payload = events.back().payload;
    if (payload["status"] != "completed")
      throw std::runtime_error(command + ": " + payload["error"].get<std::string>());
  });
  run.growth_kb = status_kb("VmHWM") - start_kb;
  return run;
}

std::string saved(BenchApp& bench, Json input, const std::string& password) {
  input["tag_ids"] = Json::array();
  if (!input.contains("name")) input["name"] = input["host"];
  Json created = Json::parse(bench.call("create_connection", Json{{"input", input}}.dump()));
  std::string id = created["id"];
  bench.call("save_connection_password", Json{{"connectionId", id}, {"password", password}}.dump());
  return id;
}

void ratio_line(const std::string& what, const Run& ours, const std::string& reference,
                double theirs) {
  double ratio = ours.seconds / theirs;
  fmt::print(
      "{}: ours {:.2f} s beside {}: {:.2f} s: ratio {:.3f} (target <= {}: {}); peak RSS growth "
      "{:.1f} MiB (target < 16 MiB: {})\n",
      what, ours.seconds, reference, theirs, ratio, kTimeTarget,
      ratio <= kTimeTarget ? "met" : "MISSED", ours.growth_kb / 1024.0,
      ours.growth_kb < kGrowthTargetKb ? "met" : "MISSED");
  std::fflush(stdout);
}

// Alternating rounds of ours and the reference, each from the same empty target.
template <class Ours, class Theirs, class Reset>
std::pair<Run, double> best_of(long rounds, Reset reset, Ours ours, Theirs theirs) {
  Run best{1e30, 0};
  double reference = 1e30;
  for (long i = 0; i < rounds; ++i) {
    reset();
    Run run = ours();
    if (run.seconds < best.seconds) best.seconds = run.seconds;
    best.growth_kb = std::max(best.growth_kb, run.growth_kb);
    reset();
    reference = std::min(reference, seconds_of(theirs));
  }
  return {best, reference};
}

void pg_sync(BenchApp& bench, HeadlessApp& app, long rounds) {
  PgAddress pg;
  long megabytes = env_number("MAROVENT_BENCH_PG_MB", 530);
  // About 174 bytes a row on disk with its index.
  long rows = megabytes * 1'000'000 / 174;
  std::string stamp = fmt::format("bench rows {}", rows);
  auto admin = [&](const std::string& sql) {
    return shell_output(pg.psql("-tA -c " + shell_quoted(sql)));
  };
  std::string current = admin(fmt::format(
      "SELECT coalesce(shobj_description(oid, 'pg_database'), '') FROM pg_database WHERE "
      "datname = '{}' UNION ALL SELECT 'none' LIMIT 1",
      kSource));
  if (current != stamp) {
    admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kSource));
    admin(fmt::format("CREATE DATABASE {}", kSource));
    PgAddress source = pg;
    source.database = kSource;
    shell(source.psql("-c " + shell_quoted(fmt::format(
                                  "CREATE TABLE big (id bigint PRIMARY KEY, name text, note text, "
                                  "amount numeric(12,2), payload bytea);"
                                  "INSERT INTO big SELECT g, 'customer ' || g, md5(g::text) || "
                                  "' note of row ' || g, g * 1.25, sha256(g::text::bytea) "
                                  "FROM generate_series(1, {}) g;",
                                  rows))));
    admin(fmt::format("COMMENT ON DATABASE {} IS '{}'", kSource, stamp));
  }
  double size_mb =
      std::stod(admin(fmt::format("SELECT pg_database_size('{}')", kSource))) / 1'000'000;

  Json base = {{"db_type", "postgresql"},
               {"host", pg.host},
               {"port", std::stoi(pg.port)},
               {"username", pg.user}};
  Json source = base, target = base;
  source["name"] = "source", source["database"] = kSource;
  target["name"] = "target", target["database"] = kTarget;
  std::string from = saved(bench, source, pg.password), into = saved(bench, target, pg.password);
  Json args = {{"options", {{"sourceConnectionId", from}, {"targetConnectionId", into}}}};

  // The job's own command lines (no TLS, as saved), the password in the environment.
  auto conn = [&](const char* db) {
    return fmt::format("--host={} --port={} --username={} {}", pg.host, pg.port, pg.user,
                       shell_quoted(fmt::format("--dbname=dbname='{}'", db)));
  };
  std::string pipeline = fmt::format(
      "PGPASSWORD={} PGSSLMODE=disable pg_dump {} --format=c --no-owner | PGPASSWORD={} "
      "PGSSLMODE=disable pg_restore {} --no-owner --clean --if-exists --single-transaction",
      shell_quoted(pg.password), conn(kSource), shell_quoted(pg.password), conn(kTarget));
  auto [ours, theirs] = best_of(
      rounds,
      [&] {
        admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kTarget));
        admin(fmt::format("CREATE DATABASE {}", kTarget));
      },
      [&] { return run_job(bench, app, "db_sync", args); }, [&] { shell(pipeline); });
  ratio_line(fmt::format("db_sync of {:.0f} MB", size_mb), ours, "pg_dump | pg_restore", theirs);
  admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kTarget));
}

void mysql_sync(BenchApp& bench, HeadlessApp& app, long rounds) {
  std::string host = env("MYSQL_HOST"), port = env("MYSQL_PORT"), user = env("MYSQL_USER"),
              password = env("MYSQL_PASSWORD");
  long rows = env_number("MAROVENT_BENCH_MYSQL_ROWS", 1'000'000);
  // The password reaches the shell's tools as it reaches ours: in a private option file.
  std::filesystem::path defaults = bench.scratch() / "bench.cnf";
  {
    std::ofstream(defaults) << "[client]\npassword=\"" << password << "\"\n";
    std::filesystem::permissions(
        defaults, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  std::string conn = fmt::format(
      "--defaults-file={} --host={} --port={} --user={} --protocol=tcp "
      "--skip-ssl",
      shell_quoted(defaults.string()), host, port, user);
  auto admin = [&](const std::string& sql) {
    return shell_output("mariadb " + conn + " -N -e " + shell_quoted(sql));
  };
  admin(fmt::format("CREATE DATABASE IF NOT EXISTS {}", kSource));
  std::string have = admin(
      fmt::format("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '{0}' AND "
                  "table_name = 'big'",
                  kSource));
  if (have == "0" ||
      admin(fmt::format("SELECT COUNT(*) FROM {}.big", kSource)) != std::to_string(rows)) {
    admin(
        fmt::format("DROP TABLE IF EXISTS {0}.big; CREATE TABLE {0}.big (id int PRIMARY KEY, "
                    "name varchar(64), note text, amount decimal(12,2), qty int)",
                    kSource));
    admin(
        fmt::format("INSERT INTO {0}.big SELECT seq, CONCAT('customer ', seq), CONCAT(MD5(seq), "
                    "' note of row ', seq), seq * 1.25, seq % 1000 FROM {0}.seq_1_to_{1}",
                    kSource, rows));
  }

  Json base = {
      {"db_type", "mariadb"}, {"host", host}, {"port", std::stoi(port)}, {"username", user}};
  Json source = base, target = base;
  source["name"] = "source", source["database"] = kSource;
  target["name"] = "target", target["database"] = kTarget;
  std::string from = saved(bench, source, password), into = saved(bench, target, password);
  Json args = {{"options", {{"sourceConnectionId", from}, {"targetConnectionId", into}}}};
  std::string pipeline = fmt::format(
      "mariadb-dump {0} --single-transaction --add-drop-table -- {1} | mariadb {0} -- "
      "{2}",
      conn, kSource, kTarget);
  auto [ours, theirs] = best_of(
      rounds,
      [&] { admin(fmt::format("DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}", kTarget)); },
      [&] { return run_job(bench, app, "mysql_sync", args); }, [&] { shell(pipeline); });
  ratio_line(fmt::format("mysql_sync of {} rows", rows), ours, "mariadb-dump | mariadb", theirs);
  admin(fmt::format("DROP DATABASE IF EXISTS {}", kTarget));
}

// Both tools write 100 MiB of standard error while the data passes: nothing stalls, and what is
// kept of it stays within the caps.
void noisy_sync(BenchApp& bench, HeadlessApp& app, long rounds) {
  std::filesystem::path bin = bench.scratch() / "noisy";
  std::filesystem::create_directories(bin);
  const char* noise = "head -c 104857600 /dev/zero | tr '\\0' x >&2";
  // Each answers the command's "--version" probe as a tool does.
  auto script = [&](const std::string& name, const std::string& body) {
    std::ofstream(bin / name) << "#!/bin/sh\n[ \"$1\" = --version ] && exec echo 'noisy 1.0'\n"
                              << body << "\n";
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
  };
  script("pg_dump", fmt::format("{}\nhead -c 10485760 /dev/zero", noise));
  script("pg_restore", fmt::format("{}\ncat >/dev/null", noise));
  std::string path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  std::string from =
      saved(bench, {{"db_type", "postgresql"}, {"host", "noisy-a"}, {"port", 1}}, "");
  std::string into =
      saved(bench, {{"db_type", "postgresql"}, {"host", "noisy-b"}, {"port", 1}}, "");
  Json args = {{"options", {{"sourceConnectionId", from}, {"targetConnectionId", into}}}};
  auto [ours, theirs] = best_of(
      rounds, [] {}, [&] { return run_job(bench, app, "db_sync", args); },
      [&] { shell("pg_dump 2>/dev/null | pg_restore 2>/dev/null"); });
  setenv("PATH", path.c_str(), 1);
  long bound_kb = static_cast<long>(2 * db::kToolErrorCap / 1024) + kGrowthTargetKb;
  fmt::print(
      "db_sync with 100 MiB of stderr on each side: ours {:.2f} s beside the shell's pipe into "
      "/dev/null: {:.2f} s: ratio {:.3f}; peak RSS growth {:.1f} MiB (target < two 10 MiB caps "
      "+ 16 MiB: {})\n",
      ours.seconds, theirs, ours.seconds / theirs, ours.growth_kb / 1024.0,
      ours.growth_kb < bound_kb ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace

int main() {
  try {
    BenchApp bench;
    long rounds = env_number("MAROVENT_BENCH_ROUNDS", 2);
    noisy_sync(bench, bench.app(), rounds);
    mysql_sync(bench, bench.app(), rounds);
    pg_sync(bench, bench.app(), rounds);
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench_db_tool_jobs: {}\n", e.what());
    return 1;
  }
  return 0;
}
