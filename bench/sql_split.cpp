// Splitting a script of 10 MB and of 20 MB, plain and hostile, by each dialect's rules, beside
// decoding the same text to code points (a floor: one pass over every byte). Linear work shows
// as a doubling from n to 2n and a steady multiple of the decode.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "ratio_report.hpp"
#include "util/sql/split.hpp"
#include "util/utf8.hpp"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// Ordinary statements with quotes, comments, dollar bodies and non-ASCII text.
std::string plain(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 256);
  for (std::size_t i = 0; out.size() < bytes; ++i)
    out += "-- step " + std::to_string(i) +
           "\nINSERT INTO t (a, \"b;c\") VALUES ('Zürich; it''s', 42) /* note; */;\n"
           "DO $body$ BEGIN PERFORM 1; END $body$;\n";
  return out;
}

// Every `$tN$` opens with a tag never closed, so each closing search finds nothing; then an
// unclosed block comment and unclosed quotes.
std::string hostile(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 256);
  for (std::size_t i = 0; out.size() + 64 < bytes; ++i) out += "$t" + std::to_string(i) + "$ x; /";
  out += "/* never closed; ' \" `";
  return out;
}

// Each timed run starts with all freed memory handed back to the system, so that it faults its
// pages in afresh at either size, as a script split once does. Left to itself the allocator
// keeps some freed blocks and returns others depending on their sizes and kinds: a dialect that
// yields more, smaller statements (MySQL and SQLite read no dollar quotes) had its 10 MB runs
// reuse warm pages while its 20 MB runs faulted theirs in, doubling the time per byte.
void with_cold_memory(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

void Decode(benchmark::State& state, std::string (*make)(std::size_t)) {
  std::string text = make(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  for (auto _ : state) {
    with_cold_memory(state);
    benchmark::DoNotOptimize(marovent::decode_code_points(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Split(benchmark::State& state, std::string (*make)(std::size_t),
           marovent::sql::Dialect dialect) {
  std::string text = make(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  for (auto _ : state) {
    with_cold_memory(state);
    benchmark::DoNotOptimize(marovent::sql::split_statements(text, dialect));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(Decode, plain, plain)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
using marovent::sql::Dialect;
BENCHMARK_CAPTURE(Split, postgresql_plain, plain, Dialect::Postgres)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Split, mysql_plain, plain, Dialect::MySql)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Split, sqlite_plain, plain, Dialect::Sqlite)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, hostile, hostile)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Split, postgresql_hostile, hostile, Dialect::Postgres)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Split, mysql_hostile, hostile, Dialect::MySql)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Split, sqlite_hostile, hostile, Dialect::Sqlite)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Pinned at its default: it otherwise grows after the first large free (up to 32 MiB), and
  // blocks below it stay in the heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::vector<marovent::bench::Ratio> ratios;
  for (const char* dialect : {"postgresql", "mysql", "sqlite"}) {
    for (const char* kind : {"plain", "hostile"}) {
      for (const char* size : {"10", "20"})
        ratios.push_back({fmt::format("Split/{}_{}/{}", dialect, kind, size),
                          fmt::format("Decode/{}/{}", kind, size), 4.0});
      ratios.push_back({fmt::format("Split/{}_{}/20", dialect, kind),
                        fmt::format("Split/{}_{}/10", dialect, kind), 2.3});
    }
  }
  return marovent::bench::run_with_ratios(argc, argv, ratios);
}
