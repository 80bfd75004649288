/*
 * Makes descriptors a child process can open by path: a memory file filled up front, and a pipe
 * held open by its writer. All are close-on-exec, so a child inherits one only once that flag is
 * cleared for it.
 */
#include "db/jobs/tools/inherited_fds.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "util/os_error.hpp"

namespace marovent::db {
namespace {

Result<net::UniqueFd> above_standard(net::UniqueFd fd) {
  // The duplicate exists before reset drops the low descriptor: 1 becomes 3, or the next free
  // number.
  if (fd && fd.get() <= STDERR_FILENO)
    fd.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  // Also catches a descriptor that came in empty, with errno still set by the caller's failed
  // call.
  if (!fd) return fail(fmt::format("cannot hand a file to a tool: {}", os_error_text(errno)));
  return fd;
}

std::string fd_path(int fd) {
  return fmt::format("/dev/fd/{}", fd);
}

}  // namespace

Result<InheritedText> InheritedText::create(std::string_view text) {
  auto fd = above_standard(net::UniqueFd(::memfd_create("marovent-tool-input", MFD_CLOEXEC)));
  if (!fd) return fail(std::move(fd.error()));
  while (!text.empty()) {
    ssize_t written = ::write(fd->get(), text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO.
    if (written <= 0)
      return fail(fmt::format("cannot hand a file to a tool: {}",
                              os_error_text(written < 0 ? errno : EIO)));
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  // The offset of this descriptor stays at the text's end; only opening path() starts at byte 0.
  return InheritedText(std::move(*fd));
}

std::string InheritedText::path() const {
  return fd_path(fd());
}

Result<ToolGate> ToolGate::create() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return fail(fmt::format("cannot hand a file to a tool: {}", os_error_text(errno)));
  // Not moved above the standard streams, since path() names only the read end.
  net::UniqueFd write_end(ends[1]);
  auto read_end = above_standard(net::UniqueFd(ends[0]));
  if (!read_end) return fail(std::move(read_end.error()));
  return ToolGate{std::move(*read_end), std::move(write_end)};
}

std::string ToolGate::path() const {
  return fd_path(read_end.get());
}

}  // namespace marovent::db
