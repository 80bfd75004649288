// A grid page of PostgreSQL cells turned into reply text: written straight from the result
// (the figure) beside building the JSON tree and serialising it (the reference), in one run.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "db/live/cells/pg_cells.hpp"
#include "drivers/pg/handle.hpp"
#include "util/json_writer.hpp"

namespace {

using marovent::db::PgResultPtr;

// The low `bytes` bytes of v, highest first, the order PostgreSQL's binary format uses: be(258, 4)
// gives 00 00 01 02. Higher bytes of v are dropped.
std::string be(std::uint64_t v, int bytes) {
  std::string out(static_cast<std::size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8)
    out[static_cast<std::size_t>(i)] = static_cast<char>(v);
  return out;
}

// 1000 rows of eight typical columns, in binary form, made without a server.
PgResultPtr page() {
  constexpr int kRows = 1000;
  struct Column {
    const char* name;
    Oid type;
  };
  // In the order of each row's cells below: a cell takes its column's type by position alone.
  const Column columns[] = {{"id", 23},     {"big", 20},  {"name", 25},  {"price", 701},
                            {"active", 16}, {"at", 1184}, {"doc", 3802}, {"key", 2950}};
  PgResultPtr r(PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
  std::vector<PGresAttDesc> attrs;
  for (const auto& c : columns)
    attrs.push_back({const_cast<char*>(c.name), 0, 0, 1, c.type, -1, -1});
  // Must precede PQsetvalue, which refuses a column the result does not have. libpq copies the
  // names, so the const_cast is never written through.
  PQsetResultAttrs(r.get(), static_cast<int>(attrs.size()), attrs.data());
  for (int row = 0; row < kRows; ++row) {
    // The price adds row to the bits of the double 100.0, so the values differ only in their last
    // digits. The jsonb cell starts with its format's version byte, 1.
    std::vector<std::string> cells = {
        be(static_cast<std::uint64_t>(row), 4),
        be(9'000'000'000ull + static_cast<std::uint64_t>(row), 8),
        "customer \"" + std::to_string(row) + "\" of Zürich",
        be(0x4059000000000000ull + static_cast<std::uint64_t>(row), 8),
        std::string(1, static_cast<char>(row % 2)),
        be(766'000'000'000'000ull + static_cast<std::uint64_t>(row) * 1'000'001, 8),
        "\x01{\"tags\": [\"a\", \"b\"], \"qty\": " + std::to_string(row) + ", \"note\": null}",
        std::string(16, static_cast<char>(row % 251)),
    };
    // Lengths are passed because binary cells contain zero bytes. Rows must be filled in ascending
    // order, as PQsetvalue can only append the next one.
    for (int col = 0; col < static_cast<int>(cells.size()); ++col)
      PQsetvalue(r.get(), row, col, cells[static_cast<std::size_t>(col)].data(),
                 static_cast<int>(cells[static_cast<std::size_t>(col)].size()));
  }
  return r;
}

void WrittenDirectly(benchmark::State& state) {
  auto r = page();
  // Built before the loop, so neither the page nor the decoders are timed.
  marovent::db::PgCellDecoders decoders(r.get(), {});
  for (auto _ : state) {
    std::string text;
    marovent::JsonWriter writer(text);
    marovent::db::write_pg_rows(writer, r.get(), decoders);
    benchmark::DoNotOptimize(text);
  }
}

void TreeThenDump(benchmark::State& state) {
  auto r = page();
  marovent::db::PgCellDecoders decoders(r.get(), {});
  for (auto _ : state) {
    auto rows = marovent::db::pg_rows_to_values(r.get(), decoders);
    // Compact output; invalid UTF-8 is replaced instead of throwing.
    std::string text = rows.dump(-1, ' ', false, marovent::Json::error_handler_t::replace);
    benchmark::DoNotOptimize(text);
  }
}

// Times are per whole page: 1000 µs means 1 µs a row.
BENCHMARK(TreeThenDump)->Unit(benchmark::kMicrosecond);
BENCHMARK(WrittenDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
