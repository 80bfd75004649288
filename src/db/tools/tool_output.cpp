/*
 * Creates a replacement for the target, runs the tool on its path and commits it only after
 * success. A failure at any step ends the function there, before the target is replaced.
 */
#include "db/tools/tool_output.hpp"

#include <cstring>

#include <fmt/format.h>

#include "db/tools/tool_outcome.hpp"
#include "export/export_file.hpp"
#include "export/replaced_file.hpp"

namespace marovent::db {
namespace {

using exports::ReplaceError;

std::string refusal_text(const std::string& target, const ReplaceError& refusal) {
  if (refusal.kind == ReplaceError::Kind::HoldsNul) return std::string(exports::kPathHoldsNul);
  // Code 0 means the system reported no error, so strerror would have nothing useful to say.
  const char* reason = refusal.code != 0 ? std::strerror(refusal.code) : "not a regular file";
  return fmt::format("cannot create \"{}\": {}", target, reason);
}

}  // namespace

Result<void> run_into_output(const std::string& target, bool directory,
                             const std::function<ChildCommand(const std::string&)>& command) {
  auto output =
      exports::ReplacedFile::create(target, directory ? exports::ReplacedFile::Shape::Folder
                                                      : exports::ReplacedFile::Shape::File);
  if (!output) return fail(refusal_text(target, output.error()));
  // The command is built only now because it needs the path of the output just created, which
  // `output` keeps until the function returns.
  if (auto outcome = tool_outcome(run_child(command(output->path()), job_streams())); !outcome)
    return outcome;
  if (auto committed = output->commit(); !committed)
    return fail(fmt::format("cannot write \"{}\": {}", target, std::strerror(committed.error())));
  return {};
}

}  // namespace marovent::db
