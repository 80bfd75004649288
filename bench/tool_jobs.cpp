// The client-tool jobs beside the same tools run from the shell in the same run, with the same
// arguments: db_sync of a PostgreSQL database of about 530 MB beside `pg_dump | psql`,
// mysql_sync of 1,000,000 rows beside `mariadb-dump | mariadb`, each as a ratio of wall times
// (target <= 1.1) with this process's peak memory growth during the job (target < 16 MiB: the
// data passes from one tool to the other fd to fd). Then fake tools writing 100 MiB of standard
// error on both sides of a copy: no stall, and the memory bounded by the two kept 10 MiB caps.
// Last, the backup of a small sample shop database (a few MB: customers, products, orders and
// their lines, a view, a function, a trigger) in each engine, from the command to its event,
// beside the vendor's tool run by hand on it (pg_dump, mariadb-dump, sqlite3 .dump; target
// <= 1.3: a job also resolves its tools, and starts a tool's version probe only where a shipped
// copy could take that tool's place).
//
// Run with the servers of scripts/test-services (scripts/run-bench starts them). The source
// databases are kept between runs; MAROVENT_BENCH_PG_MB and MAROVENT_BENCH_MYSQL_ROWS shrink
// them for a quick look, MAROVENT_BENCH_ROUNDS sets how many alternating rounds are taken (the
// best of each side counts; MAROVENT_BENCH_SMALL_ROUNDS for the small backups), and
// MAROVENT_BENCH_JOBS=copies or =backups takes only those figures.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_app.hpp"
#include "db/jobs/tools/resolve_tool.hpp"
#include "db/jobs/tools/tool_outcome.hpp"
#include "process_measure.hpp"

namespace {

using namespace marovent;
using namespace marovent::bench;

// The source name is used on both servers and its data is kept from run to run. The target is
// dropped and created before each side of each copy round, and the sample is dropped at the start
// and end of its backup, so nothing worth keeping may live under those two names.
constexpr const char* kSource = "marovent_bench_jobs_source";
constexpr const char* kTarget = "marovent_bench_jobs_target";
constexpr const char* kSample = "marovent_bench_jobs_sample";
constexpr double kTimeTarget = 1.1;
constexpr double kSmallBackupTarget = 1.3;
// In kB, the unit of the VmRSS and VmHWM figures it is compared with: 16 * 1024 = 16384 kB is 16
// MiB, and growth of exactly that much already counts as missed.
constexpr long kGrowthTargetKb = 16 * 1024;

// An unset or empty variable gives the fallback. Text that doesn't start with a number makes
// std::stol throw, which ends the run through the handler in main.
long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::stol(v) : fallback;
}

// Runs the command through the shell and returns its standard output without trailing newlines and
// spaces, so a single value can be compared as it stands ("0", a row count, the stamp). Standard
// error isn't captured. A failing exit status throws, even when some output had already been read.
std::string shell_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("failed: " + command);
  char buffer[4096];
  // Appends the number of bytes read rather than a C string: the buffer has no terminator, and a
  // short read must not bring in bytes of the previous one.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose waits for the command to end and gives its status, so this is where a failed statement
  // shows, not at popen.
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// One measured job: its wall time, and in kB how far the process's peak resident memory rose above
// what was resident at the start.
struct Run {
  double seconds = 0;
  long growth_kb = 0;
};

// One job command to its event, in this process: wall time and how far the peak rose.
Run run_job(BenchApp& bench, HeadlessApp& app, const std::string& command, const Json& args) {
  // Counted before the command is sent, so an event that arrives before the wait begins is still
  // seen as the new one. The job's event is taken to be the last in the list, which holds only
  // while jobs run one at a time.
  std::size_t before = app.events().size();
  // The peak is reset before the starting level is read; otherwise the high-water mark of an
  // earlier, larger job would be charged to this one.
  reset_peak();
  long start_kb = status_kb("VmRSS");
  Run run;
  run.seconds = seconds_of([&] {
    bench.call(command, args.dump());
    // The wait is bounded to an hour. If the list hasn't grown by then, the job is reported as
    // having no event, so back() below never reads an older job's payload.
    auto events = app.wait_for_events(before + 1, std::chrono::hours(1));
    if (events.size() <= before) throw std::runtime_error(command + ": no event");
    const Json& payload = events.back().payload;
    // A job that ended in any other way throws from inside the timed block, so a quick failure
    // can't be recorded as a fast run.
    if (payload["status"] != "completed")
      throw std::runtime_error(command + ": " + payload["error"].get<std::string>());
  });
  // Peak minus starting level: 40,000 kB resident at the start and a peak of 45,120 kB give 5,120
  // kB, printed as 5.0 MiB.
  run.growth_kb = status_kb("VmHWM") - start_kb;
  return run;
}

