/*
 * Keeps a password in a fresh private folder and file for as long as the owning object lives. The
 * object takes over the folder before the file is opened, so each later failure cleans up through
 * the destructor. An empty folder_ marks an object that owns nothing.
 */
#include "db/tools/mysql_option_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "util/os_error.hpp"

namespace marovent::db {
namespace {

std::string private_base() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  return ec ? "/tmp" : temp.string();
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from the bytes already done.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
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

Result<MySqlOptionFile> MySqlOptionFile::create(const std::string& password) {
  std::string folder = private_base() + "/marovent-tool-XXXXXX";
  // mkdtemp replaces the six X in the string's own buffer, so the file's path can be built only
  // afterwards.
  if (!::mkdtemp(folder.data()))  // 0700
    return fail(fmt::format("cannot create option file: {}", os_error_text(errno)));
  std::string file = folder + "/my.cnf";
  MySqlOptionFile owned(folder, file);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(fmt::format("cannot create option file: {}", os_error_text(errno)));
  bool written = write_all(fd, mysql_option_file_text(password));
  // Saved before close, which may overwrite errno.
  int code = errno;
  ::close(fd);
  if (!written) return fail(fmt::format("cannot create option file: {}", os_error_text(code)));
  return owned;
}

MySqlOptionFile::MySqlOptionFile(MySqlOptionFile&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)) {
  // A moved-from string has no guaranteed content; without the clear, the old object could delete
  // the files the new one owns.
  other.folder_.clear();
}

MySqlOptionFile::~MySqlOptionFile() {
  if (folder_.empty()) return;
  ::unlink(file_.c_str());
  ::rmdir(folder_.c_str());
}

}  // namespace marovent::db
