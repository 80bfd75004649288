#include "db/tools/tool_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "db/tools/tool_outcome.hpp"
#include "util/os_error.hpp"
#include "util/uuid.hpp"

namespace marovent::db {
namespace {

// "{folder}/.{name}.{random}.part": hidden, beside the target, so the rename stays on one
// file system; the name is cut so that the longest name a folder allows still gets one.
std::string fresh_name(const std::string& target) {
  auto slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name.substr(0, 200) + "." + new_uuid_v4().substr(0, 8) + ".part";
}

}  // namespace

Result<ToolOutput> ToolOutput::create(const std::string& target, bool directory) {
  for (int attempt = 0;; ++attempt) {
    std::string temp = fresh_name(target);
    int rc = 0;
    if (directory) {
      rc = ::mkdir(temp.c_str(), 0777);
    } else {
      int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) ::close(fd);
      rc = fd >= 0 ? 0 : -1;
    }
    if (rc == 0) return ToolOutput(std::move(temp), target, directory);
    if (errno != EEXIST || attempt == 8)
      return fail(fmt::format("cannot create file: {}", os_error_text(errno)));
  }
}

ToolOutput::ToolOutput(ToolOutput&& other) noexcept
    : temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      directory_(other.directory_) {
  other.temp_.clear();
}

ToolOutput::~ToolOutput() {
  discard();
}

void ToolOutput::discard() {
  if (temp_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
  temp_.clear();
}

Result<void> ToolOutput::commit() {
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    int code = errno;
    discard();
    return fail(os_error_text(code));
  }
  temp_.clear();
  return {};
}

Result<void> run_into_output(const std::string& target, bool directory,
                             const std::function<ChildCommand(const std::string&)>& command) {
  auto output = ToolOutput::create(target, directory);
  if (!output) return fail(std::move(output.error()));
  if (auto outcome = tool_outcome(run_child(command(output->path()), job_streams())); !outcome)
    return outcome;
  return output->commit();
}

}  // namespace marovent::db
