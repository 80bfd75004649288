/*
 * Opens loopback listeners and outgoing TCP connections over POSIX sockets, and sends whole
 * buffers. An outgoing connection fixes one deadline at the start and shares it among all
 * addresses tried, each attempt getting only the time that is left. Failures come back as system
 * text, except in send_all, which reports just false.
 */
#include "util/net.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace marovent::net {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  // The cast truncates, so less than a millisecond counts as 0. A passed deadline must not give a
  // negative number, which poll would take as waiting forever.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// One non-blocking connect attempt, waited for until the deadline; 0 or the errno value.
int connect_one(const addrinfo& ai, Clock::time_point deadline, UniqueFd& out) {
  // Non-blocking from creation, so connect returns at once with EINPROGRESS and the wait can be
  // bounded by poll.
  UniqueFd fd(
      ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol));
  if (!fd) return errno;
  if (::connect(fd.get(), ai.ai_addr, ai.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    pollfd p{fd.get(), POLLOUT, 0};
    int ready;
    do {
      // The time left is worked out again after each interruption, so signals cannot stretch the
      // wait past the deadline.
      ready = ::poll(&p, 1, remaining_ms(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    // Becoming writable only means the attempt has finished; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
    if (error != 0) return error;
  }
  // Callers get a blocking socket. send_all depends on that: on a non-blocking one a full send
  // buffer would make it return false.
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  out = std::move(fd);
  return 0;
}

}  // namespace

std::string os_error_text(int error) {
  char buf[256];
  // The GNU form returns a pointer that may or may not be into `buf`, so the result is used, not
  // the buffer, and copied into the string before `buf` goes away.
  return ::strerror_r(error, buf, sizeof buf);
}

Result<UniqueFd> listen_on_loopback() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(os_error_text(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; local_port_of then finds out which one it was.
  addr.sin_port = 0;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail(os_error_text(errno));
  if (::listen(fd.get(), SOMAXCONN) != 0) return fail(os_error_text(errno));
  return fd;
}

Result<std::uint16_t> local_port_of(int listener) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return fail(os_error_text(errno));
  return ntohs(addr.sin_port);
}

Result<UniqueFd> connect_tcp(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds limit) {
  // Taken before the name lookup, so lookup time counts against the limit, though the lookup
  // itself is not cut short by it.
  auto deadline = Clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // Only EAI_SYSTEM leaves the reason in errno; other codes have their own texts.
  if (rc != 0) return fail(rc == EAI_SYSTEM ? os_error_text(errno) : ::gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

  int last_error = EADDRNOTAVAIL;
  for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
    if (remaining_ms(deadline) == 0) {
      last_error = ETIMEDOUT;
      break;
    }
    UniqueFd fd;
    last_error = connect_one(*ai, deadline, fd);
    if (last_error == 0) return fd;
  }
  return fail(os_error_text(last_error));
}

bool send_all(int fd, std::span<const char> data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // send may take only part: if 4 of 10 bytes are accepted, the loop goes on with the other 6.
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace marovent::net