// Stores a connection through the app's own commands and returns its id, which the job arguments
// then refer to. The input is taken by value because the tags and, where the caller gave none, a
// name are filled in here; the host serves as that name.
std::string saved(BenchApp& bench, Json input, const std::string& password) {
  input["tag_ids"] = Json::array();
  if (!input.contains("name")) input["name"] = input["host"];
  Json created = Json::parse(bench.call("create_connection", Json{{"input", input}}.dump()));
  std::string id = created["id"];
  // The password goes in a second command since it is filed under the id that only the first one
  // returns. SQLite's caller passes an empty one.
  bench.call("save_connection_password", Json{{"connectionId", id}, {"password", password}}.dump());
  return id;
}

// Prints one result with its verdicts. Against 5.00 s for the reference, 6.00 s gives a ratio of
// 1.200: missed at the copies' 1.1, met at the small backups' 1.3. A missed target is only
// printed; it doesn't change the exit status.
void ratio_line(const std::string& what, const Run& ours, const std::string& reference,
                double theirs, double target = kTimeTarget) {
  double ratio = ours.seconds / theirs;
  fmt::print(
      "{}: ours {:.3f} s beside {}: {:.3f} s: ratio {:.3f} (target <= {}: {}); peak RSS growth "
      "{:.1f} MiB (target < 16 MiB: {})\n",
      what, ours.seconds, reference, theirs, ratio, target, ratio <= target ? "met" : "MISSED",
      ours.growth_kb / 1024.0, ours.growth_kb < kGrowthTargetKb ? "met" : "MISSED");
  // Flushed at once because the next measurement may take minutes, and standard output is held
  // back when it goes to a file or pipe.
  std::fflush(stdout);
}

// Alternating rounds of ours and the reference, each from the same empty target.
template <class Ours, class Theirs, class Reset>
std::pair<Run, double> best_of(long rounds, Reset reset, Ours ours, Theirs theirs) {
  // The times start at a huge value so that the first round replaces them, which means rounds must
  // be at least 1: with none, 1e30 would be returned as a time.
  Run best{1e30, 0};
  double reference = 1e30;
  for (long i = 0; i < rounds; ++i) {
    // The reset runs outside both timed parts, so dropping and creating a database costs neither
    // side anything.
    reset();
    Run run = ours();
    // Time keeps the lowest round and memory the highest, so the pair may come from different
    // rounds: 4.0 s with 3,000 kB and 3.8 s with 5,000 kB give 3.8 s with 5,000 kB. One round over
    // the memory target is enough to miss it.
    if (run.seconds < best.seconds) best.seconds = run.seconds;
    best.growth_kb = std::max(best.growth_kb, run.growth_kb);
    reset();
    reference = std::min(reference, seconds_of(theirs));
  }
  return {best, reference};
}

// The PostgreSQL jobs' connection arguments (no TLS, as saved); the password goes in the
// environment.
std::string pg_tool_conn(const PgAddress& pg, const std::string& db) {
  // --no-password makes a tool fail instead of waiting at a prompt. The database is given as a
  // connection string with its own single quotes inside the shell's quoting; the name isn't
  // escaped, so it must hold no quote, as the constants passed here don't.
  return fmt::format("--no-password --host={} --port={} --username={} {}", pg.host, pg.port,
                     pg.user, shell_quoted(fmt::format("--dbname=dbname='{}'", db)));
}

