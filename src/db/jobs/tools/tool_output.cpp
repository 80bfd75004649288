/*
 * Runs a tool against a fresh output that replaces the target only at the end, and words the
 * failures of either step. The order is create, run, commit: a refused target costs no tool run,
 * and a failed tool never reaches the commit.
 */
#include "db/jobs/tools/tool_output.hpp"

#include <cstring>

#include <fmt/format.h>

#include "db/jobs/tools/tool_outcome.hpp"
#include "export/export_file.hpp"
#include "util/replaced_file.hpp"

namespace marovent::db {

std::string output_refusal_text(const std::string& target, const ReplaceError& refusal) {
  if (refusal.kind == ReplaceError::Kind::HoldsNul) return std::string(exports::kPathHoldsNul);
  return fmt::format("cannot create \"{}\": {}", target, replace_error_reason(refusal));
}

std::string output_write_failure_text(const std::string& target, std::string_view reason) {
  return fmt::format("cannot write \"{}\": {}", target, reason);
}

Result<void> run_into_output(const std::string& target, bool directory,
                             const std::function<ChildCommand(const std::string&)>& command) {
  auto output = ReplacedFile::create(
      target, directory ? ReplacedFile::Shape::Folder : ReplacedFile::Shape::File);
  if (!output) return fail(output_refusal_text(target, output.error()));
  // The tool is given the path of the fresh output, not the target; its failure text is returned
  // as it is, without the target's name.
  if (auto outcome = tool_outcome(run_child(command(output->path()), job_streams())); !outcome)
    return outcome;
  // The commit's error is an errno value, hence strerror.
  if (auto committed = output->commit(); !committed)
    return fail(output_write_failure_text(target, std::strerror(committed.error())));
  return {};
}

}  // namespace marovent::db
