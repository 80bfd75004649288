// Wall time and peak RSS of one program run to its end, for the benchmarks that compare whole
// processes (ours against a vendor's client), and the peak memory of this process.
#pragma once

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace marovent::bench {

struct Measured {
  double seconds;
  long peak_rss_kb;
};

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
inline long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return 0;
}

// Peak memory of this process from here on: the kernel's high-water mark starts again at the
// current size.
inline void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// How far this process's peak RSS rises above its size when the measure starts, in kilobytes.
class PeakGrowth {
 public:
  PeakGrowth() {
    reset_peak();
    start_kb_ = status_kb("VmRSS");
  }
  long kb() const { return status_kb("VmHWM") - start_kb_; }

 private:
  long start_kb_ = 0;
};

// Runs the program with standard output into `out` and standard input from `in` (when given).
inline Measured measure(const std::vector<std::string>& argv,
                        const std::optional<std::filesystem::path>& out = {},
                        const std::optional<std::filesystem::path>& in = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    if (out) ::dup2(::open(out->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    if (in) ::dup2(::open(in->c_str(), O_RDONLY), 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(fmt::format("{} failed", argv[0]));  // the rest may hold a password
  return {took.count(), usage.ru_maxrss};
}

}  // namespace marovent::bench