// Fills the source database only if its stamp doesn't match the wanted size, saves a connection
// for each side, then times db_sync against the shell's pipe. The rows follow from the megabytes:
// 530 gives 530,000,000 / 174 = 3,045,977 rows.
void pg_sync(BenchApp& bench, HeadlessApp& app, long rounds) {
  PgAddress pg;
  long megabytes = env_number("MAROVENT_BENCH_PG_MB", 530);
  // About 174 bytes a row on disk with its index.
  long rows = megabytes * 1'000'000 / 174;
  // Kept as the comment on the source database. It holds the row count, so another
  // MAROVENT_BENCH_PG_MB gives another stamp and a rebuild.
  std::string stamp = fmt::format("bench rows {}", rows);
  // Connects to the default database rather than the source or target, since PostgreSQL won't drop
  // the database a session is connected to. -tA leaves the bare value, without header or padding.
  auto admin = [&](const std::string& sql) {
    return shell_output(pg.psql("-tA -c " + shell_quoted(sql)));
  };
  // Gives the stamp for a finished source, an empty string for a database without a comment, and
  // 'none' where there is no such database. The last two both lead to a rebuild.
  std::string current = admin(fmt::format(
      "SELECT coalesce(shobj_description(oid, 'pg_database'), '') FROM pg_database WHERE "
      "datname = '{}' UNION ALL SELECT 'none' LIMIT 1",
      kSource));
  if (current != stamp) {
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    // DROP and CREATE are separate calls because psql sends the statements of one -c as a single
    // transaction, and neither is allowed inside one.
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
    // Written last: a run stopped during the fill leaves no matching stamp, so the next one starts
    // over instead of measuring a partial table.
    admin(fmt::format("COMMENT ON DATABASE {} IS '{}'", kSource, stamp));
  }
  // The size the server reports, in units of 1,000,000 bytes, so the printed line shows what was
  // really copied rather than what was asked for.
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

  // The job's own command lines, the password in the environment.
  auto conn = [&](const char* db) { return pg_tool_conn(pg, db); };
  // Both sides of the pipe carry their own PGPASSWORD and PGSSLMODE, since the shell applies such
  // assignments only to the command they stand before. With ON_ERROR_STOP and a single
  // transaction, the first error stops psql and rolls back the load.
  std::string pipeline = fmt::format(
      "PGPASSWORD={} PGSSLMODE=disable pg_dump {} --no-owner --clean --if-exists | PGPASSWORD={} "
      "PGSSLMODE=disable psql {} --no-psqlrc --quiet --set=ON_ERROR_STOP=1 --single-transaction "
      "--file=- >/dev/null",
      shell_quoted(pg.password), conn(kSource), shell_quoted(pg.password), conn(kTarget));
  auto [ours, theirs] = best_of(
      rounds,
      [&] {
        admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kTarget));
        admin(fmt::format("CREATE DATABASE {}", kTarget));
      },
      [&] { return run_job(bench, app, "db_sync", args); }, [&] { shell(pipeline); });
  ratio_line(fmt::format("db_sync of {:.0f} MB", size_mb), ours, "pg_dump | psql", theirs);
  // Only the target goes; the source stays filled for the next run.
  admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kTarget));
}

