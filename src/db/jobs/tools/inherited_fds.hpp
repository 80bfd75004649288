#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace marovent::db {

// Descriptors a tool inherits (ChildCommand::kept_fds) and opens by the name /dev/fd/{n}. Each
// is above the standard streams, which the tool's own take the place of.

// A text the tool reads as a file: a memory file, never on disk, that each open reads from its
// start.
class InheritedText {
 public:
  static Result<InheritedText> create(std::string_view text);
  int fd() const { return fd_.get(); }
  std::string path() const;

 private:
  explicit InheritedText(net::UniqueFd fd) : fd_(std::move(fd)) {}
  net::UniqueFd fd_;
};

// A pipe the tool reads to its end as a file before it commits: the end comes only when the
// program closes `write_end` (run_pipeline's gate).
struct ToolGate {
  net::UniqueFd read_end;
  net::UniqueFd write_end;
  static Result<ToolGate> create();
  std::string path() const;
};

}  // namespace marovent::db
