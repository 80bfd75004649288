#pragma once

#include <functional>
#include <string>

#include "util/child_process.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Where a dump tool writes: a new file (or, for a directory archive, a new empty folder) of a
// fresh name beside the target. Only `commit` puts it at the target, by renaming it over what
// is there; a failed or dropped output is removed, so a failed dump leaves the old backup as
// it was.
class ToolOutput {
 public:
  // Fails with "cannot create file: {}" and the system's text.
  static Result<ToolOutput> create(const std::string& target, bool directory);

  ToolOutput(ToolOutput&& other) noexcept;
  ToolOutput& operator=(ToolOutput&&) = delete;
  ToolOutput(const ToolOutput&) = delete;
  ToolOutput& operator=(const ToolOutput&) = delete;
  ~ToolOutput();

  // What the tool is told to write to.
  const std::string& path() const { return temp_; }
  // Renames the output over the target; on failure it is removed and the system's text given.
  Result<void> commit();

 private:
  ToolOutput(std::string temp, std::string target, bool directory)
      : temp_(std::move(temp)), target_(std::move(target)), directory_(directory) {}
  void discard();

  std::string temp_;
  std::string target_;
  bool directory_ = false;
};

// Runs the job tool that `command` builds for a fresh output beside `target` (see ToolOutput),
// which takes the target's place only when the tool succeeded.
Result<void> run_into_output(const std::string& target, bool directory,
                             const std::function<ChildCommand(const std::string&)>& command);

}  // namespace marovent::db