// The MariaDB tools' connection options as the jobs give them (no TLS, as saved); the password
// reaches the shell's tools as it reaches ours, in a private option file.
std::string mysql_tool_conn(BenchApp& bench, const std::string& host, const std::string& port,
                            const std::string& user, const std::string& password) {
  std::filesystem::path defaults = bench.scratch() / "bench.cnf";
  {
    // The unnamed stream closes at the end of its statement, so the password is on disk before the
    // mode is narrowed to the owner.
    std::ofstream(defaults) << "[client]\npassword=\"" << password << "\"\n";
    std::filesystem::permissions(
        defaults, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // --defaults-file has to be the first option or the MariaDB tools refuse it, so callers put this
  // string directly after the tool's name. --protocol=tcp keeps a host of "localhost" from being
  // taken as the local socket, where the port would be ignored.
  return fmt::format("--defaults-file={} --host={} --port={} --user={} --protocol=tcp --skip-ssl",
                     shell_quoted(defaults.string()), host, port, user);
}

// Works as pg_sync does, but recognises a usable source by the row count of its table instead of a
// stamp, so changing MAROVENT_BENCH_MYSQL_ROWS causes a rebuild.
void mysql_sync(BenchApp& bench, HeadlessApp& app, long rounds) {
  std::string host = env("MYSQL_HOST"), port = env("MYSQL_PORT"), user = env("MYSQL_USER"),
              password = env("MYSQL_PASSWORD");
  long rows = env_number("MAROVENT_BENCH_MYSQL_ROWS", 1'000'000);
  std::string conn = mysql_tool_conn(bench, host, port, user, password);
  // No default database is chosen, hence the qualified table names below. -N drops the column
  // header, leaving the value alone.
  auto admin = [&](const std::string& sql) {
    return shell_output("mariadb " + conn + " -N -e " + shell_quoted(sql));
  };
  admin(fmt::format("CREATE DATABASE IF NOT EXISTS {}", kSource));
  std::string have = admin(
      fmt::format("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '{0}' AND "
                  "table_name = 'big'",
                  kSource));
  // The table's existence is checked first because counting the rows of a missing table would fail
  // and throw; the || skips the count when the answer was "0".
  if (have == "0" ||
      admin(fmt::format("SELECT COUNT(*) FROM {}.big", kSource)) != std::to_string(rows)) {
    admin(
        fmt::format("DROP TABLE IF EXISTS {0}.big; CREATE TABLE {0}.big (id int PRIMARY KEY, "
                    "name varchar(64), note text, amount decimal(12,2), qty int)",
                    kSource));
    // seq_1_to_N is a virtual table of MariaDB's Sequence engine holding the integers 1 to N, so
    // the rows are made on the server with one statement. It is qualified too, as there is no
    // default database.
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
  // A mariadb-dump without this option would stop at it as unknown, so it is added only where the
  // tool offers it. The leading space belongs to the value so that an empty one leaves the command
  // line unchanged.
  std::string history =
      db::tool_offers_option("mariadb-dump", "--dump-history") ? " --dump-history" : "";
  // The "--" ends the options, so what follows is read as a database name. --add-drop-table puts a
  // drop before each table, which finds nothing in the freshly created target.
  std::string pipeline = fmt::format(
      "mariadb-dump {0} --single-transaction --add-drop-table --routines --triggers --events{3} "
      "-- {1} | mariadb {0} -- {2}",
      conn, kSource, kTarget, history);
  auto [ours, theirs] = best_of(
      rounds,
      [&] { admin(fmt::format("DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}", kTarget)); },
      [&] { return run_job(bench, app, "mysql_sync", args); }, [&] { shell(pipeline); });
  ratio_line(fmt::format("mysql_sync of {} rows", rows), ours, "mariadb-dump | mariadb", theirs);
  admin(fmt::format("DROP DATABASE IF EXISTS {}", kTarget));
}

// The sample shop in each dialect: 5,000 customers, 1,000 products, 20,000 orders of three
// lines each, with keys, indexes, a view, a function and a trigger.
constexpr const char* kPgSample = R"(
CREATE TABLE customers (id int PRIMARY KEY, name text NOT NULL, email text UNIQUE, city text,
  joined date);
CREATE TABLE products (id int PRIMARY KEY, name text NOT NULL, price numeric(10,2), category text);
CREATE TABLE orders (id int PRIMARY KEY, customer_id int NOT NULL REFERENCES customers,
  ordered_at timestamp, status text, lines int NOT NULL DEFAULT 0);
CREATE TABLE order_lines (order_id int REFERENCES orders, line int, product_id int REFERENCES
  products, qty int, price numeric(10,2), PRIMARY KEY (order_id, line));
CREATE INDEX ON orders (customer_id);
CREATE INDEX ON order_lines (product_id);
CREATE VIEW customer_totals AS SELECT c.id, c.name, sum(l.qty * l.price) AS total
  FROM customers c JOIN orders o ON o.customer_id = c.id JOIN order_lines l ON l.order_id = o.id
  GROUP BY c.id, c.name;
CREATE FUNCTION order_total(o int) RETURNS numeric LANGUAGE sql STABLE
  AS 'SELECT sum(qty * price) FROM order_lines WHERE order_id = o';
INSERT INTO customers SELECT g, 'customer ' || g, 'c' || g || '@example.com',
  'city ' || g % 97, date '2020-01-01' + g % 1500 FROM generate_series(1, 5000) g;
INSERT INTO products SELECT g, 'product ' || g, (g % 500) + 0.99, 'category ' || g % 20
  FROM generate_series(1, 1000) g;
INSERT INTO orders SELECT g, 1 + g % 5000, timestamp '2021-01-01' + g * interval '13 minutes',
  (ARRAY['new', 'paid', 'shipped'])[1 + g % 3], 3 FROM generate_series(1, 20000) g;
INSERT INTO order_lines SELECT o, l, 1 + (o * 7 + l) % 1000, 1 + (o + l) % 5, (o % 500) + 0.99
  FROM generate_series(1, 20000) o, generate_series(1, 3) l;
CREATE FUNCTION count_line() RETURNS trigger LANGUAGE plpgsql AS
  'BEGIN UPDATE orders SET lines = lines + 1 WHERE id = NEW.order_id; RETURN NEW; END';
CREATE TRIGGER counted AFTER INSERT ON order_lines FOR EACH ROW EXECUTE FUNCTION count_line();
)";

constexpr const char* kMySqlSample = R"(
CREATE TABLE customers (id int PRIMARY KEY, name varchar(64) NOT NULL, email varchar(64) UNIQUE,
  city varchar(32), joined date);
CREATE TABLE products (id int PRIMARY KEY, name varchar(64) NOT NULL, price decimal(10,2),
  category varchar(32));
CREATE TABLE orders (id int PRIMARY KEY, customer_id int NOT NULL REFERENCES customers (id),
  ordered_at datetime, status varchar(16), `lines` int NOT NULL DEFAULT 0, KEY (customer_id));
CREATE TABLE order_lines (order_id int REFERENCES orders (id), line int, product_id int
  REFERENCES products (id), qty int, price decimal(10,2), PRIMARY KEY (order_id, line),
  KEY (product_id));
CREATE VIEW customer_totals AS SELECT c.id, c.name, sum(l.qty * l.price) AS total
  FROM customers c JOIN orders o ON o.customer_id = c.id JOIN order_lines l ON l.order_id = o.id
  GROUP BY c.id, c.name;
CREATE FUNCTION order_total(o int) RETURNS decimal(12,2) READS SQL DATA
  RETURN (SELECT sum(qty * price) FROM order_lines WHERE order_id = o);
INSERT INTO customers SELECT seq, CONCAT('customer ', seq), CONCAT('c', seq, '@example.com'),
  CONCAT('city ', seq % 97), '2020-01-01' + INTERVAL (seq % 1500) DAY FROM seq_1_to_5000;
INSERT INTO products SELECT seq, CONCAT('product ', seq), (seq % 500) + 0.99,
  CONCAT('category ', seq % 20) FROM seq_1_to_1000;
INSERT INTO orders SELECT seq, 1 + seq % 5000, '2021-01-01' + INTERVAL (seq * 13) MINUTE,
  ELT(1 + seq % 3, 'new', 'paid', 'shipped'), 3 FROM seq_1_to_20000;
INSERT INTO order_lines SELECT o.seq, l.seq, 1 + (o.seq * 7 + l.seq) % 1000,
  1 + (o.seq + l.seq) % 5, (o.seq % 500) + 0.99 FROM seq_1_to_20000 o, seq_1_to_3 l;
CREATE TRIGGER counted AFTER INSERT ON order_lines FOR EACH ROW
  UPDATE orders SET `lines` = `lines` + 1 WHERE id = NEW.order_id;
)";

// The temporary table g holds 1 to 20000 and does the work of a series function; being temporary,
// it stays out of the database file and so out of the dumps. Joining it with its own first three
// rows gives 20,000 * 3 = 60,000 order lines. As in the other dialects, the trigger is created
// after the inserts so that lines stays at 3.
constexpr const char* kSqliteSample = R"(
CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT UNIQUE, city TEXT,
  joined TEXT);
CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL, category TEXT);
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers,
  ordered_at TEXT, status TEXT, lines INTEGER NOT NULL DEFAULT 0);
CREATE TABLE order_lines (order_id INTEGER REFERENCES orders, line INTEGER, product_id INTEGER
  REFERENCES products, qty INTEGER, price REAL, PRIMARY KEY (order_id, line));
CREATE INDEX orders_customer ON orders (customer_id);
CREATE INDEX lines_product ON order_lines (product_id);
CREATE VIEW customer_totals AS SELECT c.id, c.name, sum(l.qty * l.price) AS total
  FROM customers c JOIN orders o ON o.customer_id = c.id JOIN order_lines l ON l.order_id = o.id
  GROUP BY c.id, c.name;
CREATE TEMP TABLE g AS WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s
  WHERE n < 20000) SELECT n FROM s;
INSERT INTO customers SELECT n, 'customer ' || n, 'c' || n || '@example.com', 'city ' || n % 97,
  date('2020-01-01', '+' || n % 1500 || ' days') FROM g WHERE n <= 5000;
INSERT INTO products SELECT n, 'product ' || n, n % 500 + 0.99, 'category ' || n % 20 FROM g
  WHERE n <= 1000;
INSERT INTO orders SELECT n, 1 + n % 5000, datetime('2021-01-01', '+' || n * 13 || ' minutes'),
  CASE n % 3 WHEN 0 THEN 'new' WHEN 1 THEN 'paid' ELSE 'shipped' END, 3 FROM g;
