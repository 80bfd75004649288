#include "db/jobs/tools/mysql_option_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "util/os_error.hpp"

namespace marovent::db {
namespace {

Result<MySqlOptionFile> cannot_create(int code) {
  return fail(fmt::format("cannot create option file: {}", os_error_text(code)));
}

}  // namespace

std::string mysql_option_file_text(const std::string& password) {
  std::string quoted;
  for (char c : password) {
    if (c == '\\' || c == '"')
      quoted += {'\\', c};
    else if (c == '\n')
      quoted += "\\n";
    else if (c == '\r')
      quoted += "\\r";
    else
      quoted += c;
  }
  return "[client]\npassword=\"" + quoted + "\"\n";
}

std::string MySqlOptionFile::argument() const {
  return fmt::format("--defaults-file=/dev/fd/{}", fd());
}

Result<MySqlOptionFile> MySqlOptionFile::create(const std::string& password) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return cannot_create(errno);
  net::UniqueFd read_end(ends[0]), write_end(ends[1]);
  // Above the standard streams, which the tool's own take the place of.
  if (read_end.get() <= STDERR_FILENO)
    read_end.reset(::fcntl(read_end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!read_end) return cannot_create(errno);
  // The whole text goes in before the tool starts: the pipe holds it (64 KiB, more on request).
  const std::string text = mysql_option_file_text(password);
  if (text.size() > 65536 && ::fcntl(write_end.get(), F_SETPIPE_SZ, text.size()) < 0)
    return cannot_create(errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t written = ::write(write_end.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return cannot_create(written < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // Closed here, so that the tool reads the text and then its end.
  return MySqlOptionFile(std::move(read_end));
}

}  // namespace marovent::db
