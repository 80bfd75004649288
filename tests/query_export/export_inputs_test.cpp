/*
 * Checks the parts of a query export that need no database: parsing the format name, refusing a
 * statement or path, and sending progress events. The first two tests compare returned results
 * with expected values or error texts. The progress tests pass row counts to ExportProgress, end
 * with finish, and read the events back from a HeadlessApp. A clock moved by hand lets them hit
 * the 250 ms limit to the millisecond.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "../support/headless_app.hpp"
#include "commands/query_export/export_format.hpp"
#include "commands/query_export/export_progress.hpp"
#include "db/live/export/validate_export.hpp"

namespace marovent::commands {
namespace {

using db::kExportPathNotAbsolute;
using db::kExportReadOnlyOnly;
using db::kExportSingleQuery;
using db::validate_export_inputs;
using exports::ExportFormat;
using std::chrono::milliseconds;

TEST(ExportFormatFromStr, TakesTheThreeNamesExactly) {
  EXPECT_EQ(export_format_from_str("csv"), ExportFormat::Csv);
  EXPECT_EQ(export_format_from_str("jsonl"), ExportFormat::JsonLines);
  EXPECT_EQ(export_format_from_str("json"), ExportFormat::Json);
  // Case and surrounding spaces count, so "CSV" and " csv" fail, and the error repeats the text
  // exactly as given.
  for (const char* text : {"CSV", "Json", "xlsx", "", " csv"}) {
    auto parsed = export_format_from_str(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(),
              std::string("unsupported export format: ") + text + " (csv | jsonl | json)");
  }
}

TEST(ValidateExportInputs, FirstFailingRuleDecides) {
  struct Case {
    const char* sql;
    const char* path;
    Result<std::string> outcome;
  };
  // An accepted statement comes back without its leading spaces and final semicolon, while a
  // trailing comment stays. Text holding no statement fails the single-query rule. The last row
  // breaks every rule at once and gets the path error, so the path is judged first.
  const Case cases[] = {
      {"  select 1", "/tmp/a.csv", "select 1"},
      {"WITH x AS (SELECT 1) SELECT * FROM x", "/a", "WITH x AS (SELECT 1) SELECT * FROM x"},
      {"EXPLAIN SELECT 1", "/a", "EXPLAIN SELECT 1"},
      {"SELECT 1;", "/a", "SELECT 1"},
      {"SELECT 1 -- all", "/a", "SELECT 1 -- all"},
      {"delete from t", "/a", fail(kExportReadOnlyOnly)},
      {" DrOp TABLE t", "/a", fail(kExportReadOnlyOnly)},
      {"/* x */ DELETE FROM t", "/a", fail(kExportReadOnlyOnly)},
      {"SELECT 1; SELECT 2", "/a", fail(kExportSingleQuery)},
      {"-- only a comment", "/a", fail(kExportSingleQuery)},
      {"", "/a", fail(kExportSingleQuery)},
      {"SELECT 1", "a.csv", fail(kExportPathNotAbsolute)},
      {"DELETE FROM t; SELECT 1", "", fail(kExportPathNotAbsolute)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(validate_export_inputs(c.sql, c.path, sql::Dialect::Postgres), c.outcome) << c.sql;
}

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  // The returned function points back at this object, so the ManualClock must outlive the
  // ExportProgress that uses it.
  ExportClock clock() {
    return [this] { return now; };
  }
};

TEST(ExportProgress, RunningEventsAreThrottledFromTheJobsStart) {
  struct Step {
    int after_ms;  // since the job began
    std::uint64_t rows;
    bool emitted;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // An event needs 250 ms since the last one sent, or since the start for the first. In the last
  // case 250 and 500 emit, but 749 is only 249 ms after 500. An unchanged row count does not hold
  // an event back, as 5000 at 300 and again at 600 shows.
  const Case cases[] = {
      {"done within 250 ms: no running event", {{100, 5000, false}, {249, 5000, false}}},
      {"exactly 5000 rows, slowly: both calls emit", {{300, 5000, true}, {600, 5000, true}}},
      {"exactly 5000 rows, the end soon after", {{300, 5000, true}, {400, 5000, false}}},
      {"250 ms is enough", {{250, 5000, true}, {500, 10000, true}, {749, 15000, false}}},
  };
  for (const auto& c : cases) {
    HeadlessApp app(std::nullopt);
    ManualClock time;
    // Created while the clock still stands at zero, so after_ms counts from here.
    ExportProgress progress(app, "job-1", time.clock());
    std::vector<Json> expected;
    for (const auto& step : c.steps) {
      time.now = std::chrono::steady_clock::time_point{} + milliseconds(step.after_ms);
      progress.report(step.rows);
      if (step.emitted)
        expected.push_back(export_progress_event("job-1", "running", step.rows, nullptr));
    }
    // The final event is not throttled, and its row count comes from this argument: the last case
    // also ends with 5000, although 15000 was reported before.
    progress.finish(std::uint64_t{5000});
    expected.push_back(export_progress_event("job-1", "done", 5000, nullptr));
    std::vector<Json> seen;
    for (const auto& e : app.events()) {
      EXPECT_EQ(e.name, "export-progress");
      seen.push_back(e.payload);
    }
    EXPECT_EQ(Json(seen).dump(), Json(expected).dump()) << c.name;
  }
}

TEST(ExportProgress, AFailureEndsWithZeroRowsAndItsText) {
  HeadlessApp app(std::nullopt);
  ExportProgress progress(app, "job-2");
  progress.finish(fail("export fetch failed: boom"));
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].payload.dump(),
            R"({"job_id":"job-2","status":"error","rows":0,"error":"export fetch failed: boom"})");
}

TEST(ExportProgress, EveryEventOfANamedExportCarriesItsName) {
  HeadlessApp app(std::nullopt);
  ManualClock time;
  ExportProgress progress(app, "job-3", time.clock(), "export-7");
  // 300 ms is past the limit, so the report below sends a running event to compare. The name
  // appears as run_id, a member absent from the unnamed job's event above.
  time.now = std::chrono::steady_clock::time_point{} + milliseconds(300);
  progress.report(5000);
  progress.finish(fail("boom"));
  ASSERT_EQ(app.events().size(), 2u);
  EXPECT_EQ(
      app.events()[0].payload.dump(),
      R"({"job_id":"job-3","status":"running","rows":5000,"error":null,"run_id":"export-7"})");
  EXPECT_EQ(app.events()[1].payload.dump(),
            R"({"job_id":"job-3","status":"error","rows":0,"error":"boom","run_id":"export-7"})");
}

}  // namespace
}  // namespace marovent::commands