INSERT INTO order_lines SELECT o.n, l.n, 1 + (o.n * 7 + l.n) % 1000, 1 + (o.n + l.n) % 5,
  o.n % 500 + 0.99 FROM g o, g l WHERE l.n <= 3;
CREATE TRIGGER counted AFTER INSERT ON order_lines BEGIN
  UPDATE orders SET lines = lines + 1 WHERE id = NEW.order_id; END;
)";

// Backups of the sample by the job and by hand, alternating, the best of each; the line names
// the database's size and the backup's.
void small_backup_line(BenchApp& bench, HeadlessApp& app, long rounds, const std::string& tool,
                       double size_mb, const std::string& command, const Json& args,
                       const std::string& by_hand, const std::filesystem::path& ours_file) {
  // There is nothing to reset: a backup only reads the sample, and each side writes again to its
  // own file.
  auto [ours, theirs] = best_of(
      rounds, [] {}, [&] { return run_job(bench, app, command, args); }, [&] { shell(by_hand); });
  // The backup's size is read after the rounds, when the job has written the file; a missing file
  // throws here.
  ratio_line(fmt::format("{} of the {:.1f} MB sample ({:.1f} MB backup)", command, size_mb,
                         std::filesystem::file_size(ours_file) / 1e6),
             ours, tool + " by hand", theirs, kSmallBackupTarget);
}

// Builds the sample afresh on each run, since it takes little time, and gives the job and the
// hand-run pg_dump the same settings.
void pg_small_backup(BenchApp& bench, HeadlessApp& app, long rounds) {
  PgAddress pg;
  auto admin = [&](const std::string& sql) {
    return shell_output(pg.psql("-tA -c " + shell_quoted(sql)));
  };
  admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kSample));
  admin(fmt::format("CREATE DATABASE {}", kSample));
  PgAddress sample = pg;
  sample.database = kSample;
  // ON_ERROR_STOP makes a failed statement show in psql's exit status, and as one -c the script
  // runs as a single transaction, so an error leaves no half-filled sample.
  shell(sample.psql("-v ON_ERROR_STOP=1 -c " + shell_quoted(kPgSample)));
  double size_mb =
      std::stod(admin(fmt::format("SELECT pg_database_size('{}')", kSample))) / 1'000'000;
  std::string id = saved(bench,
                         {{"db_type", "postgresql"},
                          {"host", pg.host},
                          {"port", std::stoi(pg.port)},
                          {"username", pg.user},
                          {"database", kSample}},
                         pg.password);
  // The form's defaults: a custom archive without owners.
  auto ours_file = bench.scratch() / "ours.dump";
  Json args = {
      {"connectionId", id},
      {"options", {{"format", "custom"}, {"filePath", ours_file.string()}, {"noOwner", true}}}};
  // --format=c and --no-owner match "custom" and noOwner in the job's options. A change to one
  // side needs the same change on the other, or the ratio compares different work.
  std::string by_hand =
      fmt::format("PGPASSWORD={} PGSSLMODE=disable pg_dump {} --format=c --no-owner --file={}",
                  shell_quoted(pg.password), pg_tool_conn(pg, kSample),
                  shell_quoted((bench.scratch() / "theirs.dump").string()));
  // The first "pg_dump" is the tool's name for the printed line, the second the app command to
  // run; the MariaDB and SQLite calls show the two differing.
  small_backup_line(bench, app, rounds, "pg_dump", size_mb, "pg_dump", args, by_hand, ours_file);
  admin(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", kSample));
}

