#include "db/sqlite_dump/dump_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "db/sqlite_dump/huge_pages.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace marovent::db {

Result<std::string> read_dump_text(const std::string& path) {
  net::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  std::string text;
  int error = 0;
  // Filled by the reads themselves: the bytes are not written twice. A file that shrank in the
  // meantime keeps what was read; one that grew is read as far as its size said.
  text.resize_and_overwrite(static_cast<std::size_t>(info.st_size),
                            [&](char* data, std::size_t size) {
                              advise_huge_pages(data, size);
                              std::size_t filled = 0;
                              while (filled < size) {
                                ssize_t got = ::read(fd.get(), data + filled, size - filled);
                                if (got < 0) {
                                  if (errno == EINTR) continue;
                                  error = errno;
                                  break;
                                }
                                if (got == 0) break;
                                filled += static_cast<std::size_t>(got);
                              }
                              return filled;
                            });
  if (error) return fail(os_error_text(error));
  if (!is_valid_utf8(text)) return fail(kNotUtf8);
  return text;
}

}  // namespace marovent::db
