// Runs a program's benchmarks with the usual console report, then prints each figure beside its
// reference from the same run, as a ratio against its target.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace marovent::bench {

struct Ratio {
  std::string figure;     // benchmark name, with its arguments: "Split/hostile/10"
  std::string reference;  // empty: the figure is printed alone
  double target = 0;      // the largest ratio allowed; 0: none
};

// Keeps the mean real (or manual) time of every benchmark, in seconds per iteration, over all
// of its repetitions.
class RecordingReporter : public ::benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so a log of run-bench stays plain text.
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      auto& total = totals_[name];
      total.first += run.real_accumulated_time;
      total.second += static_cast<double>(run.iterations);
      seconds[name] = total.first / total.second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;

 private:
  std::map<std::string, std::pair<double, double>> totals_;  // seconds, iterations
};

// Lines a benchmark adds to the summary (figures that are not times, such as memory).
inline std::vector<std::string>& notes() {
  static std::vector<std::string> lines;
  return lines;
}

inline std::string shown(double seconds) {
  return seconds >= 1 ? fmt::format("{:.3f} s", seconds) : fmt::format("{:.2f} ms", seconds * 1e3);
}

// Returns 0 with a line per ratio; a missed target is marked, not fatal, so every figure is shown.
inline int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  for (const auto& r : ratios) {
    auto figure = reporter.seconds.find(r.figure);
    if (figure == reporter.seconds.end()) continue;
    auto reference = reporter.seconds.find(r.reference);
    if (reference == reporter.seconds.end() || reference->second <= 0) {
      fmt::print("{}: {}\n", r.figure, shown(figure->second));
      continue;
    }
    double ratio = figure->second / reference->second;
    std::string verdict = r.target > 0 ? fmt::format(" (target <= {}: {})", r.target,
                                                     ratio <= r.target ? "met" : "MISSED")
                                       : "";
    fmt::print("{}: {} beside {}: {}: ratio {:.2f}{}\n", r.figure, shown(figure->second),
               r.reference, shown(reference->second), ratio, verdict);
  }
  for (const auto& line : notes()) fmt::print("{}\n", line);
  return 0;
}

}  // namespace marovent::bench