void mysql_small_backup(BenchApp& bench, HeadlessApp& app, long rounds) {
  std::string host = env("MYSQL_HOST"), port = env("MYSQL_PORT"), user = env("MYSQL_USER"),
              password = env("MYSQL_PASSWORD");
  std::string conn = mysql_tool_conn(bench, host, port, user, password);
  // The database is optional because the first call creates it, while the sample's script needs it
  // as the default.
  auto admin = [&](const std::string& sql, const std::string& db = "") {
    return shell_output("mariadb " + conn + " -N -e " + shell_quoted(sql) +
                        (db.empty() ? "" : " -- " + db));
  };
  admin(fmt::format("DROP DATABASE IF EXISTS {0}; CREATE DATABASE {0}", kSample));
  admin(kMySqlSample, kSample);
  // Adds table and index sizes from the server's own statistics, which are estimates for InnoDB;
  // the figure only labels the printed line. The view has no size, and SUM skips its NULL.
  double size_mb = std::stod(admin(fmt::format(
                       "SELECT SUM(data_length + index_length) FROM information_schema.tables "
                       "WHERE table_schema = '{}'",
                       kSample))) /
                   1'000'000;
  // The connection names no database; the job's options do.
  std::string id =
      saved(bench,
            {{"db_type", "mariadb"}, {"host", host}, {"port", std::stoi(port)}, {"username", user}},
            password);
  // The form's defaults: one transaction, routines and triggers, no events.
  auto ours_file = bench.scratch() / "ours.sql";
  Json args = {{"connectionId", id},
               {"options",
                {{"database", kSample},
                 {"filePath", ours_file.string()},
                 {"singleTransaction", true},
                 {"noData", false},
                 {"routines", true},
                 {"triggers", true},
                 {"events", false}}}};
  // The job's own options, the rows over time of versioned tables too where the tool keeps them.
  std::string history =
      db::tool_offers_option("mariadb-dump", "--dump-history") ? " --dump-history" : "";
  // No --events here, in step with events being false in the job's options.
  std::string by_hand = fmt::format(
      "mariadb-dump {} --single-transaction --routines --triggers{} --result-file={} -- {}", conn,
      history, shell_quoted((bench.scratch() / "theirs.sql").string()), kSample);
  small_backup_line(bench, app, rounds, "mariadb-dump", size_mb, "mysql_dump", args, by_hand,
                    ours_file);
  admin(fmt::format("DROP DATABASE IF EXISTS {}", kSample));
}

void sqlite_small_backup(BenchApp& bench, HeadlessApp& app, long rounds) {
  auto db = bench.scratch() / "sample.db";
  auto script = bench.scratch() / "sample.sql";
  // A database left at this path would make the CREATE TABLE statements fail. Removing a file that
  // doesn't exist is no error.
  std::filesystem::remove(db);
  std::ofstream(script) << kSqliteSample;
  // -bail stops at the first failing statement with an error status; by default the shell would
  // read on through the rest of the script.
  shell(fmt::format("sqlite3 -bail {} < {}", shell_quoted(db.string()),
                    shell_quoted(script.string())));
  // For SQLite the host field carries the file's path. The name is given so that saved doesn't use
  // the path for it.
  std::string id =
      saved(bench, {{"db_type", "sqlite"}, {"host", db.string()}, {"name", "sample"}}, "");
  // The name differs from the MariaDB backup's ours.sql, which is written to the same scratch
  // directory.
  auto ours_file = bench.scratch() / "ours-sqlite.sql";
  Json args = {{"connectionId", id}, {"options", {{"filePath", ours_file.string()}}}};
  std::string by_hand = fmt::format("sqlite3 {} .dump > {}", shell_quoted(db.string()),
                                    shell_quoted((bench.scratch() / "theirs-sqlite.sql").string()));
  small_backup_line(bench, app, rounds, "sqlite3 .dump", std::filesystem::file_size(db) / 1e6,
                    "sqlite_dump", args, by_hand, ours_file);
}

