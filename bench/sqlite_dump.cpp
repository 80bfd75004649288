// The SQLite dump, restore and sync jobs beside the sqlite3 shell in the same run, on the same
// generated file: `sqlite3 big.db .dump > file` for the dump and `sqlite3 new.db < file` (the
// same text ours restores) for the restore. Each run is a process of its own, so that its wall
// time and peak RSS are its alone; ours is this program started again with a job to run, which
// calls the job body directly. Every figure is taken at full and at half size, for linearity.
//
// usage: see kUsage.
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

constexpr const char* kUsage =
    "usage: bench_sqlite_dump [--only dump|restore|sync] [folder]\n"
    "  folder: where the generated databases are kept (default: $TMPDIR or /tmp; needs about\n"
    "          6 GB free)\n"
    "  --only: that job alone, beside its reference, at both sizes (to take a figure again)\n"
    "  --job dump|restore|clean|sync DATABASE FILE: one job body, as the runs above start it;\n"
    "          prints its peak RSS growth in kB\n";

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
  double dump = 0, restore = 0, sync = 0;
};

// Every job, or only the one named.
struct Jobs {
  std::string only;
  bool wanted(const std::string& job) const { return only.empty() || only == job; }
};

// Our restore of our text beside the shell's of the same text, then a clean restore over it.
double restore_lines(const std::string& self, const fs::path& scratch, long rows,
                     const fs::path& our_text) {
  fs::path restored = scratch / "restored.db", by_shell = scratch / "by-shell.db";
  fs::path discard = scratch / "stdout.txt";
  for (const auto& f : {restored, by_shell}) fs::remove(f);
  Measured restore = ours(self, {"restore", restored.string(), our_text.string()}, scratch);
  Measured shell_restore{measure({"sqlite3", by_shell.string()}, discard, our_text)};
  line("restore", rows, restore, shell_restore, "sqlite3 <", 0.9);
  double text_mb = fs::file_size(our_text) / (1024.0 * 1024.0);
  fmt::print("{:<14} {:>8} rows: peak RSS target <= text {:.0f} MB + 64 MB: {}\n", "", rows,
             text_mb, restore.peak_rss_kb / 1024.0 <= text_mb + 64 ? "met" : "MISSED");
  fs::remove(by_shell);

  alone("clean restore", rows,
        ours(self, {"clean", restored.string(), our_text.string()}, scratch));
  fs::remove(restored);
  fs::remove(discard);
  return restore.seconds;
}

Times run_size(const std::string& self, const fs::path& scratch, long rows, const Jobs& jobs) {
  fs::path db = scratch / fmt::format("big-{}.db", rows);
  generate(db, rows);
  fs::path our_text = scratch / "ours.sql", their_text = scratch / "theirs.sql";
  fs::path target = scratch / "synced.db";
  for (const auto& f : {our_text, their_text, target}) fs::remove(f);
  fmt::print("{} rows: database {:.0f} MB\n", rows, fs::file_size(db) / 1e6);

  Times times;
  if (jobs.wanted("dump") || jobs.wanted("restore")) {
    // The restores run our dump's text.
    Measured dump = ours(self, {"dump", db.string(), our_text.string()}, scratch);
    times.dump = dump.seconds;
    if (jobs.wanted("dump")) {
      Measured shell_dump{measure({"sqlite3", db.string(), ".dump"}, their_text)};
      line("dump", rows, dump, shell_dump, "sqlite3 .dump", 1.0);
      fmt::print(
          "{:<14} {:>8} rows: text {:.0f} MB (sqlite3's {:.0f} MB); RSS growth target < 16 MB: "
          "{}\n",
          "", rows, fs::file_size(our_text) / 1e6, fs::file_size(their_text) / 1e6,
          dump.growth_kb < 16 * 1024 ? "met" : "MISSED");
      fs::remove(their_text);
    }
  }
  if (jobs.wanted("restore")) times.restore = restore_lines(self, scratch, rows, our_text);
  fs::remove(our_text);
  if (jobs.wanted("sync")) {
    Measured sync = ours(self, {"sync", db.string(), target.string()}, scratch);
    alone("sync", rows, sync);
    times.sync = sync.seconds;
  }
  fs::remove(target);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--job")
      return run_job(std::vector<std::string>(args.begin() + 1, args.end()));
    Jobs jobs;
    if (args.size() >= 2 && args[0] == "--only") {
      jobs.only = args[1];
      args.erase(args.begin(), args.begin() + 2);
    }
    const bool known =
        jobs.only.empty() || jobs.only == "dump" || jobs.only == "restore" || jobs.only == "sync";
    if (!known || args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
      const bool help = !args.empty() && (args[0] == "--help" || args[0] == "-h");
      fmt::print(help ? stdout : stderr, "{}", kUsage);
      return help ? 0 : 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    fs::path scratch = !args.empty() ? fs::path(args[0]) : fs::path(tmp && *tmp ? tmp : "/tmp");
    scratch /= "marovent-bench-sqlite-dump";
    fs::create_directories(scratch);
    std::string self = fs::canonical("/proc/self/exe").string();
    Times full = run_size(self, scratch, kFullRows, jobs);
    Times half = run_size(self, scratch, kFullRows / 2, jobs);
    for (auto [what, f, h] : {std::tuple{"dump", full.dump, half.dump},
                              std::tuple{"restore", full.restore, half.restore},
                              std::tuple{"sync", full.sync, half.sync}}) {
      if (!jobs.wanted(what)) continue;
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
