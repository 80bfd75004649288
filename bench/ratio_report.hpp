// Runs a program's benchmarks with the usual console report, then prints each figure beside its
// reference from the same run, as a ratio against its target.
#pragma once

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace marovent::bench {

struct Ratio {
  std::string figure;     // benchmark name, with its arguments: "Split/hostile/10"
  std::string reference;  // empty: the figure is printed alone
  double target = 0;      // the largest ratio allowed; 0: none
};

// Keeps the real (or manual) time of every benchmark, in seconds per iteration: the median over
// its repetitions, as a loaded machine slows some of them far more than others.
class RecordingReporter : public ::benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so a log of run-bench stays plain text.
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      auto& each = repetitions_[name];
      each.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      seconds[name] = median(each);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;

 private:
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  }
  std::map<std::string, std::vector<double>> repetitions_;  // seconds per iteration, each run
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

// As run_with_ratios, with the repetitions of every benchmark taking turns with the others', so
// that a change in the machine's load meets a figure and its reference alike.
inline int run_interleaved_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleaved = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleaved.data());
  return run_with_ratios(static_cast<int>(args.size()), args.data(), ratios);
}

}  // namespace marovent::bench