// Both tools write 100 MiB of standard error while the data passes: nothing stalls, and what is
// kept of it stays within the caps.
void noisy_sync(BenchApp& bench, HeadlessApp& app, long rounds) {
  std::filesystem::path bin = bench.scratch() / "noisy";
  std::filesystem::create_directories(bin);
  // 104857600 bytes is 100 MiB. The zeros become the letter x, so what arrives on standard error
  // is one unbroken line of text.
  const char* noise = "head -c 104857600 /dev/zero | tr '\\0' x >&2";
  // Each answers the command's "--version" probe as a tool does.
  auto script = [&](const std::string& name, const std::string& body) {
    std::ofstream(bin / name) << "#!/bin/sh\n[ \"$1\" = --version ] && exec echo 'noisy 1.0'\n"
                              << body << "\n";
    std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
  };
  // All the noise is written before the first of the 10 MiB of data. A reader that waited for data
  // without draining standard error would leave the tool blocked on a full pipe, and the job would
  // never end.
  script("pg_dump", fmt::format("{}\nhead -c 10485760 /dev/zero", noise));
  script("pg_restore", fmt::format("{}\ncat >/dev/null", noise));
  script("psql", fmt::format("{}\ncat >/dev/null", noise));
  std::string path = std::getenv("PATH");
  // The fake tools go in front of the real PATH, so they are found first while sh, head, tr and
  // cat still resolve. The change covers this whole process and the shells it starts, so the job
  // and the hand-run pipe meet the same tools.
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  // The copy reads the source's catalog before its tools start: both sides are the real server,
  // which the stand-in tools never reach.
  PgAddress pg;
  Json side = {{"db_type", "postgresql"},
               {"host", pg.host},
               {"port", std::stoi(pg.port)},
               {"username", pg.user},
               {"database", pg.database}};
  side["name"] = "noisy-a";
  std::string from = saved(bench, side, pg.password);
  side["name"] = "noisy-b";
  side["database"] = "template1";  // only named: its stand-in tool writes nothing
  std::string into = saved(bench, side, pg.password);
  Json args = {{"options", {{"sourceConnectionId", from}, {"targetConnectionId", into}}}};
  auto [ours, theirs] = best_of(
      rounds, [] {}, [&] { return run_job(bench, app, "db_sync", args); },
      [&] { shell("pg_dump 2>/dev/null | psql 2>/dev/null"); });
  // The old PATH is put back before the real copies and backups are measured; otherwise they would
  // run the fake tools.
  setenv("PATH", path.c_str(), 1);
  // Each tool's kept error text may fill its cap, on top of the usual allowance: with caps of 10
  // MiB, 2 * 10240 + 16384 = 36864 kB, or 36 MiB. Keeping all the noise would take about 200 MiB
  // and clearly miss it.
  long bound_kb = static_cast<long>(2 * db::kToolErrorCap / 1024) + kGrowthTargetKb;
  // Printed here rather than by ratio_line because the memory bound is a different one and the
  // time ratio has no target.
  fmt::print(
      "db_sync with 100 MiB of stderr on each side: ours {:.2f} s beside the shell's pipe into "
      "/dev/null: {:.2f} s: ratio {:.3f}; peak RSS growth {:.1f} MiB (target < two 10 MiB caps "
      "+ 16 MiB: {})\n",
      ours.seconds, theirs, ours.seconds / theirs, ours.growth_kb / 1024.0,
      ours.growth_kb < bound_kb ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace

// Runs the chosen parts one after another on a single app and scratch directory. The first
// exception ends the run with status 1 and skips what is left, while the lines already printed
// stand.
int main() {
  try {
    BenchApp bench;
    const char* only = std::getenv("MAROVENT_BENCH_JOBS");
    std::string part = only ? only : "";
    // Each part is skipped only when the other is named, so an unset variable or any other value
    // runs both.
    if (part != "backups") {
      long rounds = env_number("MAROVENT_BENCH_ROUNDS", 2);
      noisy_sync(bench, bench.app(), rounds);
      mysql_sync(bench, bench.app(), rounds);
      pg_sync(bench, bench.app(), rounds);
    }
    if (part != "copies") {
      // Seven rounds by default against two for the copies: a short backup's ratio is moved more
      // by a chance delay, and the best of several rounds evens that out.
      long rounds = env_number("MAROVENT_BENCH_SMALL_ROUNDS", 7);
      pg_small_backup(bench, bench.app(), rounds);
      mysql_small_backup(bench, bench.app(), rounds);
      sqlite_small_backup(bench, bench.app(), rounds);
    }
  } catch (const std::exception& e) {
    // Goes to standard error, so redirected results hold only the figures.
    fmt::print(stderr, "bench_db_tool_jobs: {}\n", e.what());
    return 1;
  }
  return 0;
}
