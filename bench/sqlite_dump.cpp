// The SQLite dump, restore and sync jobs beside the sqlite3 shell in the same run, on the same
// generated file: `sqlite3 big.db .dump > file` for the dump and `sqlite3 new.db < file` (the
// same text ours restores) for the restore. Each run is a process of its own, so that its wall
// time and peak RSS are its alone; ours is this program started again with a job to run, which
// calls the job body directly. Every figure is taken at full and at half size, for linearity.
//
// usage: bench_sqlite_dump [folder]   (default: $TMPDIR or /tmp; needs about 6 GB free)
#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/jobs/sqlite_jobs.hpp"
#include "process_measure.hpp"

namespace {

namespace fs = std::filesystem;

constexpr long kFullRows = 4'000'000;

// The child: one job body; prints how far its peak RSS rose above where it started.
int run_job(const std::vector<std::string>& args) {
  marovent::bench::PeakGrowth growth;
  marovent::commands::JobOutcome outcome;
  if (args[0] == "dump") outcome = marovent::commands::run_sqlite_dump(args[1], args[2]);
  if (args[0] == "restore")
    outcome = marovent::commands::run_sqlite_restore(args[1], args[2], false);
  if (args[0] == "clean") outcome = marovent::commands::run_sqlite_restore(args[1], args[2], true);
  if (args[0] == "sync") outcome = marovent::commands::run_sqlite_sync(args[1], args[2]);
  if (!outcome) {
    fmt::print(stderr, "{} failed: {}\n", args[0], outcome.error());
    return 1;
  }
  fmt::print("{}\n", growth.kb());
  return 0;
}

using marovent::bench::measure;

struct Measured : marovent::bench::Measured {
  long growth_kb = 0;  // ours only: peak RSS above the process's start
};

Measured ours(const std::string& self, const std::vector<std::string>& job,
              const fs::path& scratch) {
  std::vector<std::string> argv = {self, "--job"};
  argv.insert(argv.end(), job.begin(), job.end());
  fs::path growth = scratch / "growth.txt";
  Measured m{measure(argv, growth)};
  std::ifstream(growth) >> m.growth_kb;
  fs::remove(growth);
  return m;
}

// An integer key, two texts, a real, an integer and a 48-byte blob, with one index.
void generate(const fs::path& file, long rows) {
  if (fs::exists(file)) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    long have = -1;
    if (sqlite3_prepare_v2(db, "SELECT max(id) FROM big", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      have = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (have == rows) return;
    fs::remove(file);
  }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  std::string sql = fmt::format(
      "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
      "CREATE TABLE big(id INTEGER PRIMARY KEY, name TEXT, note TEXT, amount REAL, qty INTEGER, "
      "data BLOB);"
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < {})"
      "INSERT INTO big SELECT n, 'customer ' || n, 'note of row ' || n || ': it''s ' || "
      "substr(hex(randomblob(32)), 1, 40), n * 1.25 + 0.001, n % 1000, randomblob(48) FROM c;"
      "CREATE INDEX big_name ON big(name); COMMIT;",
      rows);
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    throw std::runtime_error(message ? message : "generate failed");
  sqlite3_close(db);
}

void line(const std::string& what, long rows, const Measured& mine, const Measured& theirs,
          const std::string& reference, double target) {
  double ratio = theirs.seconds / mine.seconds;
  fmt::print(
      "{:<14} {:>8} rows: ours {:7.2f} s ({:8.0f} rows/s), {} {:7.2f} s: throughput "
      "ratio {:.2f}x (target >= {}: {}); peak RSS {:6.1f} MB (growth {:5.1f} MB) vs "
      "{:6.1f} MB\n",
      what, rows, mine.seconds, rows / mine.seconds, reference, theirs.seconds, ratio, target,
      ratio >= target ? "met" : "MISSED", mine.peak_rss_kb / 1024.0, mine.growth_kb / 1024.0,
      theirs.peak_rss_kb / 1024.0);
  std::fflush(stdout);
}

void alone(const std::string& what, long rows, const Measured& mine) {
  fmt::print("{:<14} {:>8} rows: ours {:7.2f} s ({:8.0f} rows/s); peak RSS {:6.1f} MB\n", what,
             rows, mine.seconds, rows / mine.seconds, mine.peak_rss_kb / 1024.0);
  std::fflush(stdout);
}

struct Times {
  double dump, restore, sync;
};

Times run_size(const std::string& self, const fs::path& scratch, long rows) {
  fs::path db = scratch / fmt::format("big-{}.db", rows);
  generate(db, rows);
  fs::path our_text = scratch / "ours.sql", their_text = scratch / "theirs.sql";
  fs::path restored = scratch / "restored.db", by_shell = scratch / "by-shell.db";
  fs::path target = scratch / "synced.db", discard = scratch / "stdout.txt";
  for (const auto& f : {our_text, their_text, restored, by_shell, target}) fs::remove(f);
  fmt::print("{} rows: database {:.0f} MB\n", rows, fs::file_size(db) / 1e6);

  Measured dump = ours(self, {"dump", db.string(), our_text.string()}, scratch);
  Measured shell_dump{measure({"sqlite3", db.string(), ".dump"}, their_text)};
  line("dump", rows, dump, shell_dump, "sqlite3 .dump", 1.0);
  fmt::print(
      "{:<14} {:>8} rows: text {:.0f} MB (sqlite3's {:.0f} MB); RSS growth target < 16 MB: "
      "{}\n",
      "", rows, fs::file_size(our_text) / 1e6, fs::file_size(their_text) / 1e6,
      dump.growth_kb < 16 * 1024 ? "met" : "MISSED");
  fs::remove(their_text);

  Measured restore = ours(self, {"restore", restored.string(), our_text.string()}, scratch);
  Measured shell_restore{measure({"sqlite3", by_shell.string()}, discard, our_text)};
  line("restore", rows, restore, shell_restore, "sqlite3 <", 0.9);
  double text_mb = fs::file_size(our_text) / (1024.0 * 1024.0);
  fmt::print("{:<14} {:>8} rows: peak RSS target <= text {:.0f} MB + 64 MB: {}\n", "", rows,
             text_mb, restore.peak_rss_kb / 1024.0 <= text_mb + 64 ? "met" : "MISSED");
  fs::remove(by_shell);

  alone("clean restore", rows,
        ours(self, {"clean", restored.string(), our_text.string()}, scratch));
  fs::remove(our_text);
  fs::remove(restored);
  Measured sync = ours(self, {"sync", db.string(), target.string()}, scratch);
  alone("sync", rows, sync);
  fs::remove(target);
  fs::remove(discard);
  return {dump.seconds, restore.seconds, sync.seconds};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 4 && std::string(argv[1]) == "--job")
      return run_job(std::vector<std::string>(argv + 2, argv + argc));
    const char* tmp = std::getenv("TMPDIR");
    fs::path scratch = argc > 1 ? fs::path(argv[1]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    scratch /= "marovent-bench-sqlite-dump";
    fs::create_directories(scratch);
    std::string self = fs::canonical("/proc/self/exe").string();
    Times full = run_size(self, scratch, kFullRows);
    Times half = run_size(self, scratch, kFullRows / 2);
    for (auto [what, f, h] : {std::tuple{"dump", full.dump, half.dump},
                              std::tuple{"restore", full.restore, half.restore},
                              std::tuple{"sync", full.sync, half.sync}}) {
      double ratio = f / h;
      fmt::print("linearity {:<8} time(full)/time(half) {:.2f} (target <= 2.2: {})\n", what, ratio,
                 ratio <= 2.2 ? "met" : "MISSED");
    }
    // The generated files are kept for the next run; remove the folder to free the space.
    fmt::print("generated databases kept in {}\n", scratch.string());
    return 0;
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench_sqlite_dump: {}\n", e.what());
    return 1;
  }
}
